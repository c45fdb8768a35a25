#include "app/icons/CommandIcons.h"

#include <QFile>
#include <QString>

namespace
{
struct IconName {
    int id;
    const char* name;
};

// The designer's commands: toolbar buttons in the order of the three toolbars.
constexpr IconName kDesignerIcons[] = {
    { 57600, "new" },
    { 57601, "open" },
    { 57603, "save" },
    { 32911, "zip-export" },
    { 32912, "zip-import" },
    { 32847, "print-mode" },
    { 32933, "database" },
    { 57635, "cut" },
    { 57634, "copy" },
    { 57637, "paste" },
    { 57643, "undo" },
    { 57644, "redo" },
    { 32783, "zoom-fit" },
    { 32782, "zoom-actual" },
    { 32780, "zoom-in" },
    { 32781, "zoom-out" },
    { 32842, "stock" },
    { 32877, "rotate-label" },
    { 32784, "delete" },
    { 32785, "rotate" },
    { 32795, "duplicate" },
    { 32801, "to-front" },
    { 32800, "to-back" },
    { 32942, "font-tool" },
    { 57667, "help" },
    // Tools.
    { 32775, "select" },
    { 32776, "line" },
    { 32777, "box" },
    { 32789, "text" },
    { 435, "text-box" },
    { 32848, "barcode" },
    { 32799, "picture" },
    { 32930, "symbol" },
    { 32922, "region" },
    { 461, "arc-text" },
    // Alignment.
    { 32818, "align-left" },
    { 32819, "align-right" },
    { 32820, "align-top" },
    { 32821, "align-bottom" },
    { 32824, "align-centre-horizontal" },
    { 32823, "align-centre-vertical" },
    { 32813, "centre-across" },
    { 32814, "centre-down" },
    { 32825, "same-width" },
    { 32826, "same-height" },
    { 32827, "same-size" },
    { 32828, "space-across" },
    { 32829, "space-down" },
    { 32854, "same-font" },
    { 32855, "same-thickness" },
};

// The browser's toolbar commands and the menu items that carry them.
constexpr IconName kBrowserIcons[] = {
    { 101, "up-one-level" },
    { 102, "program-folder" },
    { 103, "find" },
    { 104, "view-thumbnails" },
    { 105, "view-small-icons" },
    { 106, "view-list" },
    { 107, "view-details" },
    { 32772, "zip-import" },
    { 57667, "help" },
};

QIcon NamedIcon(const char* name)
{
    const QString path = QStringLiteral(":/quorvane/icons/%1.svg").arg(QLatin1String(name));
    // An icon of a missing file would not be null, only empty when drawn.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

template <size_t N> QIcon Lookup(const IconName (&table)[N], int commandId)
{
    for (const IconName& entry : table)
        if (entry.id == commandId)
            return NamedIcon(entry.name);
    return QIcon();
}
}

QIcon CommandIcon(int commandId) { return Lookup(kDesignerIcons, commandId); }

QIcon BrowserCommandIcon(int commandId) { return Lookup(kBrowserIcons, commandId); }

QIcon ProgramIcon() { return NamedIcon("quorvane"); }

QIcon BrowserProgramIcon() { return NamedIcon("halvane"); }
