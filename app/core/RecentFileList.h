#pragma once

#include <QString>
#include <QStringList>

// The labels opened or saved last, newest first, kept in the profile section
// "Recent File List" under "File1" to "File9" and written back at exit.
class CRecentFileList
{
public:
    static constexpr int kSize = 9;

    void ReadList();
    void WriteList() const;
    // The path moves to the front; the oldest falls off beyond nine.
    void Add(const QString& path);
    void Remove(int index);
    const QStringList& Files() const { return m_files; }
    // What a list of labels shows for an entry: the file name when the label
    // lies in the given folder (the working folder when none is given), else
    // the path with as many of its last folders as fit in kMaxDisplayLength
    // characters behind the root and "..."; the file name alone when even
    // that does not fit.
    static constexpr int kMaxDisplayLength = 30;
    QString GetDisplayName(int index, const QString& currentFolder = QString()) const;

private:
    QStringList m_files;
};
