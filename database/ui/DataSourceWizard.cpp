#include "database/ui/DataSourceWizard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/Quorvane.h"
#include "app/ui/ListCtrlEx.h"
#include "database/DataSourceProperties.h"
#include "database/ViewList.h"
#include "database/ui/ConnectionDlg.h"
#include "database/ui/DatabaseDialogs.h"
#include "database/ui/DbaseProperties.h"
#include "database/ui/ListFill.h"
#include "database/ui/ViewListDlg.h"
#include "model/Helpers.h"
#include "platform/Ansi.h"
#include "platform/Help.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "variables/ui/VariableSheet.h"

namespace {
constexpr int kWizardHelpContext = 98378;

// Message 63005 (nothing chosen) with the wizard's own text: the number is
// shared with the picture choosers, whose text speaks of pictures.
void NothingChosen()
{
    ShowMessage({ 63005, LoadResString(64525), MB_OK | MB_ICONWARNING, kWizardHelpContext });
}

// A local path for a path the link or the profile holds; a Windows drive
// path loses its drive, so that its nearest existing folder can be found.
QString LocalFolderOf(const QString& path, bool isFolder)
{
    QString local = ToLocalSeparators(MapStoredPath(path));
    if (local.size() >= 2 && local[1] == QLatin1Char(':') && local[0].isLetter())
        local = local.mid(2);
    if (local.isEmpty())
        return QString();
    QString folder = isFolder ? local : QFileInfo(local).absolutePath();
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            return QString();
        folder = parent;
    }
    return QFileInfo(folder).absoluteFilePath();
}

// A Qt file-dialog filter for a kind: "Text File (*.txt *.csv)". SQLite
// databases open through the Access kind, so its chooser lists them with
// the Access files.
QString KindFilter(const tagDATASOURCEKIND& kind)
{
    QString name = QString::fromLatin1(kind.description);
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    if (paren >= 0)
        name = name.left(paren);
    QString patterns = QString::fromLatin1(kind.pattern).replace(QLatin1Char(';'), QLatin1Char(' '));
    if (kind.code == kSourceKindAccess)
        patterns += QStringLiteral(" *.sqlite *.db *.sqlite3");
    return name.simplified() + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

// The view dialog of page 3: Test reads the source being chosen, through a
// read-only copy of the wizard's link made for the first test, so that
// neither the label's link nor the wizard's is moved onto the statement.
class CWizardViewListDlg : public CViewListDlg {
public:
    CWizardViewListDlg(CDatabaseLink& source, QWidget* parent) : CViewListDlg(source, parent), m_source(source) {}

protected:
    void OnTest() override
    {
        if (!m_copy) {
            m_copy = std::make_unique<CDatabaseLink>();
            *m_copy = m_source;
        }
        const auto* statement = findChild<QPlainTextEdit*>(QStringLiteral("1004"));
        const int count = m_copy->IsConnected() && statement ? m_copy->OpenRecordset(statement->toPlainText()) : 0;
        m_copy->CloseRecordset();
        const QString text = LoadResString(63302).replace(QLatin1String("%1"), QString::number(count));
        ShowMessage({63302, text, MB_OK | MB_ICONINFORMATION, 63302});
    }

private:
    CDatabaseLink& m_source;
    std::unique_ptr<CDatabaseLink> m_copy;
};

QLabel* Caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The first mebibyte of a text file, read once; whole when that is all of
// it. False when the file cannot be read as a regular file.
bool ReadTextHead(const QString& path, QByteArray& head, bool& whole)
{
    constexpr qint64 kLooked = 1 << 20;
    QFile file;
    if (OpenRegularFile(path, kMaxTextFileBytes, file) != FileRead::Read)
        return false;
    head = file.read(kLooked);
    whole = file.atEnd();
    return file.error() == QFileDevice::NoError;
}

// Whether a text file holds UTF-8: a byte-order mark, or a beginning that
// decodes as UTF-8 without a fault. A character cut off at the end of a
// beginning that is not the whole file does not count against it.
bool HoldsUtf8(QByteArray bytes, bool whole)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return true;
    if (!whole && !bytes.isEmpty()) {
        qsizetype lead = bytes.size() - 1;
        while (lead > 0 && bytes.size() - lead < 4 && (uchar(bytes[lead]) & 0xC0) == 0x80)
            --lead;
        if (uchar(bytes[lead]) >= 0xC0)
            bytes.truncate(lead);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}
}

// --- The sheet ---------------------------------------------------------------

CDbasePage::CDbasePage(CDataSourceSheet& sheet, int templateId) : QWidget(nullptr), m_sheet(sheet), m_templateId(templateId)
{
    setObjectName(QString::number(templateId));
}

