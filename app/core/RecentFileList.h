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

private:
    QStringList m_files;
};
