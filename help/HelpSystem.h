#pragma once

class CHelpWindow;

// The help of both programs. Every help request (a dialog's F1 and help
// buttons, Help Topics) opens the manual's window at its default topic, and
// the help index command opens its index; a key F1 that nothing answers asks
// too, so that F1 works wherever the operator is. A manual that
// cannot be opened is reported each time it is asked for.
namespace HelpSystem
{
// Installs the handlers of platform/Help.h and the F1 and Shift+F1 watch.
void Install();
// Closes the window and takes the handlers and the watch back (exit; tests).
void Close();
// The manual's window, once a request opened it.
CHelpWindow* Window();

// Context help mode (Shift+F1 in any window, dialogs included): the pointer
// becomes the help pointer until the next click in any window, which goes to
// no control or menu item but asks for the help of the control clicked as F1
// on it does, whatever the control does with keys; Esc leaves the mode without
// help, and any other key but Shift and F1 leaves it and does what it does.
void EnterContextHelp();
bool InContextHelp();
}
