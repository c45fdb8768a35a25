#pragma once

#include <vector>

#include <QDateTime>
#include <QString>

namespace halvane
{
// What the tree and the file list know of one entry of the file system.
struct tagSHELLITEM {
    QString path; // the absolute path
    QString name; // the name shown
    bool folder = false;
    // The entry exists in the file system (a record made for a path that is
    // gone has none of the file system's data).
    bool fileSystem = false;
    // It lies on a volume of a removable device (its times are not shown).
    bool removable = false;
    qint64 size = 0; // files only
    QDateTime modified;
    // The type name shown in the details (filled by the file view).
    QString typeName;
};

// Makes the record of a path.
tagSHELLITEM MakeShellItem(const QString& path);

// Whether the path names a label by its extension: ".lab" or ".labz" in any
// case, and nothing after it (a backup "x.labz.bak" is none).
bool IsLabelName(const QString& path);

// The sort order of both panes. Mode bits 0 and 1: the column (0 name,
// 1 size, 2 type, 3 modified); 4: descending. Entries of the file system come
// before others, folders before files; names and type names compare ignoring
// case; the newest comes first by modified time, and equal times compare by
// name.
int CompareShellItems(const tagSHELLITEM& a, const tagSHELLITEM& b, int sortMode);
// Whether a comes first in that order; of items it holds equal (names equal
// but for case), the one of the smaller path.
bool ShellItemBefore(const tagSHELLITEM& a, const tagSHELLITEM& b, int sortMode);
// Sorts in that order; items it holds equal (names equal but for case) are
// ordered by path, so that every reading of a folder gives one order.
void SortShellItems(std::vector<tagSHELLITEM>& items, int sortMode);
}