CDatabaseLink& CDbasePage::Link() const { return m_sheet.Link(); }

bool CDbasePage::ConnectSource(const QString& path)
{
    CDatabaseLink& link = Link();
    const QString given = link.m_sourceKind == kSourceKindOleDb ? CDatabaseLink::StripConnectionPassword(path) : path;
    // The link may hold the settings of its earlier source without its
    // connection (the wizard took that out): another source starts afresh.
    if (!link.IsConnected() && link.m_fileName != given) {
        const int kind = link.m_sourceKind;
        link.Close();
        link.m_sourceKind = kind;
    }
    return link.Connect(path, true);
}

int CDbasePage::RouteAfterConnect()
{
    CDatabaseLink& link = Link();
    const tagDATASOURCEKIND& kind = link.GetKind();
    if (!kind.folderBased)
        return 154;
    QString table;
    link.GetFileTableName(table);
    if (!link.OpenTable(table))
        return -1;
    return kind.code == kSourceKindText ? 155 : 156;
}

CDataSourceSheet::CDataSourceSheet(CDatabaseLink& link, bool askField, QWidget* parent)
    : QDialog(parent), m_link(link), m_askField(askField)
{
    setWindowTitle(QString());
    auto* layout = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto button = [&](const char* id, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(id));
        buttons->addWidget(b);
        return b;
    };
    m_backButton = button("12323", QStringLiteral("< &Back"));
    m_nextButton = button("12324", QStringLiteral("&Next >"));
    m_finishButton = button("12325", QStringLiteral("Finish"));
    m_cancelButton = button("2", QStringLiteral("Cancel"));
    auto* help = button("9", QStringLiteral("Help"));
    help->setAutoDefault(false);
    layout->addLayout(buttons);
    connect(m_backButton, &QPushButton::clicked, this, &CDataSourceSheet::Back);
    connect(m_nextButton, &QPushButton::clicked, this, &CDataSourceSheet::Next);
    connect(m_finishButton, &QPushButton::clicked, this, &CDataSourceSheet::Finish);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelp(kWizardHelpContext); });

    AddPage(new CDbasePage1(*this));
    AddPage(new CDbasePage2(*this));
    AddPage(new CDbasePage3(*this));
    AddPage(new CDbasePage4(*this));
    auto* page5 = new CDbasePage5(*this);
    page5->m_lastPage = !askField;
    AddPage(page5);
    if (askField)
        AddPage(new CDbasePage6(*this));
    // What the pages choose for a text file is tried on a draft of its
    // SCHEMA.INI: the folder keeps its file until Finish.
    m_link.BeginSchemaDraft();
    ShowPage(152);
}

CDataSourceSheet::~CDataSourceSheet() { m_link.DropSchemaDraft(); }

void CDataSourceSheet::AddPage(CDbasePage* page)
{
    m_pages.insert(page->TemplateId(), page);
    m_stack->addWidget(page);
}

void CDataSourceSheet::SetWizardButtons(int buttons)
{
    m_buttons = buttons;
    m_backButton->setEnabled(buttons & kBack);
    const bool finish = buttons & kFinish;
    m_nextButton->setVisible(!finish);
    m_nextButton->setEnabled(buttons & kNext);
    m_finishButton->setVisible(finish);
    (finish ? m_finishButton : m_nextButton)->setDefault(true);
}

void CDataSourceSheet::ShowPage(int templateId)
{
    CDbasePage* page = Page(templateId);
    if (!page)
        return;
    m_current = templateId;
    m_stack->setCurrentWidget(page);
    page->OnSetActive();
}

void CDataSourceSheet::Next()
{
    CDbasePage* page = CurrentPage();
    if (!page || (m_buttons & kFinish) || !(m_buttons & kNext))
        return;
    const int next = page->OnWizardNext();
    if (next >= 0)
        ShowPage(next);
}

void CDataSourceSheet::Back()
{
    CDbasePage* page = CurrentPage();
    if (!page || !(m_buttons & kBack))
        return;
    const int back = page->OnWizardBack();
    if (back >= 0)
        ShowPage(back);
}

void CDataSourceSheet::Finish()
{
    CDbasePage* page = CurrentPage();
    if (!page || !(m_buttons & kFinish) || !page->OnWizardFinish())
        return;
    // A section that cannot be written was told, and the file is read with
    // the link's settings instead.
    m_link.SaveSchemaDraft();
    accept();
}

void CDataSourceSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(kWizardHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDataSourceSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (CDbasePage* page = CurrentPage())
        page->setFocus();
}

