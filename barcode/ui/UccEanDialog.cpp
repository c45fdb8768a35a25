/*
 * Runs an editor for a list of GS1 application identifier records, and the picker that supplies
 * the number of a new one. Run copies the caller's list in and copies it back only when the dialog
 * is accepted. In the editor, m_subStrings holds the records, the list widget shows them in rows
 * with the same indexes, and m_current points at the record the fields edit. Edits go straight
 * into that record, and UpdateControls then works out what is enabled. m_loading is set while code
 * fills widgets, so that handlers testing it do not mistake this for user input.
 */
#include "barcode/ui/UccEanDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/ui/DataExchange.h"
#include "app/ui/ListCtrlEx.h"
#include "barcode/Gs1AiTable.h"
#include "model/Element.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "variables/ScriptObject.h"

namespace {
constexpr int kNumberWidth = 35;

// Pads to at least two digits: 1 becomes "01", while 310 stays "310".
QString AppIdNumber(int appId) { return QString::asprintf("%02d", appId); }

// The object name is the control's id in decimal, so findChild can look a widget up by it, for
// example "1219" for the list.
void SetObjectId(QWidget* widget, int id) { widget->setObjectName(QString::number(id)); }
}

// --- The AI picker ---

CUccAppIDDlg::CUccAppIDDlg(QWidget* parent) : QDialog(parent), m_list(new CListCtrlEx(this))
{
    setWindowTitle(tr("Application Identifiers"));
    SetObjectId(m_list, IDC_LIST);
    m_list->setHeaderHidden(true);
    m_list->InsertColumn(0, QString(), CListCtrlEx::LVCFMT_RIGHT, kNumberWidth);
    m_list->InsertColumn(1, QString(), CListCtrlEx::LVCFMT_LEFT, 390);
    m_list->setMinimumSize(460, 300);
    // Item views receive their mouse presses on the viewport, so a filter on the list itself would
    // not see them.
    m_list->viewport()->installEventFilter(this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);

    FillUccAppIdList();
    m_ok->setEnabled(false);
    connect(m_list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { TakeRow(m_list->indexOfTopLevelItem(item)); });
    // A double-click takes the row again before accepting, so the result does not depend on an
    // earlier single click having been handled.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        TakeRow(m_list->indexOfTopLevelItem(item));
        if (m_appId >= 0)
            accept();
    });
}

void CUccAppIDDlg::FillUccAppIdList()
{
    for (const tagUCCAPPID& row : g_UccAppIdTable) {
        // An AI that GS1 has withdrawn would never print.
        tagUCCSUBSTRING entry;
        // The lookup wants the identifier as text, and that text is built from a record, so a
        // temporary one carries the number and the table's default decimals.
        entry.appId = row.appId;
        entry.decimalDigit = row.defaultDecimals;
        if (!FindGs1Ai(CUccEanData::AppIdText(entry)))
            continue;
        // The count before the insertion is the new row's index. As entries can be skipped, row
        // indexes need not match table indexes.
        const int i = m_list->GetItemCount();
        m_list->AddItem(i, 0, AppIdNumber(row.appId));
        m_list->AddItem(i, 1, QString::fromLatin1(row.title));
        m_list->topLevelItem(i)->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Reads the chosen number back from the cell text, not from the row index, because
// FillUccAppIdList may leave table entries out. "01" is read as 1. A negative row, which
// indexOfTopLevelItem gives for an item it does not find, only disables OK.
void CUccAppIDDlg::TakeRow(int row)
{
    if (row < 0) {
        m_ok->setEnabled(false);
        return;
    }
    // The number as the row shows it.
    m_appId = m_list->GetItemText(row, 0).toInt();
    m_ok->setEnabled(true);
}

bool CUccAppIDDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A click beside the rows selects none.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // position() is relative to the watched viewport, which is the coordinate system itemAt
        // expects.
        if (!m_list->itemAt(mouse->position().toPoint())) {
            m_list->clearSelection();
            m_ok->setEnabled(false);
        }
    }
    // The press is passed on, so the list still does its own handling of it.
    return QDialog::eventFilter(watched, event);
}

