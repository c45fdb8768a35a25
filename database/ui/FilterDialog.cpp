#include "database/ui/FilterDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "database/FilterList.h"
#include "database/ui/FilterEditors.h"
#include "database/ui/ListFill.h"
#include "database/ui/RecordGrid.h"
#include "platform/DbRecordset.h"
#include "platform/MessageBox.h"
#include "platform/NumberForms.h"
#include "platform/StringTable.h"

namespace {
constexpr int kFilterHelpContext = 98378;
constexpr int kSourceGrid = 1354;
constexpr int kListGrid = 1668;
constexpr int kWidthCap = 250;
const QString kFilterCopyQty = QStringLiteral("CopyQty");

// The copies a text gives, read as every count is read: 0 for one that is
// no whole count ("2,50", "abc"). fits is false for such a text, and for one
// beyond what a 32-bit number holds.
qint64 WholeNumber(const QString& text, const NumberForms::NumberSource& numbers, bool* fits = nullptr)
{
    const NumberForms::Number count = NumberForms::ReadCount(text, numbers);
    qint64 value = 0;
    const bool whole = count.ToWhole(value);
    if (fits)
        *fits = whole && value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max();
    return whole ? std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()) : 0;
}

bool IsTextType(int type)
{
    return type == 8 || type == kDbChar || type == kDbWChar || (type >= kDbVarChar && type <= kDbLongVarWChar);
}

bool IsDateType(int type) { return type == kDbDate || type == kDbDbDate || type == kDbDbTimeStamp; }

bool IsNumberType(int type)
{
    switch (type) {
    case kDbSmallInt: case kDbInteger: case kDbSingle: case kDbDouble: case kDbCurrency: case kDbDecimal:
    case kDbTinyInt: case kDbUnsignedTinyInt: case kDbBigInt: case 18: case 19: case 21: case kDbNumeric: case 139:
        return true;
    default:
        return false;
    }
}

// A number as SQL reads it: C digits, a point for the decimals.
QString NumberLiteral(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
        const QString text = value.toString().trimmed();
        if (number.match(text).hasMatch())
            return text;
        bool ok = false;
        const double d = QLocale().toDouble(text, &ok);
        return ok ? QString::number(d, 'g', QLocale::FloatingPointShortest) : QStringLiteral("NULL");
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return QString::number(value.toULongLong());
    default: {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        return ok ? QString::number(n) : QStringLiteral("NULL");
    }
    }
}