// --- Page 1: kind and source -------------------------------------------------

CDbasePage1::CDbasePage1(CDataSourceSheet& sheet) : CDbasePage(sheet, 152)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Caption(QStringLiteral("Choose the kind of data source, then Next to choose its file or connection."), this));
    m_kinds = new QListWidget(this);
    m_kinds->setObjectName(QStringLiteral("1089"));
    layout->addWidget(m_kinds, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    m_syntax = new QPushButton(QStringLiteral("&SQL Syntax..."), this);
    m_syntax->setObjectName(QStringLiteral("1196"));
    m_syntax->setAutoDefault(false);
    row->addWidget(m_syntax);
    layout->addLayout(row);
    connect(m_kinds, &QListWidget::itemDoubleClicked, this, [this] { m_sheet.Next(); });
    // The syntax characters are always the label's.
    connect(m_syntax, &QPushButton::clicked, this, [this] {
        CSQLDlg dlg(g_DatabaseLink, this);
        dlg.exec();
    });
}

void CDbasePage1::OnSetActive()
{
    m_sheet.SetWizardButtons(CDataSourceSheet::kNext);
    if (!m_initialised) {
        m_initialised = true;
        FillKindList(Link(), m_kinds);
    }
}

int CDbasePage1::OnWizardNext()
{
    const int selection = m_kinds->currentRow();
    if (selection < 0 || m_kinds->selectedItems().isEmpty()) {
        NothingChosen();
        return -1;
    }
    CDatabaseLink& link = Link();
    link.SetKind(selection);
    if (selection == kSourceKindOleDb) {
        CConnectionDlg dlg(this);
        if (dlg.exec() != QDialog::Accepted)
            return -1;
        // A connection that fails was reported by the link: stay.
        if (!ConnectSource(dlg.ConnectionString()))
            return -1;
        return 154;
    }
    QString folder = LocalFolderOf(g_LastDatabasePath, false);
    if (folder.isEmpty())
        folder = QDir::currentPath();
    QFileDialog dlg(this, QStringLiteral("Select the data source file"), folder, KindFilter(link.GetKind()));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return -1;
    const QString path = dlg.selectedFiles().first();
    if (!QFileInfo(path).isFile() || !ConnectSource(path))
        return -1;
    return RouteAfterConnect();
}

// --- Page 2: file browser ----------------------------------------------------

namespace {
enum FileRoles { kPathRole = Qt::UserRole + 2, kFolderRole, kSizeRole, kTimeRole };
}

CDbasePage2::CDbasePage2(CDataSourceSheet& sheet) : CDbasePage(sheet, 153)
{
    auto* layout = new QGridLayout(this);
    m_folders = new QFileSystemModel(this);
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folders->setRootPath(QStringLiteral("/"));
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("1085"));
    m_tree->setModel(m_folders);
    for (int c = 1; c < m_folders->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->setHeaderHidden(true);
    m_folders->sort(0, Qt::AscendingOrder);
    layout->addWidget(m_tree, 0, 0, 3, 1);

    auto* tools = new QHBoxLayout;
    auto tool = [&](int id, QStyle::StandardPixmap fallback, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::number(id));
        const int picture = id == 32894 ? 292 : id == 32893 ? 291 : 290;
        const QImage image = LoadResPicture(picture);
        b->setIcon(image.isNull() ? style()->standardIcon(fallback) : QIcon(QPixmap::fromImage(image)));
        b->setToolTip(tip);
        tools->addWidget(b);
        return b;
    };
    m_report = tool(32894, QStyle::SP_FileDialogDetailedView, QStringLiteral("Details"));
    m_listView = tool(32893, QStyle::SP_FileDialogListView, QStringLiteral("List"));
    m_up = tool(32890, QStyle::SP_FileDialogToParent, QStringLiteral("Up one folder"));
    m_report->setCheckable(true);
    m_listView->setCheckable(true);
    tools->addStretch();
    layout->addLayout(tools, 0, 1);

    m_list = new CListCtrlEx(this);
    m_list->setObjectName(QStringLiteral("1087"));
    m_list->InsertColumnFromResource(0, 63019, CListCtrlEx::LVCFMT_LEFT, 100);
    m_list->InsertColumnFromResource(1, 63017, CListCtrlEx::LVCFMT_RIGHT, 100);
    m_list->InsertColumnFromResource(2, 63020, CListCtrlEx::LVCFMT_LEFT, 100);
    m_list->InsertColumnFromResource(3, 63156, CListCtrlEx::LVCFMT_LEFT, 100);
    m_list->header()->setSectionsClickable(true);
    layout->addWidget(m_list, 1, 1);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("1086"));
    layout->addWidget(m_name, 2, 1);
    layout->setColumnStretch(1, 2);
    layout->setColumnStretch(0, 1);

    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FillList(); });
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        m_folders->fetchMore(index);
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { OnListSelection(); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortBy(column); });
    connect(m_report, &QToolButton::clicked, this, [this] { SetReportView(true); });
    connect(m_listView, &QToolButton::clicked, this, [this] { SetReportView(false); });
    connect(m_up, &QToolButton::clicked, this, [this] {
        const QModelIndex parent = m_tree->currentIndex().parent();
        if (parent.isValid())
            m_tree->setCurrentIndex(parent);
    });
}