// --- The AI list editor ---

CUccEanDialog::CUccEanDialog(QWidget* parent, int mode)
    : QDialog(parent),
      m_list(new CListCtrlEx(this)),
      m_add(new QPushButton(tr("&Add..."), this)),
      m_remove(new QPushButton(tr("&Remove"), this)),
      m_up(new QPushButton(tr("Move &up"), this)),
      m_down(new QPushButton(tr("Move &down"), this)),
      m_source(new QComboBox(this)),
      m_element(new QComboBox(this)),
      m_prompt(new QLineEdit(this)),
      m_elementCaption(new QLabel(tr("&Element:"), this)),
      m_promptCaption(new QLabel(tr("Prompt:"), this)),
      m_value(new QLineEdit(this)),
      m_decimalCaption(new QLabel(tr("&Decimals:"), this)),
      m_decimal(new QLineEdit(this)),
      m_spin(new QSpinBox(this)),
      m_format(new QLabel(this)),
      m_prefix(new QLineEdit(this)),
      m_suffix(new QLineEdit(this)),
      m_check(new QCheckBox(tr("Append a &check digit"), this)),
      m_mode(mode)
{
    setWindowTitle(tr("GS1 Data"));
    SetObjectId(m_list, IDC_LIST);
    SetObjectId(m_add, IDC_ADD);
    SetObjectId(m_remove, IDC_REMOVE);
    SetObjectId(m_up, IDC_UP);
    SetObjectId(m_down, IDC_DOWN);
    SetObjectId(m_source, IDC_SOURCE);
    SetObjectId(m_element, IDC_ELEMENT);
    SetObjectId(m_prompt, IDC_PROMPT);
    SetObjectId(m_elementCaption, IDC_ELEMENT_CAPTION);
    SetObjectId(m_promptCaption, IDC_PROMPT_CAPTION);
    SetObjectId(m_value, IDC_VALUE);
    SetObjectId(m_decimalCaption, IDC_DECIMAL_CAPTION);
    SetObjectId(m_decimal, IDC_DECIMAL);
    SetObjectId(m_spin, IDC_DECIMAL_SPIN);
    SetObjectId(m_format, IDC_FORMAT);
    SetObjectId(m_prefix, IDC_PREFIX);
    SetObjectId(m_suffix, IDC_SUFFIX);
    SetObjectId(m_check, IDC_CHECK);
    // The prompt belongs to the element and is only shown here; TakeElement copies it into the
    // record.
    m_prompt->setReadOnly(true);
    m_elementCaption->setBuddy(m_element);
    m_decimalCaption->setBuddy(m_decimal);
    m_list->setHeaderHidden(true);
    m_list->setMinimumSize(300, 200);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CUccEanDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CUccEanDialog::reject);

    auto* listButtons = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_remove, m_up, m_down}) {
        // Push buttons in a QDialog are auto-default, so without this Enter in a field could press
        // one of these instead of OK.
        b->setAutoDefault(false);
        listButtons->addWidget(b);
    }
    listButtons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(listButtons);

    auto* grid = new QGridLayout;
    auto* sourceCaption = new QLabel(tr("&Source:"), this);
    sourceCaption->setBuddy(m_source);
    grid->addWidget(sourceCaption, 0, 0);
    grid->addWidget(m_source, 0, 1);
    grid->addWidget(m_elementCaption, 1, 0);
    grid->addWidget(m_element, 1, 1);
    grid->addWidget(m_promptCaption, 2, 0);
    grid->addWidget(m_prompt, 2, 1);
    auto* prefixCaption = new QLabel(tr("&Prefix:"), this);
    prefixCaption->setBuddy(m_prefix);
    grid->addWidget(prefixCaption, 3, 0);
    grid->addWidget(m_prefix, 3, 1);
    auto* valueCaption = new QLabel(tr("&Value:"), this);
    valueCaption->setBuddy(m_value);
    grid->addWidget(valueCaption, 4, 0);
    grid->addWidget(m_value, 4, 1);
    grid->addWidget(m_format, 5, 1);
    auto* suffixCaption = new QLabel(tr("Su&ffix:"), this);
    suffixCaption->setBuddy(m_suffix);
    grid->addWidget(suffixCaption, 6, 0);
    grid->addWidget(m_suffix, 6, 1);
    auto* decimals = new QHBoxLayout;
    decimals->addWidget(m_decimal);
    decimals->addWidget(m_spin);
    decimals->addStretch();
    grid->addWidget(m_decimalCaption, 7, 0);
    grid->addLayout(decimals, 7, 1);
    grid->addWidget(m_check, 8, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    connect(m_add, &QPushButton::clicked, this, &CUccEanDialog::Add);
    connect(m_remove, &QPushButton::clicked, this, &CUccEanDialog::Remove);
    connect(m_up, &QPushButton::clicked, this, &CUccEanDialog::MoveUp);
    connect(m_down, &QPushButton::clicked, this, &CUccEanDialog::MoveDown);
    // This signal also fires when code adds, removes or selects rows. Without the m_loading test,
    // SelectRow would be entered again from its own call to SelectItem.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_loading)
            SelectRow(m_list->GetSelectedItem());
    });
    // activated is sent only for a choice by the user, not for setCurrentIndex, so the two combo
    // handlers need no m_loading test. The same holds for textEdited and setText on the line edits
    // below.
    connect(m_source, &QComboBox::activated, this, &CUccEanDialog::OnSourceChosen);
    connect(m_element, &QComboBox::activated, this, &CUccEanDialog::OnElementChosen);
    connect(m_value, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_current) {
            m_current->value = text;
            m_current->currentValue = text;
        }
        UpdateControls();
    });
    connect(m_prefix, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_current)
            m_current->prefix = text;
        UpdateControls();
    });
    connect(m_suffix, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_current)
            m_current->suffix = text;
        UpdateControls();
    });
    connect(m_decimal, &QLineEdit::textEdited, this, &CUccEanDialog::OnDecimalEdited);
    // valueChanged also fires when code calls setValue, hence the guard. Setting the text does not
    // send textEdited, so OnDecimalEdited is called by hand to store the digit.
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_loading)
            return;
        m_decimal->setText(QString::number(value));
        OnDecimalEdited(m_decimal->text());
    });
    // toggled also fires for setChecked, so without the guard loading a record would write back
    // into it.
    connect(m_check, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        if (m_current)
            m_current->checkDigit = on ? 1 : 0;
        UpdateControls();
    });
}

