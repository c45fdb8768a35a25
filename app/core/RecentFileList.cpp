#include "app/core/RecentFileList.h"

#include <QFileInfo>

#include "platform/Profile.h"

namespace
{
const QString kSection = QStringLiteral("Recent File List");
QString Key(int i)
{
    return QStringLiteral("File%1").arg(i + 1);
}
}

void CRecentFileList::ReadList()
{
    m_files.clear();
    for (int i = 0; i < kSize; ++i) {
        const QString path = Profile::GetString(kSection, Key(i));
        if (!path.isEmpty())
            m_files << path;
    }
}

void CRecentFileList::WriteList() const
{
    Profile::RemoveSection(kSection);
    for (int i = 0; i < m_files.size(); ++i)
        Profile::WriteString(kSection, Key(i), m_files[i]);
}

void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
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
