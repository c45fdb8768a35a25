#pragma once

#include <QIcon>
#include <QStyle>

#include "platform/ShellNamespace.h"

// The pictures of the commands of both programs and their program icons: our
// own drawings, SVG on a 16-pixel grid (the program icons on a 32-pixel one),
// in the resource file under "icons/". They load once the resource module is
// registered (LoadResourceModule); before that every lookup gives a null icon.
//
// The two programs number some commands alike with different meanings (32772
// resets a print run here and imports a zip archive in the browser), so each
// program has its own lookup.

// The picture of a command of the label designer: its toolbar button and every
// menu item of the same command. A null icon for a command without a picture.
QIcon CommandIcon(int commandId);
// The picture of a command of the label browser, likewise.
QIcon BrowserCommandIcon(int commandId);
// The window icons of the label designer and of the label browser.
QIcon ProgramIcon();
QIcon BrowserProgramIcon();

// The style's picture of an entry of the folder trees of both programs: the
// places by their kind, a volume as a network mount, a removable device or a
// fixed disk, and a folder as a folder.
QStyle::StandardPixmap PlacePixmap(ShellPlace place, bool network = false, bool removable = false);