// Filling waits until here because SetList runs after the constructor. Opening the dialog with
// show() or open() would skip OnInit and leave the lists empty.
int CUccEanDialog::exec()
{
    OnInit();
    return QDialog::exec();
}

void CUccEanDialog::OnInit()
{
    m_loading = true;
    m_list->Reset();
    m_list->InsertColumn(0, QString(), CListCtrlEx::LVCFMT_RIGHT, kNumberWidth);
    m_list->InsertColumn(1, QString(), CListCtrlEx::LVCFMT_LEFT, 227);
    m_source->clear();
    // The order matters: LoadControls and OnSourceChosen select the fixed source as index 0 and
    // the element source as index 1.
    m_source->addItem(LoadResString(63084), int(kSourceFixed));
    m_source->addItem(LoadResString(63126), int(kSourceElement));
    m_element->clear();
    g_ElementList.FillCombo(m_element, QString());
    // A combo box selects its first entry when it is filled; no element may appear chosen until a
    // record names one.
    m_element->setCurrentIndex(-1);
    m_spin->setRange(0, 6);
    for (int i = 0; i < m_subStrings.GetSize(); ++i)
        AddRow(*m_subStrings.GetAt(i));
    m_loading = false;
    m_open = true;
    // With a fixed identifier Add does nothing, so an empty list gets its one record here.
    // Otherwise the first row is selected, or none if the list is empty.
    if (m_mode != -1 && m_subStrings.IsEmpty())
        AppendAppId(m_mode);
    else
        SelectRow(m_subStrings.IsEmpty() ? -1 : 0);
}