void CDbasePage2::OnSetActive()
{
    m_sheet.SetWizardButtons(CDataSourceSheet::kBack | CDataSourceSheet::kNext);
    const QString kindPattern = QString::fromLatin1(Link().GetKind().pattern);
    if (!m_initialised) {
        m_initialised = true;
        SetReportView(false);
        m_sortColumn = 0;
        m_descending = false;
        m_pattern = kindPattern;
        m_allFiles = m_pattern == QLatin1String("*.*");
        m_name->setText(m_pattern);
        QString folder = LocalFolderOf(g_LastDatabasePath, false);
        GoToPath(folder.isEmpty() ? QDir::currentPath() : folder);
        return;
    }
    if (m_pattern != kindPattern) {
        m_pattern = kindPattern;
        m_allFiles = false;
        m_name->setText(m_pattern);
        FillList();
    }
}

void CDbasePage2::SetReportView(bool report)
{
    m_reportView = report;
    m_report->setChecked(report);
    m_listView->setChecked(!report);
    m_list->setHeaderHidden(!report);
    for (int c = 1; c < m_list->columnCount(); ++c)
        m_list->setColumnHidden(c, !report);
}

QString CDbasePage2::SelectedFolder() const
{
    const QModelIndex index = m_tree->currentIndex();
    return index.isValid() ? m_folders->filePath(index) : QString();
}

void CDbasePage2::GoToPath(const QString& path)
{
    QString local = ToLocalSeparators(MapStoredPath(path));
    const QFileInfo info(local);
    const bool namesFile = info.fileName().contains(QLatin1Char('.')) && !info.isDir();
    QString folder = LocalFolderOf(local, !namesFile);
    if (folder.isEmpty())
        folder = QDir::currentPath();
    const QModelIndex index = m_folders->index(folder);
    if (index.isValid()) {
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            m_tree->expand(p);
        const bool same = m_tree->currentIndex() == index;
        m_tree->setCurrentIndex(index);
        m_tree->scrollTo(index);
        if (same)
            FillList();
    }
    if (namesFile) {
        const int row = m_list->FindItem(info.fileName());
        if (row >= 0)
            m_list->SelectItem(row);
    }
}

void CDbasePage2::FillList()
{
    CWaitCursor wait;
    const bool blocked = m_list->blockSignals(true);
    m_list->clear();
    const QString folder = SelectedFolder();
    if (folder.isEmpty()) {
        m_list->blockSignals(blocked);
        return;
    }
    QStringList extensions;
    for (const QString& entry : m_pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        extensions << entry.trimmed().mid(1);
    QFileIconProvider icons;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    QList<QTreeWidgetItem*> items;
    for (const QFileInfo& info : entries) {
        if (!m_allFiles) {
            const QString name = info.fileName();
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            const QString extension = dot < 0 ? QString() : name.mid(dot);
            bool match = false;
            for (const QString& e : extensions)
                match = match || (!extension.isEmpty() && extension.compare(e, Qt::CaseInsensitive) == 0);
            if (!match)
                continue;
        }
        auto* item = new QTreeWidgetItem;
        item->setText(0, info.fileName());
        item->setIcon(0, icons.icon(info));
        if (info.isFile())
            item->setText(1, FormatFileSizeKB(info.absoluteFilePath()));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, icons.type(info));
        item->setText(3, FormatFileDate(info.absoluteFilePath()));
        item->setData(0, kPathRole, info.absoluteFilePath());
        item->setData(0, kFolderRole, info.isDir());
        item->setData(0, kSizeRole, info.isFile() ? info.size() : qint64(0));
        item->setData(0, kTimeRole, info.lastModified());
        items << item;
    }
    const int column = m_sortColumn;
    const bool descending = m_descending;
    std::stable_sort(items.begin(), items.end(), [column, descending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const bool folderA = a->data(0, kFolderRole).toBool();
        const bool folderB = b->data(0, kFolderRole).toBool();
        if (folderA != folderB)
            return folderA;
        int order = 0;
        switch (column) {
        case 1: {
            const qint64 sa = a->data(0, kSizeRole).toLongLong();
            const qint64 sb = b->data(0, kSizeRole).toLongLong();
            order = sa < sb ? -1 : sa > sb ? 1 : 0;
            break;
        }
        case 2:
            order = a->text(2).compare(b->text(2), Qt::CaseInsensitive);
            break;
        case 3: {
            const QDateTime ta = a->data(0, kTimeRole).toDateTime();
            const QDateTime tb = b->data(0, kTimeRole).toDateTime();
            order = ta < tb ? -1 : tb < ta ? 1 : 0;
            break;
        }
        default:
            break;
        }
        if (order == 0)
            order = a->text(0).compare(b->text(0), Qt::CaseInsensitive);
        return descending ? order > 0 : order < 0;
    });
    m_list->addTopLevelItems(items);
    m_list->blockSignals(blocked);
}

