#include "platform/MessageBox.h"

#include <atomic>
#include <cstdio>

#include "platform/ProgressDialog.h"
#include "platform/SessionEnd.h"

namespace {
MessageHandler& Handler()
{
    static MessageHandler handler;
    return handler;
}
std::function<void()>& BeforeHook()
{
    static std::function<void()> hook;
    return hook;
}
std::atomic<int> g_openPrompts { 0 };
}

CPromptScope::CPromptScope()
{
    ++g_openPrompts;
    // The windows of the work that asks step aside for the question.
    CProgressDialog::PromptOpened();
}

CPromptScope::~CPromptScope() { --g_openPrompts; }

bool CPromptScope::AnyOpen() { return g_openPrompts > 0; }

void SetMessageHandler(MessageHandler handler) { Handler() = std::move(handler); }

MessageHandler CurrentMessageHandler() { return Handler(); }

void SetBeforeMessageHook(std::function<void()> hook) { BeforeHook() = std::move(hook); }

int DefaultMessageAnswer(unsigned type)
{
    const bool second = type & MB_DEFBUTTON2;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return second ? IDCANCEL : IDOK;
    case MB_ABORTRETRYIGNORE:
        return second ? IDRETRY : IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return second ? IDNO : IDYES;
    case MB_RETRYCANCEL:
        return second ? IDCANCEL : IDRETRY;
    default:
        return IDOK;
    }
}

int UnattendedMessageAnswer(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDOK;
    }
}

int ShowMessage(const MessageRequest& request)
{
    if (SessionEnd::Requested()) {
        std::fprintf(stderr, "%s\n", request.text.toLocal8Bit().constData());
        return UnattendedMessageAnswer(request.type);
    }
    if (BeforeHook())
        BeforeHook()();
    const CPromptScope prompt;
    if (Handler())
        return Handler()(request);
    std::fprintf(stderr, "%s\n", request.text.toLocal8Bit().constData());
    return DefaultMessageAnswer(request.type);
}