// Writes both columns of an existing row, so AddRow and Swap share it. An identifier that is not
// in the table keeps its number and gets an empty title.
void CUccEanDialog::SetRowTexts(int row, const tagUCCSUBSTRING& item)
{
    const tagUCCAPPID* appId = FindUccAppId(item.appId);
    QTreeWidgetItem* line = m_list->topLevelItem(row);
    line->setText(0, AppIdNumber(item.appId));
    line->setText(1, appId ? QString::fromLatin1(appId->shortTitle) : QString());
    line->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
}

void CUccEanDialog::AddRow(const tagUCCSUBSTRING& item)
{
    const int row = m_list->GetItemCount();
    m_list->AddItem(row, 0, AppIdNumber(item.appId));
    SetRowTexts(row, item);
}

// The new record starts as a fixed value filled with the table's example and default decimals, so
// the user has a pattern to overwrite. Nothing here deletes the record after Add; the array holds
// the pointer.
void CUccEanDialog::AppendAppId(int appId)
{
    auto* item = new tagUCCSUBSTRING;
    item->appId = appId;
    item->sourceKind = kSourceFixed;
    if (const tagUCCAPPID* row = FindUccAppId(appId)) {
        item->value = QString::fromLatin1(row->example);
        item->decimalDigit = row->defaultDecimals;
    }
    item->currentValue = item->value;
    item->checkDigit = 0;
    // Add and AddRow both append, so the record's index is also its row. The two must stay in
    // step, since SelectRow uses one number for both.
    const int index = m_subStrings.Add(item);
    m_loading = true;
    AddRow(*item);
    m_loading = false;
    SelectRow(index);
}

// The one place that changes the current record: it sets m_current, then the list selection, then
// the fields. An index out of range, such as -1, means no record; LoadControls then returns at
// once and UpdateControls empties the fields.
void CUccEanDialog::SelectRow(int row)
{
    m_current = row >= 0 && row < m_subStrings.GetSize() ? m_subStrings.GetAt(row) : nullptr;
    m_loading = true;
    if (m_current)
        m_list->SelectItem(row);
    else
        m_list->clearSelection();
    m_loading = false;
    LoadControls();
    UpdateControls();
}

void CUccEanDialog::LoadControls()
{
    if (!m_current)
        return;
    m_loading = true;
    const tagUCCSUBSTRING& s = *m_current;
    if (s.sourceKind == kSourceElement) {
        m_source->setCurrentIndex(1);
        // MatchFixedString ignores case. If the element no longer exists findText gives -1 and the
        // combo shows nothing, while the record keeps the name.
        m_element->setCurrentIndex(m_element->findText(s.elementName, Qt::MatchFixedString));
        m_prompt->setText(s.elementPrompt);
        m_prefix->setText(s.prefix);
        m_suffix->setText(s.suffix);
    } else {
        m_source->setCurrentIndex(0);
        m_element->setCurrentIndex(-1);
        m_prompt->clear();
        m_prefix->clear();
        m_suffix->clear();
    }
    m_value->setText(s.value);
    m_decimal->setText(QString::number(s.decimalDigit));
    // The spin box limits the value to its range of 0 to 6. As m_loading is set, a limited value
    // is not written back to the record.
    m_spin->setValue(s.decimalDigit);
    m_check->setChecked(s.checkDigit != 0);
    const tagUCCAPPID* row = FindUccAppId(s.appId);
    m_format->setText(row ? QString::fromLatin1(row->format) : QString());
    m_loading = false;
}