QString DateText(const QVariant& value)
{
    QDateTime dt;
    if (value.typeId() == QMetaType::QDate)
        dt = value.toDate().startOfDay();
    else if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        dt = QDateTime::fromString(text, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDate::fromString(text, Qt::ISODate).startOfDay();
    } else
        dt = value.toDateTime();
    if (!dt.isValid())
        return QString();
    return dt.toString(dt.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A numbered text with its argument in place of %1.
QString FormatText(int id, const QString& arg) { return LoadResString(id).replace(QLatin1String("%1"), arg); }

QPushButton* MakeButton(const QString& text, int id, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
}

QIcon FilterArrowIcon(int picture)
{
    return QIcon(QPixmap::fromImage(LoadResPicture(picture)));
}
}

// --- Construction -----------------------------------------------------------------

CFilterDialog1::CFilterDialog1(QWidget* parent, CDatabaseLink* labelLink)
    : QDialog(parent), m_labelLink(labelLink ? *labelLink : g_DatabaseLink)
{
    setObjectName(QStringLiteral("254"));
    setWindowTitle(tr("Print List"));
    m_source = new CRecordGrid(this);
    m_source->setObjectName(QString::number(kSourceGrid));
    m_source->SetLink(&m_sourceLink);
    m_list = new CRecordGrid(this);
    m_list->setObjectName(QString::number(kListGrid));
    m_list->SetLink(&m_listLink);
    // Only typing opens the copy count; a double click takes the row out.
    m_list->View()->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_source->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_add = MakeButton(QString(), 1243, this);
    m_addAll = MakeButton(QString(), 1686, this);
    m_remove = MakeButton(QString(), 1284, this);
    m_removeAll = MakeButton(QString(), 1536, this);
    m_add->setToolTip(tr("Add the selected records to the print list"));
    m_addAll->setToolTip(tr("Add all records to the print list"));
    m_remove->setToolTip(tr("Remove the selected records from the print list"));
    m_removeAll->setToolTip(tr("Remove all records from the print list"));
    m_add->setText(QStringLiteral(">"));
    m_addAll->setText(QStringLiteral(">>"));
    m_remove->setText(QStringLiteral("<"));
    m_removeAll->setText(QStringLiteral("<<"));

    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("1669"));
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setMinimumContentsLength(24);
    m_save = MakeButton(tr("&Save Filter"), 1670, this);
    m_delete = MakeButton(tr("&Delete Filter"), 1671, this);
    m_condition = MakeButton(tr("&Condition..."), 1196, this);
    m_search = MakeButton(tr("S&earch..."), 1311, this);
    m_ok = MakeButton(tr("OK"), IDOK, this);
    m_ok->setDefault(true);
    m_cancel = MakeButton(tr("Cancel"), IDCANCEL, this);
    m_noList = new QLabel(this);
    m_noList->setObjectName(QStringLiteral("1754"));
    m_noList->setWordWrap(true);
    m_noList->setVisible(false);

    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    for (QPushButton* b : {m_add, m_addAll, m_remove, m_removeAll})
        arrows->addWidget(b);
    arrows->addStretch();
    auto* grids = new QHBoxLayout;
    grids->addWidget(m_source, 3);
    grids->addLayout(arrows);
    grids->addWidget(m_list, 3);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(tr("Filter:"), this));
    filterRow->addWidget(m_combo, 1);
    filterRow->addWidget(m_save);
    filterRow->addWidget(m_delete);
    filterRow->addSpacing(12);
    filterRow->addWidget(m_condition);
    filterRow->addWidget(m_search);
    filterRow->addStretch();
    filterRow->addWidget(m_ok);
    filterRow->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addWidget(m_noList);
    layout->addLayout(filterRow);
    resize(900, 480);

    connect(m_add, &QPushButton::clicked, this, &CFilterDialog1::OnAddSelected);
    connect(m_addAll, &QPushButton::clicked, this, &CFilterDialog1::OnAddAll);
    connect(m_remove, &QPushButton::clicked, this, &CFilterDialog1::OnRemoveSelected);
    connect(m_removeAll, &QPushButton::clicked, this, &CFilterDialog1::OnRemoveAll);
    connect(m_condition, &QPushButton::clicked, this, &CFilterDialog1::OnConditionEditor);
    connect(m_search, &QPushButton::clicked, this, &CFilterDialog1::OnSearchEditor);
    connect(m_save, &QPushButton::clicked, this, &CFilterDialog1::OnSaveFilter);
    connect(m_delete, &QPushButton::clicked, this, &CFilterDialog1::OnDeleteFilter);
    connect(m_ok, &QPushButton::clicked, this, &CFilterDialog1::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_combo, &QComboBox::activated, this, &CFilterDialog1::OnLoadFilter);
    connect(m_combo, &QComboBox::editTextChanged, this, &CFilterDialog1::UpdateControls);
    connect(m_source, &CRecordGrid::HeaderClicked, this, &CFilterDialog1::OnSourceHeaderClicked);
    connect(m_list, &CRecordGrid::HeaderClicked, this, &CFilterDialog1::OnListHeaderClicked);
    connect(m_source, &CRecordGrid::SelectionChanged, this, &CFilterDialog1::UpdateControls);
    connect(m_list, &CRecordGrid::SelectionChanged, this, &CFilterDialog1::UpdateControls);
    connect(m_source, &CRecordGrid::DoubleClicked, this, &CFilterDialog1::OnSourceDoubleClick);
    connect(m_list, &CRecordGrid::DoubleClicked, this, &CFilterDialog1::OnListDoubleClick);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CFilterDialog1::OnTimer);

    m_list->Model()->SetOwnerColumn([this](int row) {
                                        const QString key = ListKeyText(row);
                                        return key.isNull() ? QString() : QString::number(m_quantities.value(key, 1));
                                    },
                                    [this](int row, const QString& text) { return TakeCopyCount(row, text); });
    m_source->View()->m_startDrag = [this] { StartDrag(kSourceGrid); };
    m_list->View()->m_startDrag = [this] { StartDrag(kListGrid); };
}