void CDbasePage2::SortBy(int column)
{
    if (column == m_sortColumn)
        m_descending = !m_descending;
    else {
        m_sortColumn = column;
        m_descending = false;
    }
    FillList();
}

void CDbasePage2::OnListSelection()
{
    const int row = m_list->GetSelectedItem();
    if (row < 0)
        return;
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item->data(0, kFolderRole).toBool())
        m_name->setText(item->data(0, kPathRole).toString());
}

int CDbasePage2::OnWizardNext()
{
    const QString text = m_name->text().trimmed();
    const QString kindPattern = QString::fromLatin1(Link().GetKind().pattern);
    const qsizetype slash = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    if (text.contains(QLatin1Char('?')) || text.contains(QLatin1Char('*'))) {
        m_pattern = MakeExtensionWildcard(text.mid(slash + 1), kindPattern);
        m_allFiles = m_pattern == QLatin1String("*.*");
        if (slash >= 0)
            GoToPath(text.left(slash + 1));
        else
            FillList();
        return -1;
    }
    if (text.isEmpty()) {
        NothingChosen();
        return -1;
    }
    QString path = slash >= 0 ? ToLocalSeparators(MapStoredPath(text)) : SelectedFolder() + QLatin1Char('/') + text;
    if (!QFileInfo(path).isFile()) {
        // A folder typed there is opened in the tree.
        if (QFileInfo(path).isDir())
            GoToPath(path);
        else
            ShowMessage({ 63011, FormatResString(63011, { text }), MB_OK | MB_ICONWARNING, kWizardHelpContext });
        return -1;
    }
    if (!ConnectSource(QFileInfo(path).absoluteFilePath()))
        return -1;
    return RouteAfterConnect();
}

// --- Page 3: table or view ---------------------------------------------------

CDbasePage3::CDbasePage3(CDataSourceSheet& sheet) : CDbasePage(sheet, 154)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Caption(QStringLiteral("Choose the table that holds the records, or a named view."), this));
    m_tables = new QListWidget(this);
    m_tables->setObjectName(QStringLiteral("1090"));
    layout->addWidget(m_tables, 1);
    auto* row = new QHBoxLayout;
    m_excelHeader = new QCheckBox(QStringLiteral("&First row holds the column names"), this);
    m_excelHeader->setObjectName(QStringLiteral("1098"));
    row->addWidget(m_excelHeader);
    row->addStretch();
    m_views = new QPushButton(QStringLiteral("Named &Views..."), this);
    m_views->setObjectName(QStringLiteral("1260"));
    m_views->setAutoDefault(false);
    row->addWidget(m_views);
    layout->addLayout(row);
    connect(m_tables, &QListWidget::itemDoubleClicked, this, [this] { m_sheet.Next(); });
    connect(m_views, &QPushButton::clicked, this, [this] { OnViews(); });
}

void CDbasePage3::OnSetActive()
{
    m_sheet.SetWizardButtons(CDataSourceSheet::kBack | CDataSourceSheet::kNext);
    CDatabaseLink& link = Link();
    ApplyListFill(m_tables, link.FillTableList());
    const bool excel = link.m_sourceKind == kSourceKindExcel;
    m_excelHeader->setVisible(excel);
    if (excel)
        m_excelHeader->setChecked(link.m_excelHeader);
    m_viewName.clear();
}

void CDbasePage3::OnViews()
{
    CWizardViewListDlg dlg(Link(), this);
    dlg.m_viewList = g_ViewList;
    if (dlg.DoModal() != IDOK)
        return;
    // Only OK takes the edited list: a cancelled dialog loses nothing.
    g_ViewList = dlg.m_viewList;
    m_viewName = dlg.m_chosenName;
    m_sheet.Next();
}