// Derives the enabled states afresh from m_current, m_mode and the record count, so it can be
// called after any change. It writes nothing to the records.
void CUccEanDialog::UpdateControls()
{
    const tagUCCAPPID* row = m_current ? FindUccAppId(m_current->appId) : nullptr;
    const bool current = m_current != nullptr;
    const bool element = current && m_current->sourceKind == kSourceElement;
    const bool decimals = row && row->decimalPoint;
    const int count = m_subStrings.GetSize();
    const int index = current ? m_subStrings.IndexOf(m_current) : -1;
    const bool free = m_mode == -1;

    m_source->setEnabled(current);
    m_value->setEnabled(current);
    m_remove->setEnabled(current && free);
    m_add->setEnabled(free);
    for (QWidget* w : std::initializer_list<QWidget*>{m_element, m_elementCaption, m_promptCaption, m_prompt, m_prefix,
                                                      m_suffix})
        w->setEnabled(element);
    for (QWidget* w : std::initializer_list<QWidget*>{m_decimalCaption, m_decimal, m_spin})
        w->setEnabled(decimals);
    m_check->setEnabled(row && row->checkDigit);
    // With three records, index 0 can only move down, index 2 only up, and index 1 both ways. With
    // no current record index is -1 and both buttons are off.
    m_up->setEnabled(count >= 2 && index > 0);
    m_down->setEnabled(count >= 2 && index >= 0 && index < count - 1);
    m_ok->setEnabled(count > 0);
    if (!current) {
        // Unchecking the box would otherwise send toggled, whose handler calls this method again.
        m_loading = true;
        m_source->setCurrentIndex(-1);
        m_element->setCurrentIndex(-1);
        for (QLineEdit* e : {m_prompt, m_value, m_decimal, m_prefix, m_suffix})
            e->clear();
        m_format->clear();
        m_check->setChecked(false);
        m_check->setEnabled(false);
        m_loading = false;
    }
}

void CUccEanDialog::Add()
{
    if (m_mode != -1)
        return;
    CUccAppIDDlg picker(this);
    if (picker.exec() != QDialog::Accepted || picker.GetAppId() < 0)
        return;
    AppendAppId(picker.GetAppId());
}

void CUccEanDialog::Remove()
{
    if (m_mode != -1 || !m_current)
        return;
    const int row = m_subStrings.IndexOf(m_current);
    // The pointer is dropped before the row and record go, so nothing called meanwhile can reach
    // the removed record.
    m_current = nullptr;
    m_loading = true;
    // takeTopLevelItem hands the item over to the caller, which must delete it.
    delete m_list->takeTopLevelItem(row);
    m_loading = false;
    m_subStrings.RemoveAt(row);
    // Selects the record that moved into the gap, or the new last one: removing row 2 of three
    // gives min(2, 1) = 1. Removing the only row gives min(0, -1) = -1, so nothing is selected.
    SelectRow(std::min(row, m_subStrings.GetSize() - 1));
}

// The list rows stay where they are and only their texts are rewritten from the swapped records. b
// is the place the moved record goes to, so selecting it keeps that record current.
void CUccEanDialog::Swap(int a, int b)
{
    m_subStrings.Swap(a, b);
    m_loading = true;
    SetRowTexts(a, *m_subStrings.GetAt(a));
    SetRowTexts(b, *m_subStrings.GetAt(b));
    m_loading = false;
    SelectRow(b);
}

void CUccEanDialog::MoveUp()
{
    const int row = m_current ? m_subStrings.IndexOf(m_current) : -1;
    if (row > 0)
        Swap(row, row - 1);
}

void CUccEanDialog::MoveDown()
{
    const int row = m_current ? m_subStrings.IndexOf(m_current) : -1;
    if (row >= 0 && row < m_subStrings.GetSize() - 1)
        Swap(row, row + 1);
}