CFilterDialog1::~CFilterDialog1()
{
    // The grids read the links while they go.
    m_source->SetLink(nullptr);
    m_list->SetLink(nullptr);
}

QPushButton* CFilterDialog1::Button(int id) const
{
    return findChild<QPushButton*>(QString::number(id));
}

int CFilterDialog1::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// --- Captions and names -----------------------------------------------------------

QString CFilterDialog1::LabelPrefix() const { return GetLabelFileTitle() + QLatin1Char(':'); }

QString CFilterDialog1::ComboName() const { return m_combo->currentText(); }

void CFilterDialog1::SetSourceCaption()
{
    const int id = m_labelLink.m_mode == 1 ? 63314 : 63313;
    const int count = m_sourceLink.HasRecordset() ? m_sourceLink.GetRecordCount() : 0;
    m_source->SetCaption(FormatText(id, QString::number(count)) + QStringLiteral(" : ") + LoadResString(63436));
}

void CFilterDialog1::SetListCaption(const QString& count)
{
    m_list->SetCaption(FormatText(63315, count) + QStringLiteral(" : ") + LoadResString(63436));
}

QString CFilterDialog1::CountText()
{
    return QString::number(m_listLink.HasRecordset() ? m_listLink.GetRecordCount() : 0);
}

// --- Opening ----------------------------------------------------------------------

void CFilterDialog1::BuildColumns()
{
    const CDbRecordset* rs = m_sourceLink.GetRecordset();
    CRecordGridModel* source = m_source->Model();
    CRecordGridModel* list = m_list->Model();
    source->RemoveAllColumns();
    list->RemoveAllColumns();
    tagGRIDCOLUMN copies;
    copies.caption = LoadResString(63316);
    copies.width = 75;
    copies.alignment = Qt::AlignRight | Qt::AlignVCenter;
    copies.background = Qt::white;
    copies.locked = false;
    list->InsertColumn(0, copies);
    m_keyPos = 0;
    if (rs) {
        const int key = rs->FieldIndex(m_sourceLink.GetKeyFieldName());
        m_keyPos = key + 1;
        if (key >= 0) {
            const tagGRIDCOLUMN column = CRecordGridModel::FieldColumn(rs->FieldName(key), key, rs->FieldType(key));
            source->InsertColumn(source->ColumnCount(), column);
            list->InsertColumn(list->ColumnCount(), column);
        }
        for (int i = 0; i < rs->FieldCount(); ++i) {
            if (i == key)
                continue;
            const tagGRIDCOLUMN column = CRecordGridModel::FieldColumn(rs->FieldName(i), i, rs->FieldType(i));
            source->InsertColumn(source->ColumnCount(), column);
            list->InsertColumn(list->ColumnCount(), column);
        }
    }
    m_sized[0] = m_sized[1] = false;
    m_list->SetColumnWidth(0, 75);
}

