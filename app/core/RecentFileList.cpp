/*
 * Keeps the list of recently used files, newest first and at most kSize long, and shortens their
 * paths for display. ReadList and WriteList carry it from and to the profile; Add and Remove
 * change only memory.
 */
#include "app/core/RecentFileList.h"

#include <QDir>
#include <QFileInfo>

#include "platform/Profile.h"

namespace
{
const QString kRecentSection = QStringLiteral("Recent File List");
QString Key(int i)
{
    return QStringLiteral("File%1").arg(i + 1);
}
}

void CRecentFileList::ReadList()
{
    m_files.clear();
    for (int i = 0; i < kSize; ++i) {
        const QString path = Profile::GetString(kRecentSection, Key(i));
        if (!path.isEmpty())
            m_files << path;
    }
}

void CRecentFileList::WriteList() const
{
    // Without this, keys of a formerly longer list would stay behind and come back at the next
    // ReadList.
    Profile::RemoveSection(kRecentSection);
    for (int i = 0; i < m_files.size(); ++i)
        Profile::WriteString(kRecentSection, Key(i), m_files[i]);
}

void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    // Made absolute so that a file already listed is found, removed and put back on top, not
    // listed twice.
    const QString full = QFileInfo(path).absoluteFilePath();
    m_files.removeAll(full);
    m_files.prepend(full);
    while (m_files.size() > kSize)
        m_files.removeLast();
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < m_files.size())
        m_files.removeAt(index);
}

QString CRecentFileList::GetDisplayName(int index, const QString& currentFolder) const
{
    if (index < 0 || index >= m_files.size())
        return QString();
    const QString path = QDir::cleanPath(m_files[index]);
    const QFileInfo info(path);
    const QString folder = currentFolder.isEmpty() ? QDir::currentPath() : currentFolder;
    if (info.absolutePath() == QDir(folder).absolutePath())
        return info.fileName();
    if (path.size() <= kMaxDisplayLength)
        return path;
    const QStringList parts = path.split(QLatin1Char('/'));
    // The root is the first part with its separator ("/" or "C:/").
    const QString root = parts.first() + QLatin1Char('/');
    QString tail = info.fileName();
    // The 4 is the length of ".../"; when even the bare name does not fit, it is shown alone and
    // uncut.
    if (root.size() + 4 + tail.size() > kMaxDisplayLength)
        return tail;
    // Adds folders from the right while they fit; part 0 is already in root.
    for (qsizetype i = parts.size() - 2; i > 0; --i) {
        const QString longer = parts[i] + QLatin1Char('/') + tail;
        if (root.size() + 4 + longer.size() > kMaxDisplayLength)
            break;
        tail = longer;
    }
    return root + QStringLiteral(".../") + tail;
}
