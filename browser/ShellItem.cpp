#include "browser/ShellItem.h"

#include <QFileInfo>

namespace halvane
{
tagSHELLITEM MakeShellItem(const QString& path)
{
    const QFileInfo info(path);
    tagSHELLITEM item;
    item.path = info.absoluteFilePath();
    item.name = info.fileName().isEmpty() ? item.path : info.fileName();
    item.folder = info.isDir();
    return item;
}

int CompareShellItems(const tagSHELLITEM& a, const tagSHELLITEM& b, int sortMode)
{
    int result = 0;
    if (a.folder != b.folder) {
        result = a.folder ? -1 : 1;
    } else {
        switch (sortMode & 3) {
        case 1: {
            const qint64 la = a.folder ? 0 : QFileInfo(a.path).size(), lb = b.folder ? 0 : QFileInfo(b.path).size();
            result = la < lb ? -1 : la > lb ? 1 : 0;
            break;
        }
        case 2:
            result = QFileInfo(a.path).suffix().compare(QFileInfo(b.path).suffix(), Qt::CaseInsensitive);
            break;
        case 3:
            // The newest first; no two items compare equal.
            result = QFileInfo(a.path).lastModified() <= QFileInfo(b.path).lastModified() ? 1 : -1;
            break;
        default:
            result = a.name.compare(b.name, Qt::CaseInsensitive);
            break;
        }
    }
    return (sortMode & 4) ? -result : result;
}
}