void CFilterDialog1::OnInitDialog()
{
    m_sourceLink = m_labelLink;
    if (m_sourceLink.IsConnected())
        m_sourceLink.OpenRecordset();
    SetSourceCaption();
    BuildColumns();
    m_source->Refresh();
    m_add->setIcon(FilterArrowIcon(453));
    m_addAll->setIcon(FilterArrowIcon(453));
    m_remove->setIcon(FilterArrowIcon(452));
    m_removeAll->setIcon(FilterArrowIcon(452));

    // A link that reads through its own SQL text has no table to pick records
    // from; a source without a key field cannot name its records.
    if (!m_labelLink.m_sql.isEmpty() || m_keyPos == 0) {
        m_listAvailable = false;
        for (QWidget* w : std::initializer_list<QWidget*>{m_add, m_addAll, m_remove, m_removeAll, m_combo, m_condition,
                                                           m_save, m_delete, m_search, m_list})
            w->setEnabled(false);
        m_noList->setText(!m_labelLink.m_sql.isEmpty()
                              ? tr("The print list is not available: this data source reads its records through a "
                                   "query of its own.")
                              : tr("The print list is not available: this data source has no key field that names "
                                   "its records."));
        m_noList->setVisible(true);
        return;
    }

    FillFilterCombo(m_combo, g_FilterList2, false);
    m_combo->setCurrentIndex(-1);
    m_listLink = m_labelLink;
    QString count = QStringLiteral("0");
    const tagRECORDFILTER* filter = m_filterName.isEmpty() ? nullptr : g_FilterList2.Lookup(m_filterName);
    if (filter && m_listLink.ApplyFilter(m_filterName)) {
        m_combo->setCurrentIndex(m_combo->findText(m_filterName, Qt::MatchExactly | Qt::MatchCaseSensitive));
        FillFromList(g_FilterList2.Lookup(m_filterName), false);
        ResetList();
        count = CountText();
    }
    SetListCaption(count);
    m_modified = false;
    UpdateControls();
    m_source->View()->setAcceptDrops(true);
    m_list->View()->setAcceptDrops(true);
    m_source->View()->setDragEnabled(true);
    m_list->View()->setDragEnabled(true);
    m_source->Model()->m_dragRows = true;
    m_list->Model()->m_dragRows = true;
    m_source->View()->viewport()->installEventFilter(this);
    m_list->View()->viewport()->installEventFilter(this);
    m_timer.start(300);
}

// --- Controls ---------------------------------------------------------------------

void CFilterDialog1::UpdateControls()
{
    if (!m_listAvailable)
        return;
    m_add->setEnabled(!m_source->SelectedRows().isEmpty());
    m_remove->setEnabled(!m_list->SelectedRows().isEmpty());
    m_addAll->setEnabled(m_sourceLink.HasRecordset() && m_sourceLink.GetRecordCount() != 0);
    m_removeAll->setEnabled(m_listLink.HasRecordset() && m_listLink.GetRecordCount() > 0);
    const QString name = ComboName();
    m_combo->setEnabled(!m_printList.isEmpty() || !g_FilterList.IsEmpty());
    m_save->setEnabled(!m_printList.isEmpty() && !name.isEmpty()
                       && (m_modified || !g_FilterList2.Lookup(name) || !g_FilterList.Lookup(name)));
    m_delete->setEnabled(!name.isEmpty() && g_FilterList.Lookup(name) != nullptr);
}

// --- Keys and counts --------------------------------------------------------------

QString CFilterDialog1::KeyText(CDatabaseLink& link) { return link.GetFieldText(link.GetKeyFieldName()); }

QVariant CFilterDialog1::KeyValue(CDatabaseLink& link)
{
    CDbRecordset* rs = link.GetRecordset();
    QVariant value;
    if (rs)
        rs->Value(link.GetKeyFieldName(), value);
    return value;
}

int CFilterDialog1::CopyCount(CDatabaseLink& link)
{
    QString text;
    NumberForms::NumberSource numbers;
    bool refused = false;
    if (m_labelLink.m_mode == 1 && link.TableHasColumn(kFilterCopyQty)) {
        text = link.GetFieldText(kFilterCopyQty);
        numbers = link.GetNumberSource(kFilterCopyQty);
        refused = link.IsValueRefused(kFilterCopyQty);
    } else if (link.m_firstFieldCopies) {
        text = link.GetFieldTextByIndex(0);
        numbers = link.GetNumberSourceByIndex(0);
        refused = link.IsValueRefusedByIndex(0);
    } else {
        return 1;
    }
    // Read in the form of their field, as a print reads them: copies that
    // are no whole count, or a value their column's type does not take, are
    // no number of labels the list may hold for them, and the operator
    // hears which once the list is filled.
    const NumberForms::Number count = refused ? NumberForms::Number() : NumberForms::ReadCount(text, numbers);
    if (!count.IsNumber()) {
        m_refusedCopies << FormatResString(65408, { link.GetRecordName(), text });
        return 0;
    }
    return int(count.Count());
}