int CDbasePage3::OnWizardNext()
{
    CDatabaseLink& link = Link();
    if (!m_viewName.isEmpty()) {
        QString statement;
        if (!g_ViewList.Lookup(m_viewName, statement) || link.OpenRecordset(statement) <= 0) {
            link.CloseRecordset();
            return -1;
        }
        link.m_sql = statement;
        return 156;
    }
    if (m_tables->currentRow() < 0 || m_tables->selectedItems().isEmpty()) {
        NothingChosen();
        return -1;
    }
    // A table replaces a view chosen before, with its records.
    link.CloseRecordset();
    link.m_sql.clear();
    if (!link.OpenTable(m_tables->currentItem()->text()))
        return -1;
    if (link.m_sourceKind == kSourceKindExcel) {
        link.m_excelHeader = m_excelHeader->isChecked();
        if (!link.Reconnect())
            return -1;
    }
    return 156;
}

// --- Page 4: text format -----------------------------------------------------

CDbasePage4::CDbasePage4(CDataSourceSheet& sheet) : CDbasePage(sheet, 155)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(Caption(QStringLiteral("How are the fields of the text file separated?"), this), 0, 0, 1, 3);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    const struct {
        int id;
        const char* text;
    } radios[] = {{1092, "&Tab"}, {1093, "&Semicolon ;"}, {1094, "&Comma ,"}, {1095, "&Blank"}, {1096, "&Other:"}};
    int row = 1;
    for (const auto& r : radios) {
        auto* radio = new QRadioButton(QLatin1String(r.text), this);
        radio->setObjectName(QString::number(r.id));
        group->addButton(radio, r.id);
        m_radios.insert(r.id, radio);
        layout->addWidget(radio, row++, 0);
        connect(radio, &QRadioButton::clicked, this, [this, id = r.id] { ChooseRadio(id); });
    }
    m_other = new QLineEdit(this);
    m_other->setObjectName(QStringLiteral("1055"));
    m_other->setMaximumWidth(40);
    m_other->installEventFilter(this);
    layout->addWidget(m_other, row - 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("C&haracter set:"), this), row, 0);
    m_charSet = new QComboBox(this);
    m_charSet->setObjectName(QStringLiteral("1097"));
    m_charSet->addItems(
        {QStringLiteral("ANSI (Windows)"), QStringLiteral("OEM (DOS)"), QStringLiteral("UTF-8 (Unicode)")});
    layout->addWidget(m_charSet, row++, 1, 1, 2);
    m_header = new QCheckBox(QStringLiteral("The first &line holds the column names"), this);
    m_header->setObjectName(QStringLiteral("1098"));
    layout->addWidget(m_header, row++, 0, 1, 3);
    layout->setRowStretch(row, 1);
    layout->setColumnStretch(2, 1);
}

void CDbasePage4::ChooseRadio(int id)
{
    for (auto it = m_radios.cbegin(); it != m_radios.cend(); ++it)
        it.value()->setChecked(it.key() == id);
    if (id == 1096) {
        m_other->setFocus();
    } else {
        m_other->clear();
        m_radios.value(id)->setFocus();
    }
}

bool CDbasePage4::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_other && event->type() == QEvent::FocusIn && !m_radios.value(1096)->isChecked())
        for (auto it = m_radios.cbegin(); it != m_radios.cend(); ++it)
            it.value()->setChecked(it.key() == 1096);
    return CDbasePage::eventFilter(watched, event);
}

void CDbasePage4::OnSetActive()
{
    m_sheet.SetWizardButtons(CDataSourceSheet::kBack | CDataSourceSheet::kNext);
    CDatabaseLink& link = Link();
    // A file without settings of its own starts as it looks: with the
    // character set that it holds, the delimiter that splits its lines, and
    // its first line taken for the column names where it shows them, as far
    // as its first lines tell.
    QByteArray head;
    bool whole = false;
    if (!link.ReadSchemaIni() && ReadTextHead(MapStoredPath(link.m_fileName), head, whole)) {
        if (HoldsUtf8(head, whole))
            link.m_charSet = 2;
        const DbTextLook look = LookAtTextLines(head, whole);
        if (look.delimiter != 0)
            link.m_delimiter = look.delimiter;
        if (look.header >= 0)
            link.m_header = look.header == 1;
    }
    int id = 1096;
    switch (link.m_delimiter) {
    case '\t': id = 1092; break;
    case ' ': id = 1095; break;
    case ',': id = 1094; break;
    case ';': id = 1093; break;
    default: break;
    }
    for (auto it = m_radios.cbegin(); it != m_radios.cend(); ++it)
        it.value()->setChecked(it.key() == id);
    m_other->setText(id == 1096 ? FromAnsi(&link.m_delimiter, 1) : QString());
    m_charSet->setCurrentIndex(link.m_charSet == 2 ? 2 : link.m_charSet != 0 ? 1 : 0);
    m_header->setChecked(link.m_header);
}

