#include "browser/FileView.h"

#include <QDir>

#include <algorithm>

#include "browser/ShellItem.h"
#include "platform/Profile.h"

namespace halvane
{
CFileView::CFileView(int showExplorer, QWidget* parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("fileView"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    m_nViewMode = Profile::GetInt(QStringLiteral("Explorer"), QStringLiteral("ViewMode"), 0);
    if (showExplorer == 0)
        m_nViewMode |= 8;
}

CFileView::~CFileView()
{
    Profile::WriteInt(QStringLiteral("Explorer"), QStringLiteral("ViewMode"), m_nViewMode);
}

void CFileView::Populate(const QString& folder)
{
    m_folder = folder;
    clear();
    if (folder.isEmpty())
        return;
    // Labels only, by name.
    std::vector<tagSHELLITEM> items;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        const QString suffix = info.suffix();
        if (suffix.compare(QLatin1String("lab"), Qt::CaseInsensitive) == 0
            || suffix.compare(QLatin1String("labz"), Qt::CaseInsensitive) == 0)
            items.push_back(MakeShellItem(info.absoluteFilePath()));
    }
    std::sort(items.begin(), items.end(),
        [](const tagSHELLITEM& a, const tagSHELLITEM& b) { return CompareShellItems(a, b, 0) < 0; });
    for (const tagSHELLITEM& item : items) {
        auto* row = new QListWidgetItem(item.name, this);
        row->setData(Qt::UserRole, item.path);
    }
}

bool CFileView::SelectFile(const QString& name)
{
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* row = item(i);
        if (row->text().compare(name, Qt::CaseInsensitive) == 0) {
            setCurrentItem(row);
            scrollToItem(row);
            return true;
        }
    }
    return false;
}

bool CFileView::OnCommand(int) { return false; }

bool CFileView::OnUpdateCommand(int, bool&, bool&) const { return false; }
}