void CUccEanDialog::OnSourceChosen(int index)
{
    if (!m_current)
        return;
    if (m_source->itemData(index).toInt() == kSourceElement) {
        // Tested before the record is changed, so a refusal leaves it as it was. Resetting the
        // combo does not send activated and so does not come back here.
        if (!g_ElementList.HasDataSources()) {
            AppMessageBox(63082, MB_OK | MB_ICONINFORMATION);
            m_source->setCurrentIndex(0);
            UpdateControls();
            return;
        }
        m_current->sourceKind = kSourceElement;
        // Switching back to the element source picks the element used before, if it is still in
        // the combo. Otherwise the first entry is taken, or -1 when there are none.
        int entry = m_element->findText(m_current->elementName, Qt::MatchFixedString);
        if (entry < 0)
            entry = m_element->count() > 0 ? 0 : -1;
        m_element->setCurrentIndex(entry);
        TakeElement();
    } else {
        // The element's name stays in the record; the prefix and suffix go.
        m_current->sourceKind = kSourceFixed;
        m_current->prefix.clear();
        m_current->suffix.clear();
        m_element->setCurrentIndex(-1);
        m_prompt->clear();
        m_prefix->clear();
        m_suffix->clear();
    }
    UpdateControls();
}

void CUccEanDialog::OnElementChosen(int)
{
    if (m_current && m_current->sourceKind == kSourceElement)
        TakeElement();
    UpdateControls();
}

// Copies the name, prompt and design value of the element into the record and shows them. Callers
// must make sure m_current is set. If the name finds no element, record and fields stay unchanged.
void CUccEanDialog::TakeElement()
{
    const CElement* element = g_ElementList.FindByName(m_element->currentText());
    if (!element)
        return;
    m_current->elementName = element->GetName();
    m_current->elementPrompt = element->GetPrompt();
    m_current->value = element->GetDesignValue();
    m_current->currentValue = m_current->value;
    m_prompt->setText(m_current->elementPrompt);
    m_value->setText(m_current->value);
}

// Serves both the typed digit and the spin box. Empty text is ignored, so the last good digit
// stays in the record while the user retypes; input that GetInt does not accept leaves it alone
// too.
void CUccEanDialog::OnDecimalEdited(const QString& text)
{
    if (!m_open || !m_current || text.isEmpty())
        return;
    int digit = m_current->decimalDigit;
    if (DataExchange::GetInt(m_decimal, digit, 0, 6)) {
        m_current->decimalDigit = digit;
        m_loading = true;
        // Brings the spin box into line with typed text; the flag keeps valueChanged from calling
        // back into this method.
        m_spin->setValue(digit);
        m_loading = false;
    }
    UpdateControls();
}

void CUccEanDialog::accept()
{
    // Enter or a direct call can arrive here without the OK button, so its condition is tested
    // again.
    if (m_subStrings.IsEmpty())
        return;
    // The script is what prints: a list that does not compile would print
    // nothing in its place.
    CScriptObject check;
    if (!check.Compile(CUccEanData::BuildScriptSource(m_subStrings))) {
        ShowMessage({64225, FormatResString(64225, {check.GetErrorText().trimmed()}), MB_OK | MB_ICONERROR, -1});
        return;
    }
    // What is typed here is held to the check that every print holds the
    // whole list to; the values of elements are known only then.
    Gs1Fault fault;
    if (const tagUCCSUBSTRING* item = CUccEanData::FirstFault(m_subStrings, true, &fault)) {
        ShowMessage({65427, FormatResString(65427, {Gs1FaultText(fault)}), MB_OK | MB_ICONERROR, 65427});
        // FirstFault returns a pointer into m_subStrings, so IndexOf gives its row. The faulty
        // record becomes current with the cursor in its value, and the dialog stays open.
        SelectRow(m_subStrings.IndexOf(item));
        m_value->setFocus();
        return;
    }
    QDialog::accept();
}

void CUccEanDialog::reject()
{
    // Cleared first, because m_current points at one of the records about to be removed.
    m_current = nullptr;
    m_subStrings.RemoveAll();
    QDialog::reject();
}

// The dialog works on a copy, so after Cancel the caller's list is untouched and the result is
// false.
bool CUccEanDialog::Run(QWidget* parent, CUccSubStringArray& list, int mode)
{
    CUccEanDialog dialog(parent, mode);
    dialog.SetList(list);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    list.Assign(dialog.GetList());
    return true;
}

// Registers Run with CUccEanData, so it must be called before a variable opens its editor through
// that hook.
void InstallBarcodeDialogs() { CUccEanData::SetDialog(&CUccEanDialog::Run); }
