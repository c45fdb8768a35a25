#pragma once

#include <QString>

// The label browser starts a print run with the login its operator already
// passed: it writes the user name and the password, one line each, on the
// program's standard input and closes it. The hand-off is read only from a
// pipe or file, never from a terminal, at most 4 KiB and only until the
// deadline; false when there is none, it is longer or it did not end in time.
bool ReadLoginHandOff(int fd, int timeoutMs, QString& name, QString& password);

// Set in the environment of a print run that the label browser starts: the
// browser itself reports a label that did not open, naming it, once its own
// window is back; the print run keeps that report to its standard error.
inline constexpr const char* kQuickPrintVariable = "QUORVANE_QUICK_PRINT";

// Beside it, the file where the print run leaves why the label did not open
// (its messages, in UTF-8), for the browser's report: a name in a folder of
// the browser's own. The print run makes the file new, never writing to one
// that is there or through a link, and at most kQuickPrintReasonBytes; the
// browser reads at most as much.
inline constexpr const char* kQuickPrintReasonVariable = "QUORVANE_QUICK_PRINT_REASON";
inline constexpr int kQuickPrintReasonBytes = 16 * 1024;
// The print run's side: false when no file was asked for or it could not be made.
bool LeaveQuickPrintReason(const QString& text);
// The browser's side: what the print run left there, or nothing.
QString TakeQuickPrintReason(const QString& path);