void CFilterDialog1::ReportRefusedCopies()
{
    if (m_refusedCopies.isEmpty())
        return;
    constexpr qsizetype kNamed = 20;
    QStringList named = m_refusedCopies.mid(0, kNamed);
    if (m_refusedCopies.size() > kNamed)
        named << FormatResString(65310, { QString::number(m_refusedCopies.size() - kNamed) });
    m_refusedCopies.clear();
    ShowMessage({ 65407, FormatResString(65407, { named.join(QLatin1Char('\n')) }), MB_OK | MB_ICONWARNING, 65407 });
}

void CFilterDialog1::Append(CDatabaseLink& link, int count)
{
    const QString key = KeyText(link);
    m_printList << key;
    m_quantities.insert(key, count);
    m_keyValues.insert(key, KeyValue(link));
}

bool CFilterDialog1::AddCurrentSource()
{
    const QString key = KeyText(m_sourceLink);
    if (m_printList.contains(key, Qt::CaseInsensitive))
        return false;
    Append(m_sourceLink, CopyCount(m_sourceLink));
    m_modified = true;
    return true;
}

// Walks the print-list link's records into the print list: with a filter its
// quantities (1 where it has none), from an editor each record's copy count.
void CFilterDialog1::FillFromList(const tagRECORDFILTER* filter, bool fromEditor)
{
    m_printList.clear();
    m_quantities.clear();
    m_keyValues.clear();
    if (!m_listLink.HasRecordset() || m_listLink.GetRecordCount() == 0)
        return;
    m_listLink.MoveFirst();
    do {
        if (KeyText(m_listLink).isEmpty())
            continue;
        int count = 1;
        if (fromEditor)
            count = CopyCount(m_listLink);
        else if (filter)
            count = filter->quantities.value(KeyText(m_listLink), 1);
        Append(m_listLink, count);
    } while (m_listLink.MoveNext());
}

// --- Adding and removing ----------------------------------------------------------

void CFilterDialog1::OnAddSelected()
{
    for (int bookmark : m_source->SelectedBookmarks())
        if (m_sourceLink.GotoBookmark(bookmark))
            AddCurrentSource();
    RequeryList();
    SetListCaption(CountText());
    UpdateControls();
    ReportRefusedCopies();
}

void CFilterDialog1::OnAddAll()
{
    if (m_sourceLink.HasRecordset() && m_sourceLink.GetRecordCount() > 0) {
        m_sourceLink.MoveFirst();
        do
            AddCurrentSource();
        while (m_sourceLink.MoveNext());
    }
    RequeryList();
    SetListCaption(CountText());
    UpdateControls();
    ReportRefusedCopies();
}

void CFilterDialog1::OnRemoveSelected()
{
    const QList<int> marks = m_list->SelectedBookmarks();
    for (int bookmark : marks) {
        if (!m_listLink.GotoBookmark(bookmark))
            continue;
        const QString key = KeyText(m_listLink);
        for (qsizetype i = 0; i < m_printList.size(); ++i)
            if (m_printList[i].compare(key, Qt::CaseInsensitive) == 0) {
                m_printList.removeAt(i);
                m_modified = true;
                break;
            }
        // A key listed twice keeps its count while one entry is left.
        if (!m_printList.contains(key)) {
            m_quantities.remove(key);
            m_keyValues.remove(key);
        }
    }
    if (!marks.isEmpty())
        m_list->ClearSelection();
    RequeryList();
    SetListCaption(m_printList.isEmpty() ? QStringLiteral("0") : CountText());
    UpdateControls();
}

void CFilterDialog1::OnRemoveAll()
{
    if (ShowMessage({0, QStringLiteral("Remove all labels from print list?"), MB_YESNO | MB_ICONQUESTION}) == IDNO)
        return;
    m_listLink.CloseRecordset();
    ResetList();
    m_printList.clear();
    m_quantities.clear();
    m_keyValues.clear();
    SetListCaption(QStringLiteral("0"));
    UpdateControls();
}

// --- The print list's records -----------------------------------------------------

