#include "browser/FileFindDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "model/Helpers.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"

namespace halvane
{
namespace
{
// The result list keeps its items in name order, ignoring case.
class CResultItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int c = text(0).compare(other.text(0), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : text(1).compare(other.text(1), Qt::CaseInsensitive) < 0;
    }
};

bool Match(const QString& name, qsizetype n, const QString& pattern, qsizetype p)
{
    while (p < pattern.size()) {
        const QChar c = pattern[p];
        if (c == QLatin1Char('*')) {
            while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
                ++p;
            if (p == pattern.size())
                return true;
            for (qsizetype k = n; k <= name.size(); ++k)
                if (Match(name, k, pattern, p))
                    return true;
            return false;
        }
        if (n >= name.size())
            return false;
        if (c != QLatin1Char('?') && c.toCaseFolded() != name[n].toCaseFolded())
            return false;
        ++n;
        ++p;
    }
    return n == name.size();
}
}

bool MatchesWildcard(const QString& name, const QString& pattern)
{
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    if (Match(name, 0, pattern, 0))
        return true;
    // "name.*" stands for "name" with any extension, none included.
    return pattern.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.'))
        && Match(name, 0, pattern.left(pattern.size() - 2), 0);
}

CFileFindDlg::CFileFindDlg(const QString& startFolder, QWidget* parent)
    : QDialog(parent)
    , m_strStartFolder(startFolder)
{
    setObjectName(QStringLiteral("276"));
    setWindowTitle(LoadResString(64911));
    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName(QStringLiteral("1120"));
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("1370"));
    m_subFolders = new QCheckBox(LoadResString(64914), this);
    m_subFolders->setObjectName(QStringLiteral("1258"));
    m_findNow = new QPushButton(LoadResString(64915), this);
    m_findNow->setObjectName(QStringLiteral("1373"));
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("2"));
    m_results = new QTreeWidget(this);
    m_results->setObjectName(QStringLiteral("1087"));
    m_results->setRootIsDecorated(false);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setMinimumSize(500, 200);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("1374"));

    auto* grid = new QGridLayout(this);
    auto* lookFor = new QLabel(LoadResString(64912), this);
    lookFor->setBuddy(m_pattern);
    auto* lookIn = new QLabel(LoadResString(64913), this);
    lookIn->setBuddy(m_folder);
    grid->addWidget(lookFor, 0, 0);
    grid->addWidget(m_pattern, 0, 1);
    grid->addWidget(m_findNow, 0, 2);
    grid->addWidget(lookIn, 1, 0);
    grid->addWidget(m_folder, 1, 1);
    grid->addWidget(m_subFolders, 2, 1);
    grid->addWidget(m_results, 3, 0, 1, 3);
    grid->addWidget(m_status, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 5, 0, 1, 3);

    connect(m_findNow, &QPushButton::clicked, this, &CFileFindDlg::OnFindNow);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_results, &QTreeWidget::itemSelectionChanged, this, &CFileFindDlg::OnSelectionChanged);
    connect(m_results, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });

    // As the dialog opens.
    m_pattern->setText(QStringLiteral("*.lab*"));
    m_folder->setText(m_strStartFolder);
    m_results->setHeaderLabels(
        { LoadResString(61206), LoadResString(61210), LoadResString(61207), LoadResString(61209) });
    const int widths[] = { 120, 220, 50, 90 };
    for (int i = 0; i < 4; ++i)
        m_results->setColumnWidth(i, widths[i]);
    m_results->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    m_results->header()->setSectionsClickable(false);
    m_results->setSortingEnabled(true);
    m_results->sortByColumn(0, Qt::AscendingOrder);
    m_subFolders->setChecked(true);
}

CFileFindDlg::~CFileFindDlg() = default;

void CFileFindDlg::OnFindNow()
{
    CWaitCursor wait;
    m_results->clear();
    QString pattern = m_pattern->text();
    if (pattern.isEmpty())
        pattern = QStringLiteral("*.*");
    const int count = SearchFolder(m_folder->text(), pattern);
    m_status->setText(LoadResString(61211).replace(QLatin1String("%1"), QString::number(count)));
}

int CFileFindDlg::SearchFolder(const QString& folder, const QString& pattern)
{
    QSet<QString> searched;
    return Search(folder, pattern, searched);
}

int CFileFindDlg::Search(const QString& typed, const QString& pattern, QSet<QString>& searched)
{
    QString folder = typed;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return 0;
    // Each folder once, however many ways lead to it.
    const QString canonical = dir.canonicalPath();
    if (canonical.isEmpty() || searched.contains(canonical))
        return 0;
    searched.insert(canonical);

    // Every entry, "." and ".." included, in the order the file system gives.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System, QDir::NoSort);
    int count = 0;
    for (const QFileInfo& info : entries) {
        const QString name = info.fileName();
        if (!MatchesWildcard(name, pattern))
            continue;
        const QString path = dir.filePath(name);
        auto* item = new CResultItem(m_results);
        item->setText(0, name);
        item->setText(1, folder);
        item->setText(2, FormatFileSizeKB(path));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(3, FormatFileDate(path));
        ++count;
    }
    if (m_subFolders->isChecked()) {
        for (const QFileInfo& info : entries) {
            const QString name = info.fileName();
            // No link to a folder is followed: one pointing back up would never end.
            if (name == QLatin1String(".") || name == QLatin1String("..") || !info.isDir() || info.isSymLink())
                continue;
            count += Search(dir.filePath(name), pattern, searched);
        }
    }
    return count;
}

void CFileFindDlg::OnSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = m_results->selectedItems();
    if (selected.isEmpty())
        return;
    const QTreeWidgetItem* item = selected.constFirst();
    QString folder = item->text(1);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    m_strChosenPath = folder + item->text(0);
}
}