int CDbasePage4::OnWizardNext()
{
    CDatabaseLink& link = Link();
    char delimiter = ',';
    if (m_radios.value(1092)->isChecked())
        delimiter = '\t';
    else if (m_radios.value(1093)->isChecked())
        delimiter = ';';
    else if (m_radios.value(1095)->isChecked())
        delimiter = ' ';
    else if (m_radios.value(1096)->isChecked()) {
        const QString text = m_other->text();
        // One character of the code page, and not the quote that encloses texts.
        const bool single = text.size() == 1 && text[0] != QLatin1Char('"')
                            && (AnsiByte(text[0]) != '?' || text[0] == QLatin1Char('?'));
        if (!single) {
            ShowMessage({63014, LoadResString(63014), MB_OK | MB_ICONWARNING, 63014});
            m_other->setFocus();
            m_other->selectAll();
            return -1;
        }
        delimiter = AnsiByte(text[0]);
    }
    link.m_delimiter = delimiter;
    link.m_charSet = std::clamp(m_charSet->currentIndex(), 0, 2);
    link.m_header = m_header->isChecked();
    // Into the sheet's draft of SCHEMA.INI, which the reading takes.
    link.WriteSchemaIni();
    // A file that these settings cannot read was reported: stay.
    if (!link.Reconnect())
        return -1;
    return 156;
}

// --- Page 5: fields ----------------------------------------------------------

const QStringList& CDbasePage5::TypeWords()
{
    static const QStringList words = {QStringLiteral("Bit"),      QStringLiteral("Byte"),   QStringLiteral("Short"),
                                      QStringLiteral("Long"),     QStringLiteral("Currency"), QStringLiteral("Single"),
                                      QStringLiteral("Double"),   QStringLiteral("DateTime"), QStringLiteral("Text"),
                                      QStringLiteral("Memo")};
    return words;
}

CDbasePage5::CDbasePage5(CDataSourceSheet& sheet) : CDbasePage(sheet, 156)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(Caption(QStringLiteral("Choose the key field, which finds a record again."), this), 0, 0, 1, 2);
    m_fields = new CListCtrlEx(this);
    m_fields->setObjectName(QStringLiteral("1099"));
    layout->addWidget(m_fields, 1, 0, 1, 2);
    m_nameLabel = new QLabel(QStringLiteral("Field &name:"), this);
    m_nameLabel->setObjectName(QStringLiteral("1131"));
    m_fieldName = new QLineEdit(this);
    m_fieldName->setObjectName(QStringLiteral("1129"));
    m_nameLabel->setBuddy(m_fieldName);
    m_typeLabel = new QLabel(QStringLiteral("&Type:"), this);
    m_typeLabel->setObjectName(QStringLiteral("1132"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("1130"));
    m_type->addItems(TypeWords());
    m_typeLabel->setBuddy(m_type);
    layout->addWidget(m_nameLabel, 2, 0);
    layout->addWidget(m_fieldName, 2, 1);
    layout->addWidget(m_typeLabel, 3, 0);
    layout->addWidget(m_type, 3, 1);
    connect(m_fields, &QTreeWidget::itemSelectionChanged, this, [this] { MakeCurrent(m_fields->GetSelectedItem()); });
    connect(m_fieldName, &QLineEdit::editingFinished, this, [this] { TakeName(); });
    connect(m_type, &QComboBox::activated, this, [this](int index) {
        if (m_current >= 0 && index >= 0)
            m_fields->AddItem(m_current, 1, m_type->itemText(index));
    });
}

bool CDbasePage5::IsText() const { return Link().m_sourceKind == kSourceKindText; }

void CDbasePage5::OnSetActive()
{
    m_sheet.SetWizardButtons(CDataSourceSheet::kBack | (m_lastPage ? CDataSourceSheet::kFinish : CDataSourceSheet::kNext));
    const bool text = IsText();
    for (QWidget* w : std::initializer_list<QWidget*>{m_fieldName, m_type, m_nameLabel, m_typeLabel})
        w->setVisible(text);
    // A file whose first line names its columns is read by those names: a
    // field named otherwise would find no column.
    m_fieldName->setEnabled(!NamedByFile());
    m_nameLabel->setEnabled(!NamedByFile());
    m_current = -1;
    const bool blocked = m_fields->blockSignals(true);
    FillFieldList(Link(), m_fields);
    m_fields->blockSignals(blocked);
    MakeCurrent(m_fields->GetSelectedItem());
}