QString CFilterDialog1::KeyLiteral(const QString& key, int type) const
{
    const QVariant value = m_keyValues.value(key);
    if (IsDateType(type)) {
        const QString date = DateText(value);
        return date.isEmpty() ? QStringLiteral("NULL") : m_listLink.QuoteDate(date);
    }
    if (IsNumberType(type))
        return NumberLiteral(value);
    if (type == kDbBoolean)
        return value.isNull() ? QStringLiteral("NULL") : NumberLiteral(QVariant(value.toBool()));
    // Texts and every other kind of key: a text literal, which no value can leave.
    return m_listLink.QuoteText(IsTextType(type) || value.isNull() ? key : value.toString());
}

QString CFilterDialog1::ListCondition()
{
    const QString keyField = m_sourceLink.GetKeyFieldName();
    const int type = m_listLink.GetFieldType(keyField);
    QStringList values;
    for (const QString& key : m_printList)
        values << KeyLiteral(key, type);
    return QStringLiteral("%1 In (").arg(m_listLink.QuoteName(keyField)) + values.join(QLatin1Char(',')) + QLatin1Char(')');
}

void CFilterDialog1::RequeryList()
{
    m_listLink.CloseRecordset();
    if (!m_printList.isEmpty())
        m_listLink.OpenRecordset(ListCondition());
    ResetList();
}

void CFilterDialog1::ResetList()
{
    m_list->Reset();
    SizeGrid(kListGrid);
}

void CFilterDialog1::SizeGrid(int grid)
{
    const int i = grid == kListGrid ? 1 : 0;
    if (m_sized[i])
        return;
    m_sized[i] = (i ? m_list : m_source)->SizeColumns(kWidthCap);
}

void CFilterDialog1::OnTimer()
{
    m_timer.stop();
    if (m_source->Model()->rowCount() <= 0)
        return;
    SizeGrid(kSourceGrid);
    if (!m_sized[1]) {
        for (int c = 1; c < m_list->Model()->ColumnCount() && c - 1 < m_source->Model()->ColumnCount(); ++c)
            m_list->SetColumnWidth(c, m_source->ColumnWidth(c - 1));
        m_sized[1] = m_sized[0];
    }
}

// --- Copy counts ------------------------------------------------------------------

QString CFilterDialog1::ListKeyText(int row) const
{
    const CDbRecordset* rs = m_listLink.GetRecordset();
    if (!rs || m_keyPos <= 0)
        return QString();
    QVariant value;
    if (!rs->ValueAt(row + 1, m_keyPos - 1, value))
        return QString();
    const QString text = VariantToText(value, rs->FieldType(m_keyPos - 1));
    return text.isNull() ? QStringLiteral("") : text;
}

bool CFilterDialog1::TakeCopyCount(int row, const QString& text)
{
    bool fits = true;
    // An emptied count is no copies.
    const qint64 count = text.trimmed().isEmpty() ? 0 : WholeNumber(text, NumberForms::NumberSource::Session(), &fits);
    if (!fits) {
        // Too large a number, or none that is whole ("2,50", "abc").
        const int id = NumberForms::ReadCount(text).IsNumber()
            ? 64400
            : 65401;
        ShowMessage({id, FormatText(id, text.trimmed()), MB_OK | MB_ICONWARNING, id});
        return false;
    }
    const int bookmark = m_list->Model()->Bookmark(row);
    if (bookmark < 0 || !m_listLink.GotoBookmark(bookmark))
        return false;
    m_quantities.insert(KeyText(m_listLink), qint32(count));
    m_modified = true;
    UpdateControls();
    return true;
}

// --- Sorting and double clicks ----------------------------------------------------

void CFilterDialog1::OnSourceHeaderClicked(int column)
{
    if (column < 0 || column >= m_source->Model()->ColumnCount())
        return;
    m_sourceLink.SortByField(m_source->Model()->Column(column).caption);
    m_source->Refresh();
}

void CFilterDialog1::OnListHeaderClicked(int column)
{
    if (column <= 0 || column >= m_list->Model()->ColumnCount() || !m_listLink.HasRecordset())
        return;
    m_listLink.SortByField(m_list->Model()->Column(column).caption);
    ResetList();
    m_modified = true;
    UpdateControls();
}

