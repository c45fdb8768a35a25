/*
 * Builds the records of file system entries and puts them in order. MakeShellItem reads one path
 * from the disk, CompareShellItems ranks two finished records by sort mode, and ShellItemBefore
 * adds the path as a last tie-break, which SortShellItems needs for one fixed order.
 */
#include "browser/ShellItem.h"

#include <algorithm>

#include <QFileInfo>

#include "platform/ShellNamespace.h"

namespace halvane
{
tagSHELLITEM MakeShellItem(const QString& path)
{
    const QFileInfo info(path);
    tagSHELLITEM item;
    item.path = info.absoluteFilePath();
    // A path without a last part, such as "/", has no file name and shows the whole path instead.
    item.name = info.fileName().isEmpty() ? item.path : info.fileName();
    item.folder = info.isDir();
    item.fileSystem = info.exists();
    if (item.fileSystem) {
        item.size = item.folder ? 0 : info.size();
        item.modified = info.lastModified();
        item.removable = CShellNamespace::Instance().IsRemovable(item.path);
    }
    return item;
}

bool IsLabelName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Without a dot both are -1 and the test fails; in "a.lab/file" the dot lies before the slash
    // and belongs to the folder. A bare ".lab" passes and counts as a label.
    if (dot <= slash)
        return false;
    const QStringView extension = QStringView(path).mid(dot);
    return extension.compare(QLatin1String(".lab"), Qt::CaseInsensitive) == 0
        || extension.compare(QLatin1String(".labz"), Qt::CaseInsensitive) == 0;
}

int CompareShellItems(const tagSHELLITEM& a, const tagSHELLITEM& b, int sortMode)
{
    int result = 0;
    const auto byName = [&a, &b] { return a.name.compare(b.name, Qt::CaseInsensitive); };
    if (a.fileSystem != b.fileSystem) {
        result = a.fileSystem ? -1 : 1;
    } else if (a.folder != b.folder) {
        result = a.folder ? -1 : 1;
    } else {
        switch (sortMode & 3) {
        case 1:
            // Compared rather than subtracted: a 64-bit difference may not fit the int result.
            result = a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
            break;
        case 2:
            result = a.typeName.compare(b.typeName, Qt::CaseInsensitive);
            break;
        case 3:
            // The newest first. Equal times are equal, then ordered by name:
            // an order in which no two items compare equal is no order a
            // sort can rely on.
            result = a.modified > b.modified ? -1 : a.modified < b.modified ? 1 : byName();
            break;
        default:
            result = byName();
            break;
        }
    }
    // The whole result is negated, the groups included: mode 4 lists names from Z to A and puts
    // files ahead of folders.
    return (sortMode & 4) ? -result : result;
}

bool ShellItemBefore(const tagSHELLITEM& a, const tagSHELLITEM& b, int sortMode)
{
    const int c = CompareShellItems(a, b, sortMode);
    // The path decides upwards in both directions, as the descending bit does not reach it.
    return c != 0 ? c < 0 : a.path < b.path;
}

void SortShellItems(std::vector<tagSHELLITEM>& items, int sortMode)
{
    std::sort(items.begin(), items.end(),
        [sortMode](const tagSHELLITEM& a, const tagSHELLITEM& b) { return ShellItemBefore(a, b, sortMode); });
}
}