bool CDbasePage5::NamedByFile() const { return IsText() && Link().m_header; }

void CDbasePage5::TakeName()
{
    if (!IsText() || NamedByFile() || m_current < 0)
        return;
    const QString name = m_fieldName->text().trimmed();
    // A field keeps a name; an emptied edit gives the old one back.
    if (name.isEmpty())
        m_fieldName->setText(m_fields->GetItemText(m_current, 0));
    else if (QTreeWidgetItem* item = m_fields->topLevelItem(m_current))
        item->setText(0, name);
}

void CDbasePage5::MakeCurrent(int row)
{
    if (row == m_current)
        return;
    TakeName();
    m_current = row;
    if (!IsText() || row < 0)
        return;
    m_fieldName->setText(m_fields->GetItemText(row, 0));
    const int type = m_type->findText(m_fields->GetItemText(row, 1));
    m_type->setCurrentIndex(type);
}

bool CDbasePage5::Apply()
{
    TakeName();
    CDatabaseLink& link = Link();
    if (m_current >= 0)
        link.m_keyField = m_fields->GetItemText(m_current, 0);
    if (!IsText())
        return true;
    link.m_fieldSchema.clear();
    for (int i = 0; i < m_fields->GetItemCount(); ++i)
        link.m_fieldSchema.append({m_fields->GetItemText(i, 0), m_fields->GetItemText(i, 1)});
    link.WriteSchemaIni();
    // Names or types that the file cannot be read with were reported: stay.
    return link.Reconnect();
}

int CDbasePage5::OnWizardNext() { return Apply() ? 380 : -1; }

bool CDbasePage5::OnWizardFinish() { return Apply(); }

int CDbasePage5::OnWizardBack()
{
    const tagDATASOURCEKIND& kind = Link().GetKind();
    if (kind.folderBased)
        return kind.code == kSourceKindText ? 155 : 153;
    return 154;
}

// --- Page 6: the caller's field ----------------------------------------------

CDbasePage6::CDbasePage6(CDataSourceSheet& sheet) : CDbasePage(sheet, 380)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Caption(QStringLiteral("Choose the field that gives the value."), this));
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("1099"));
    layout->addWidget(m_fields, 1);
    connect(m_fields, &QListWidget::itemDoubleClicked, this, [this] { m_sheet.Finish(); });
}

void CDbasePage6::OnSetActive()
{
    m_sheet.SetWizardButtons(CDataSourceSheet::kBack | CDataSourceSheet::kFinish);
    tagLISTFILL fill = Link().FillFieldListBox();
    fill.selection = fill.entries.isEmpty() ? -1 : 0;
    ApplyListFill(m_fields, fill);
}

bool CDbasePage6::OnWizardFinish()
{
    const QListWidgetItem* item = m_fields->currentItem();
    m_sheet.m_field = item ? item->text() : QString();
    return true;
}

// --- Running it --------------------------------------------------------------

bool RunDataSourceWizardDialog(QWidget* parent, CDatabaseLink& link, bool askField, QString* field)
{
    // The link as it was, put back when the wizard is cancelled.
    std::unique_ptr<CDatabaseLinkState> saved = link.TakeState();
    bool finished;
    {
        CDataSourceSheet sheet(link, askField && field, parent);
        finished = sheet.exec() == QDialog::Accepted;
        if (finished && askField && field)
            *field = sheet.m_field;
    }
    if (finished) {
        saved.reset();
        link.m_mode = 0;
        if (link.m_sourceKind != kSourceKindOleDb)
            g_LastDatabasePath = link.m_fileName;
        return true;
    }
    link.RestoreState(std::move(saved));
    return false;
}

void InstallDataSourceDialogs()
{
    const auto properties = [](QWidget* parent, CDatabaseLink& link) {
        CDbaseProperties dlg(link, parent);
        return dlg.exec() == QDialog::Accepted;
    };
    CDatabaseLink::SetDataSourceDialogs(RunDataSourceWizardDialog, properties);
    SetDataSourceProperties(properties);
    SetDataSourceWizard([](QWidget* parent, CDatabaseLink& link, bool askField, QString& field) {
        return RunDataSourceWizardDialog(parent, link, askField, &field);
    });
}