void CFilterDialog1::OnSourceDoubleClick()
{
    if (m_listAvailable && m_source->SelectedRows().size() == 1)
        OnAddSelected();
    OnTimer();
}

void CFilterDialog1::OnListDoubleClick()
{
    if (m_listAvailable && m_list->SelectedRows().size() == 1)
        OnRemoveSelected();
}

// --- Editors ----------------------------------------------------------------------

void CFilterDialog1::RunEditor(bool search)
{
    CDatabaseLink& from = search || m_printList.isEmpty() ? m_sourceLink : m_listLink;
    if (!from.HasRecordset())
        return;
    const QString query = from.GetQueryText(true);
    int result = IDCANCEL;
    QString edited;
    if (search) {
        CFilterDialog3 dlg(this, &m_labelLink);
        dlg.Link() = from;
        dlg.Link().OpenRecordset(query);
        result = dlg.DoModal();
        if (result == IDOK)
            edited = dlg.Link().GetQueryText(true);
    } else {
        CFilterDialog2 dlg(this);
        dlg.Link() = from;
        dlg.Link().OpenRecordset(query);
        result = dlg.DoModal();
        if (result == IDOK)
            edited = dlg.Link().GetQueryText(true);
    }
    if (result != IDOK)
        return;
    m_listLink.OpenRecordset(edited);
    FillFromList(nullptr, true);
    ResetList();
    SetListCaption(CountText());
    m_modified = true;
    UpdateControls();
    ReportRefusedCopies();
}

void CFilterDialog1::OnConditionEditor() { RunEditor(false); }

void CFilterDialog1::OnSearchEditor() { RunEditor(true); }

// --- Filters ----------------------------------------------------------------------

void CFilterDialog1::OnLoadFilter()
{
    const QString name = m_combo->currentIndex() >= 0 ? m_combo->itemText(m_combo->currentIndex()) : QString();
    const tagRECORDFILTER* filter = name.isEmpty() ? nullptr : g_FilterList2.Lookup(name);
    if (filter && m_listLink.ApplyFilter(name)) {
        FillFromList(g_FilterList2.Lookup(name), false);
        ResetList();
        SetListCaption(CountText());
        m_filterName = name;
        m_modified = false;
    }
    UpdateControls();
}

void CFilterDialog1::OnSaveFilter()
{
    if (!m_listLink.HasRecordset())
        return;
    QString name = m_combo->currentText();
    const QString prefix = LabelPrefix();
    if (!name.contains(prefix))
        name = prefix + name;
    tagRECORDFILTER filter;
    filter.condition = m_listLink.GetQueryText(true);
    filter.quantities = m_quantities;
    g_FilterList.SetAt(name, filter);
    g_FilterList2.SetAt(name, filter);
    int index = m_combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        m_combo->addItem(name);
        index = m_combo->count() - 1;
    }
    m_combo->setCurrentIndex(index);
    m_filterName = name;
    m_modified = false;
    UpdateControls();
}

void CFilterDialog1::OnDeleteFilter()
{
    const int index = m_combo->currentIndex();
    if (index < 0 || m_combo->itemText(index) != m_combo->currentText())
        return;
    const QString name = m_combo->itemText(index);
    if (ShowMessage({63320, FormatText(63320, name), MB_YESNO | MB_ICONQUESTION, 63320}) != IDYES)
        return;
    m_combo->removeItem(index);
    m_combo->setCurrentIndex(-1);
    if (g_FilterList.Lookup(name)) {
        g_FilterList.RemoveKey(name);
        g_FilterList2.RemoveKey(name);
    }
    m_printList.clear();
    m_quantities.clear();
    m_keyValues.clear();
    RequeryList();
    SetListCaption(QStringLiteral("0"));
    m_filterName.clear();
    m_modified = false;
    UpdateControls();
}

