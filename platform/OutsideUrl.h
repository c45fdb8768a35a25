#pragma once

#include <QUrl>

// Opens a web page or a file in the session's own program, as
// QDesktopServices::openUrl does, and answers whether one was started. Qt
// first looks for the session's runtime folder (whether the program runs in
// a sandbox that opens pages through a portal): where the session names none
// (XDG_RUNTIME_DIR), it warns on standard error and makes "runtime-<user>" in
// the temporary folder, which outlives the program. Here that look says
// nothing and leaves nothing behind, and the program started sees the
// session's environment as it is.
bool OpenOutsideUrl(const QUrl& url);
