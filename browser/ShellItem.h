#pragma once

#include <QString>

namespace halvane
{
// What the tree and the file list know of one entry of the file system.
struct tagSHELLITEM {
    QString path; // the absolute path
    QString name; // the name shown
    bool folder = false;
};

// Makes the record of a path.
tagSHELLITEM MakeShellItem(const QString& path);

// The sort order of both panes. Mode bits 0 and 1: the column (0 name,
// 1 size, 2 type, 3 modified); 4: descending. Folders come before files;
// names compare ignoring case.
int CompareShellItems(const tagSHELLITEM& a, const tagSHELLITEM& b, int sortMode);
}
