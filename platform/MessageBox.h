#pragma once

#include <QString>

#include <functional>

// Message-box type flags and answers, with the values the design's message
// numbers and callers were written against.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON2 = 0x100,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// One message about to be shown: its resource string number (0 for a message
// given as text), the text, the type flags and the help context.
struct MessageRequest {
    int stringId = 0;
    QString text;
    unsigned type = MB_OK;
    int helpId = -1;
};

// Every message box goes through one handler. The program installs one that
// shows a dialog; tests install one that records and answers; without one, a
// headless run answers with the default button and never blocks.
using MessageHandler = std::function<int(const MessageRequest&)>;
void SetMessageHandler(MessageHandler handler);
// The handler in force; none when messages go to the standard error.
MessageHandler CurrentMessageHandler();
int ShowMessage(const MessageRequest& request);
// The answer of the default button of a box of that type.
int DefaultMessageAnswer(unsigned type);
// The answer that changes nothing (Cancel, No, Abort; OK when it is the only
// button): what a box gets once the operator's session has ended, since
// nobody is left to read it.
int UnattendedMessageAnswer(unsigned type);

// Called before any message box is shown (the application hides its splash screen).
void SetBeforeMessageHook(std::function<void()> hook);

// A prompt that waits for the operator's answer: a message box, or a dialog
// that work in progress asks with (a question, a choice of printer or file).
// While one is open no window of that work opens over it: a progress window
// that comes due waits until the prompt is answered (CProgressDialog), since
// a window over a prompt takes the input the prompt waits for, and the work
// that would act on the window's Cancel waits under the prompt. A window
// already shown that waits for prompts (a label's open) leaves the screen
// while one is open. ShowMessage enters one for each message; a dialog
// enters one for as long as it shows.
// The operator may answer at any time, so nothing bounds how long one lives.
class CPromptScope
{
public:
    CPromptScope();
    ~CPromptScope();
    CPromptScope(const CPromptScope&) = delete;
    CPromptScope& operator=(const CPromptScope&) = delete;

    // Whether a prompt is open on any thread.
    static bool AnyOpen();
};