void CFilterDialog1::accept()
{
    const QString text = m_combo->currentText();
    if (m_listAvailable && !m_printList.isEmpty()) {
        const QString prefix = LabelPrefix();
        QString name;
        const bool madeUp = text.isEmpty();
        if (madeUp) {
            const QString base = prefix + LoadResString(63443);
            name = base;
            for (int n = 1; g_FilterList2.Lookup(name); ++n)
                name = base + QString::number(n);
        } else {
            name = text.contains(prefix) ? text : prefix + text;
        }
        if (m_combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            m_combo->addItem(name);
        m_combo->setCurrentIndex(m_combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
        m_filterName = name;
        tagRECORDFILTER filter;
        // A list whose records could not be read keeps its condition, never an
        // empty one that would stand for every record.
        filter.condition = m_listLink.HasRecordset() ? m_listLink.GetQueryText(true) : ListCondition();
        filter.quantities = m_quantities;
        g_FilterList2.SetAt(name, filter);
        if (madeUp)
            g_FilterList.AddToDropList(name);
    } else if (m_listAvailable && !text.isEmpty()) {
        g_FilterList2.RemoveKey(text);
        m_filterName.clear();
    }
    if (m_modified && g_FilterNotSaved) {
        CFilterNotSavedDlg reminder(this);
        reminder.exec();
        if (reminder.m_dontShowAgain)
            g_FilterNotSaved = 0;
    }
    QDialog::accept();
}

// --- Dragging rows ----------------------------------------------------------------

QString CFilterDialog1::DragMimeType() { return QStringLiteral("application/x-quorvane-print-list-rows"); }

QMimeData* CFilterDialog1::DragData(int grid) const
{
    auto* data = new QMimeData;
    // The rows themselves stay in the grids; the data names this dialog and the grid.
    data->setData(DragMimeType(), QByteArray::number(quintptr(this), 16) + ':' + QByteArray::number(grid));
    return data;
}

int CFilterDialog1::DragSourceOf(const QMimeData* data) const
{
    if (!data || !data->hasFormat(DragMimeType()))
        return 0;
    const QList<QByteArray> parts = data->data(DragMimeType()).split(':');
    if (parts.size() != 2 || parts[0] != QByteArray::number(quintptr(this), 16))
        return 0;
    const int grid = parts[1].toInt();
    return grid == kSourceGrid || grid == kListGrid ? grid : 0;
}

int CFilterDialog1::DropGrid(QObject* watched) const
{
    if (watched == m_source->View()->viewport())
        return kSourceGrid;
    if (watched == m_list->View()->viewport())
        return kListGrid;
    return 0;
}

void CFilterDialog1::StartDrag(int grid)
{
    CRecordTableView* view = (grid == kSourceGrid ? m_source : m_list)->View();
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || !view->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return;
    m_dragSource = grid;
    auto* drag = new QDrag(view);
    drag->setMimeData(DragData(grid));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool CFilterDialog1::eventFilter(QObject* watched, QEvent* event)
{
    const int target = DropGrid(watched);
    if (target == 0 || !m_listAvailable)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const int from = DragSourceOf(e->mimeData());
        if (from != 0 && from != target) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const int from = DragSourceOf(e->mimeData());
        if (from == 0 || from == target) {
            e->ignore();
            return true;
        }
        m_dragSource = from;
        e->setDropAction(Qt::CopyAction);
        e->accept();
        if (from == kSourceGrid)
            OnAddSelected();
        else
            OnRemoveSelected();
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void CFilterDialog1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        CQuorvane::WinHelp(kFilterHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- Reminder ---------------------------------------------------------------------

CFilterNotSavedDlg::CFilterNotSavedDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("555"));
    setWindowTitle(tr("Filter Not Saved"));
    auto* text = new QLabel(tr("The print list was changed and not saved as a filter. It is used until the program "
                               "ends; save it with Save Filter to keep it."),
                            this);
    text->setWordWrap(true);
    m_check = new QCheckBox(tr("Do not show this message again"), this);
    m_check->setObjectName(QStringLiteral("1462"));
    auto* ok = MakeButton(tr("OK"), IDOK, this);
    ok->setDefault(true);
    auto* cancel = MakeButton(tr("Cancel"), IDCANCEL, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_check);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CFilterNotSavedDlg::done(int result)
{
    m_dontShowAgain = m_check->isChecked();
    QDialog::done(result);
}
