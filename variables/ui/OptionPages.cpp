/*
 * Lets the user fill a COptionList, either with typed options or with fields of a database table,
 * on pages that a sheet shows. The first page picks the path: typed lists go on to the key list,
 * the question of separate values and, if wanted, a key and value list; a database source jumps
 * straight to the last page. The pages share nothing but the COptionList they all refer to, and
 * its m_link. A page reads it when made or activated, and OnKillActive writes the widgets back and
 * can refuse to leave by returning false. The list pages keep adds, deletes, sorts and moves in
 * the list widget until then.
 */
#include "variables/ui/OptionPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui/ListCtrlEx.h"
#include "database/DatabaseLink.h"
#include "database/ui/ListFill.h"
#include "design/FormControls.h"
#include "model/Helpers.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"
#include "variables/OptionList.h"

namespace {
// The move buttons' arrows, drawn here: to the top and the bottom have a bar.
QIcon ArrowIcon(bool up, bool bar)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40));
    // The y axis runs downwards, so the upward arrow has its tip at y 4 and its base at y 12, and
    // the downward one the reverse. A bar covers y 1 to 3 above the upper tip or y 13 to 15 below
    // the lower one, so it never touches the triangle.
    const QPolygonF triangle = up ? QPolygonF({QPointF(8, 4), QPointF(14, 12), QPointF(2, 12)})
                                  : QPolygonF({QPointF(8, 12), QPointF(14, 4), QPointF(2, 4)});
    painter.drawPolygon(triangle);
    if (bar)
        painter.drawRect(up ? QRectF(2, 1, 12, 2) : QRectF(2, 13, 12, 2));
    return QIcon(pixmap);
}

QPushButton* OptionMoveButton(QWidget* parent, int id, bool up, bool bar, const QString& tip)
{
    auto* button = Numbered(new QPushButton(parent), id);
    button->setIcon(ArrowIcon(up, bar));
    button->setToolTip(tip);
    return button;
}
}

// The position in this vector is the page's index, which COptionPage1::NextPage returns as a bare
// number, so a page added or moved here needs that method changed too. The cast is unchecked: the
// caller must pass a COptionList.
std::vector<CVariablePage*> MakeOptionListPages(CVariable& variable)
{
    auto& list = static_cast<COptionList&>(variable);
    return {new COptionPage1(list), new COptionPage2(list), new COptionPage3(list), new COptionPage4(list),
            new COptionPage5(list)};
}

// ---------------------------------------------------------------- page 1

COptionPage1::COptionPage1(COptionList& variable) : CVariablePage(tr("Options")), m_variable(variable)
{
    m_typed = Numbered(new QRadioButton(tr("The options are a &typed list"), this), 1290);
    m_database = Numbered(new QRadioButton(tr("The options come from a &database table"), this), 1293);
    m_typed->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_typed);
    layout->addWidget(m_database);
    layout->addStretch();
}

void COptionPage1::OnSetActive()
{
    if (Sheet())
        Sheet()->SetWizardButtons(CVariableSheet::kNext);
}

// A typed list needs nothing checked here. For a database the data source wizard runs while the
// page is being left, and the page stays unless the wizard succeeds and the link is connected.
bool COptionPage1::OnKillActive()
{
    if (m_typed->isChecked())
        return true;
    // The wizard works on a copy of the field name, so a cancelled run leaves m_keyField as it
    // was.
    QString field = m_variable.m_keyField;
    if (!RunDataSourceWizard(this, m_variable.m_link, true, field) || !m_variable.m_link.IsConnected())
        return false;
    m_variable.m_keyField = field;
    return true;
}

// Indexes count from 0 in the order of MakeOptionListPages: 1 is the typed list of options, 4 the
// database page, which skips the three pages in between.
int COptionPage1::NextPage() { return m_typed->isChecked() ? 1 : 4; }

// ---------------------------------------------------------------- pages 2 and 4

COptionListPage::COptionListPage(COptionList& variable, bool withValues)
    : CVariablePage(withValues ? tr("Options and Values") : tr("Options")), m_variable(variable), m_withValues(withValues)
{
    m_list = Numbered(new CListCtrlEx(this), 1286);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    if (withValues)
        m_list->InsertTwoColumns(m_list, 63095, 63096);
    else
        m_list->InsertFullWidthColumn(m_list);
    // The second edit exists only with values. The code below tests m_value, or m_withValues,
    // before it touches the value edit or the second column.
    m_entry = Numbered(new QLineEdit(this), 1111);
    if (withValues)
        m_value = Numbered(new QLineEdit(this), 1121);
    m_add = Numbered(new QPushButton(tr("&Add"), this), 1243);
    m_replace = Numbered(new QPushButton(tr("&Replace"), this), 1283);
    m_delete = Numbered(new QPushButton(tr("&Delete"), this), 1284);
    m_sort = Numbered(new QPushButton(tr("&Sort"), this), 1285);
    m_top = OptionMoveButton(this, 1167, true, true, tr("To the top"));
    m_up = OptionMoveButton(this, 1168, true, false, tr("Up"));
    m_down = OptionMoveButton(this, 1170, false, false, tr("Down"));
    m_bottom = OptionMoveButton(this, 1172, false, true, tr("To the bottom"));
    m_prompt = Numbered(new QLineEdit(this), 1072);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_list, 0, 0, 6, 2);
    auto* moves = new QVBoxLayout;
    for (QPushButton* b : {m_top, m_up, m_down, m_bottom})
        moves->addWidget(b);
    moves->addStretch();
    grid->addLayout(moves, 0, 2, 6, 1);
    int row = 6;
    grid->addWidget(new QLabel(withValues ? tr("&Key:") : tr("&Option:"), this), row, 0);
    grid->addWidget(m_entry, row++, 1);
    if (m_value) {
        grid->addWidget(new QLabel(tr("&Value:"), this), row, 0);
        grid->addWidget(m_value, row++, 1);
    }
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_add, m_replace, m_delete, m_sort})
        buttons->addWidget(b);
    grid->addLayout(buttons, row++, 0, 1, 3);
    grid->addWidget(new QLabel(tr("&Prompt:"), this), row, 0);
    grid->addWidget(m_prompt, row, 1, 1, 2);

    // Nothing is typed or selected yet, so these three start disabled. The text and selection
    // handlers enable them later.
    m_add->setEnabled(false);
    m_replace->setEnabled(false);
    m_delete->setEnabled(false);
    // The casts give the braced list one element type, which the loop needs to deduce it. The
    // value edit can be null here and is then skipped.
    for (QObject* o : {static_cast<QObject*>(m_entry), static_cast<QObject*>(m_value), static_cast<QObject*>(m_prompt)})
        if (o)
            o->installEventFilter(this);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &COptionListPage::OnListClick);
    connect(m_entry, &QLineEdit::textChanged, this, &COptionListPage::OnEntryChanged);
    if (m_value)
        connect(m_value, &QLineEdit::textChanged, this, &COptionListPage::OnValueChanged);
    connect(m_add, &QPushButton::clicked, this, &COptionListPage::OnAdd);
    connect(m_replace, &QPushButton::clicked, this, &COptionListPage::OnReplace);
    connect(m_delete, &QPushButton::clicked, this, &COptionListPage::OnDelete);
    connect(m_sort, &QPushButton::clicked, this, &COptionListPage::OnSort);
    // The argument is a code and not a distance: -2 is the top, -1 one up, 1 one down, 2 the
    // bottom. OnMove turns it into a row.
    connect(m_top, &QPushButton::clicked, this, [this] { OnMove(-2); });
    connect(m_up, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMove(1); });
    connect(m_bottom, &QPushButton::clicked, this, [this] { OnMove(2); });
}

bool COptionListPage::eventFilter(QObject* watched, QEvent* event)
{
    // Delete belongs to the row picked in the list, so moving into one of the edits turns it off.
    // The prompt is no part of a row, so Add and Replace go off there as well.
    if (event->type() == QEvent::FocusIn) {
        m_delete->setEnabled(false);
        if (watched == m_prompt) {
            m_add->setEnabled(false);
            m_replace->setEnabled(false);
        }
    } else if (watched == m_entry && !m_withValues && event->type() == QEvent::KeyPress) {
        // Enter in the option's edit adds it and does not end the sheet.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_add->isEnabled())
                OnAdd();
            // The key is swallowed even while Add is disabled; otherwise Enter on a duplicate or
            // empty option would reach the sheet.
            return true;
        }
    }
    return CVariablePage::eventFilter(watched, event);
}

// Writes one row, appending it when the row equals the item count and overwriting it otherwise.
// Callers that fill the list must therefore go upwards from 0 without gaps. The value is ignored
// on a page without a value column.
void COptionListPage::SetRow(int row, const QString& key, const QString& value)
{
    if (row >= m_list->GetItemCount())
        m_list->AddItem(row, 0, key);
    else
        m_list->topLevelItem(row)->setText(0, key);
    if (m_withValues)
        m_list->AddItem(row, 1, value);
}

// Sorting needs at least two rows. Call this after each change in the number of rows; replacing
// and moving keep the number and can do without.
void COptionListPage::UpdateSort() { m_sort->setEnabled(m_list->GetItemCount() > 1); }

// Rebuilds the list from the variable on each activation, so the page with values shows the keys
// stored by the page before it. A key without a value at its index gets itself as its value: with
// 3 keys and 2 values, the third row shows its key twice.
void COptionListPage::OnSetActive()
{
    if (Sheet())
        Sheet()->SetWizardButtons(m_withValues ? CVariableSheet::kBack | CVariableSheet::kFinish : CVariableSheet::kNext);
    m_list->clear();
    for (int i = 0; i < m_variable.m_keys.size(); ++i)
        SetRow(i, m_variable.m_keys[i], i < m_variable.m_values.size() ? m_variable.m_values[i] : m_variable.m_keys[i]);
    m_prompt->setText(m_variable.GetPrompt());
    UpdateSort();
}

void COptionListPage::OnListClick()
{
    const int row = m_list->GetSelectedItem();
    if (row >= 0) {
        // Setting the text runs OnEntryChanged, which finds the key in the list and so turns Add
        // and Replace off. The value edit then runs OnValueChanged, which compares equal with the
        // same row.
        m_entry->setText(m_list->GetItemText(row, 0));
        if (m_value)
            m_value->setText(m_list->GetItemText(row, 1));
        m_delete->setEnabled(true);
    } else {
        m_replace->setEnabled(false);
        m_delete->setEnabled(false);
    }
    // Set outright, because textChanged does not fire when the edit already holds the same text,
    // and after a deselection the edits are not touched at all.
    m_add->setEnabled(false);
}

// Keeps keys unique by enabling the buttons only for text that FindItem does not find. Replace
// also needs a selected row to write to. The handler runs for typed text and for text set by code
// alike.
void COptionListPage::OnEntryChanged()
{
    const QString text = m_entry->text();
    if (text.isEmpty()) {
        m_add->setEnabled(false);
        m_replace->setEnabled(false);
        return;
    }
    const bool unique = m_list->FindItem(text) < 0;
    m_add->setEnabled(unique);
    m_replace->setEnabled(unique && m_list->GetSelectedItem() >= 0);
}

// Changing just the value leaves the key in the list, where OnEntryChanged would count it as a
// duplicate. Replace is therefore decided here by comparing with the selected row's own value.
void COptionListPage::OnValueChanged()
{
    const int row = m_list->GetSelectedItem();
    if (row >= 0)
        m_replace->setEnabled(m_list->GetItemText(row, 1) != m_value->text());
}

// Appends at the end of the list. The buttons keep duplicates out, not this method, which checks
// for empty text alone; a new caller must look at m_add first, as the Enter handling does.
void COptionListPage::OnAdd()
{
    if (m_entry->text().isEmpty())
        return;
    const int row = m_list->GetItemCount();
    SetRow(row, m_entry->text(), m_value ? m_value->text() : m_entry->text());
    m_list->scrollToItem(m_list->topLevelItem(row));
    // The text stays but is selected, so typing the next option overwrites it. Add goes off
    // because that text is now in the list.
    m_entry->selectAll();
    m_entry->setFocus();
    m_add->setEnabled(false);
    UpdateSort();
}

void COptionListPage::OnReplace()
{
    const int row = m_list->GetSelectedItem();
    if (row < 0)
        return;
    SetRow(row, m_entry->text(), m_value ? m_value->text() : m_entry->text());
    m_replace->setEnabled(false);
    m_add->setEnabled(false);
}

void COptionListPage::OnDelete()
{
    const int row = m_list->GetSelectedItem();
    if (row < 0)
        return;
    // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
    delete m_list->takeTopLevelItem(row);
    m_list->DeselectAll();
    m_delete->setEnabled(false);
    // Clearing the entry also runs OnEntryChanged, which turns Add and Replace off for the empty
    // text.
    m_entry->clear();
    if (m_value)
        m_value->clear();
    UpdateSort();
}

// Sorts copies of the columns and writes them back over the existing rows. Each swap is made in
// both lists, so a value stays with its key.
void COptionListPage::OnSort()
{
    CWaitCursor wait;
    const int count = m_list->GetItemCount();
    QStringList keys;
    QStringList values;
    for (int i = 0; i < count; ++i) {
        keys << m_list->GetItemText(i, 0);
        values << (m_withValues ? m_list->GetItemText(i, 1) : keys.back());
    }
    // Neighbours change places until a pass changes none; case counts.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < count; ++i) {
            // Upper case sorts before lower case, as the comparison goes by character code. From
            // b, a, C the first pass gives a, C, b, the second C, a, b, and the third changes
            // nothing and ends the loop. The strict comparison leaves equal keys alone; swapping
            // them would never end.
            if (QString::compare(keys[i], keys[i + 1], Qt::CaseSensitive) > 0) {
                keys.swapItemsAt(i, i + 1);
                values.swapItemsAt(i, i + 1);
                swapped = true;
            }
        }
    }
    for (int i = 0; i < count; ++i)
        SetRow(i, keys[i], values[i]);
}

void COptionListPage::OnMove(int how)
{
    const int row = m_list->GetSelectedItem();
    const int last = m_list->GetItemCount() - 1;
    // Covers no selection, and with it the empty list, as well as moves beyond either end.
    if (row < 0 || (how < 0 && row == 0) || (how > 0 && row == last))
        return;
    // The target is an index in the list after the item is taken out. With rows A, B, C, D, moving
    // B down takes it from 1 and inserts it at 2, giving A, C, B, D. For the bottom the target is
    // 3, the count that remains, so the item is appended.
    const int target = how == -2 ? 0 : how == -1 ? row - 1 : how == 1 ? row + 1 : last;
    QTreeWidgetItem* item = m_list->takeTopLevelItem(row);
    m_list->insertTopLevelItem(target, item);
    // Taking the item out drops its selection. Selecting it again lets the user press the same
    // button repeatedly.
    m_list->SelectItem(target);
}

// An empty list is refused with a message and nothing is stored. Otherwise keys and values are
// written with equal length, index by index; without a value column each value is a copy of its
// key.
bool COptionListPage::OnKillActive()
{
    const int count = m_list->GetItemCount();
    if (count == 0) {
        AppMessageBox(63094, MB_OK);
        return false;
    }
    QStringList keys;
    QStringList values;
    for (int i = 0; i < count; ++i) {
        keys << m_list->GetItemText(i, 0);
        values << (m_withValues ? m_list->GetItemText(i, 1) : keys.back());
    }
    m_variable.m_keys = keys;
    m_variable.m_values = values;
    m_variable.SetPrompt(m_prompt->text());
    return true;
}

// ---------------------------------------------------------------- page 3

COptionPage3::COptionPage3(COptionList& variable) : CVariablePage(tr("Values")), m_variable(variable)
{
    m_same = Numbered(new QRadioButton(tr("Each option is its own &value"), this), 1287);
    m_separate = Numbered(new QRadioButton(tr("Each option gets a value of its &own"), this), 1288);
    m_same->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_same);
    layout->addWidget(m_separate);
    layout->addStretch();
    // The choice goes into the variable at the click, and the wizard buttons must follow at once,
    // since it decides whether another page comes.
    connect(m_same, &QRadioButton::clicked, this, [this] {
        m_variable.m_separateValues = 0;
        SetButtons();
    });
    connect(m_separate, &QRadioButton::clicked, this, [this] {
        m_variable.m_separateValues = 1;
        SetButtons();
    });
}

// Separate values still have to be typed on the following page, so Next is offered for them;
// without them the list is complete and Finish takes its place.
void COptionPage3::SetButtons()
{
    if (Sheet())
        Sheet()->SetWizardButtons(CVariableSheet::kBack | (m_separate->isChecked() ? CVariableSheet::kNext : CVariableSheet::kFinish));
}

void COptionPage3::OnSetActive() { SetButtons(); }

// ---------------------------------------------------------------- page 5

COptionPage5::COptionPage5(COptionList& variable) : CVariablePage(tr("Database")), m_variable(variable)
{
    m_path = Numbered(new QLabel(this), 1086);
    m_kind = Numbered(new QLabel(this), 1380);
    m_table = Numbered(new QLabel(this), 1381);
    m_choose = Numbered(new QPushButton(tr("&Other Data Source..."), this), 1241);
    m_order = Numbered(new QComboBox(this), 1235);
    m_keyField = Numbered(new QComboBox(this), 1099);
    m_separate = Numbered(new QCheckBox(tr("The options have a &value field of their own"), this), 1288);
    m_valueField = Numbered(new QComboBox(this), 1071);
    m_prompt = Numbered(new QLineEdit(this), 1072);
    for (QLabel* l : {m_path, m_kind, m_table})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(tr("Data source:"), this), row, 0);
    grid->addWidget(m_path, row++, 1);
    grid->addWidget(new QLabel(tr("Kind:"), this), row, 0);
    grid->addWidget(m_kind, row++, 1);
    grid->addWidget(new QLabel(tr("Table:"), this), row, 0);
    grid->addWidget(m_table, row++, 1);
    grid->addWidget(m_choose, row++, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(tr("&Order by:"), this), row, 0);
    grid->addWidget(m_order, row++, 1);
    grid->addWidget(new QLabel(tr("&Key field:"), this), row, 0);
    grid->addWidget(m_keyField, row++, 1);
    grid->addWidget(m_separate, row++, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Va&lue field:"), this), row, 0);
    grid->addWidget(m_valueField, row++, 1);
    grid->addWidget(new QLabel(tr("&Prompt:"), this), row, 0);
    grid->addWidget(m_prompt, row++, 1);
    grid->setRowStretch(row, 1);

    // The box must be set before Refresh, which ends in OnSeparate and reads it to decide on the
    // value field.
    m_separate->setChecked(m_variable.m_separateValues != 0);
    Refresh();
    m_prompt->setText(m_variable.GetPrompt());
    connect(m_separate, &QCheckBox::clicked, this, &COptionPage5::OnSeparate);
    connect(m_choose, &QPushButton::clicked, this, &COptionPage5::OnChooseSource);
}

// Fills the box with the link's fields and picks one in steps: the wanted name, else the link's
// key field, else the first entry, and no entry when the box is empty. MatchFixedString ignores
// case, so "name" finds "Name".
void COptionPage5::FillFields(QComboBox* combo, const QString& select)
{
    combo->clear();
    ApplyListFill(combo, m_variable.m_link.FillFieldCombo(select));
    int index = select.isEmpty() ? -1 : combo->findText(select, Qt::MatchFixedString);
    if (index < 0) {
        const QString key = m_variable.m_link.GetKeyFieldName();
        index = key.isEmpty() ? -1 : combo->findText(key, Qt::MatchFixedString);
    }
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

void COptionPage5::Refresh()
{
    CDatabaseLink& link = m_variable.m_link;
    const bool connected = link.IsConnected();
    for (QComboBox* combo : {m_order, m_keyField, m_valueField}) {
        combo->clear();
        combo->setEnabled(connected);
    }
    // Without a connection there are no fields to offer: the boxes stay empty and disabled, and
    // the labels are cleared.
    if (!connected) {
        m_path->clear();
        m_kind->clear();
        m_table->clear();
        return;
    }
    m_path->setText(link.m_fileName);
    m_kind->setText(QString::fromUtf8(link.GetKind().description));
    if (!link.GetKind().folderBased)
        m_table->setText(link.GetCurrentTable());
    // Two different members are called m_keyField: the link's holds the field the records are
    // ordered by, the variable's holds the field that supplies the options.
    FillFields(m_order, link.m_keyField);
    FillFields(m_keyField, m_variable.m_keyField);
    FillFields(m_valueField, m_variable.m_valueField);
    // Must come after the fills, since FillFields selects an entry whenever there is one, while
    // the value box has to be blank when the options have no values of their own.
    OnSeparate();
}

// Runs on a click and at the end of Refresh. Switching on goes back to the stored value field, or
// the first entry if that is not found; switching off blanks and disables the box.
void COptionPage5::OnSeparate()
{
    if (m_separate->isChecked()) {
        m_valueField->setEnabled(m_variable.m_link.IsConnected());
        const int index = m_valueField->findText(m_variable.m_valueField, Qt::MatchFixedString);
        m_valueField->setCurrentIndex(index >= 0 ? index : (m_valueField->count() > 0 ? 0 : -1));
    } else {
        m_valueField->setCurrentIndex(-1);
        m_valueField->setEnabled(false);
    }
}

void COptionPage5::OnChooseSource()
{
    // The link is closed before the wizard runs. Refresh then shows the state the wizard leaves
    // behind, connected or not, so its result is not needed here.
    m_variable.m_link.Close();
    QString field;
    RunDataSourceWizard(this, m_variable.m_link, false, field);
    Refresh();
}

// Outside the wizard the constructor's fill stands: another Refresh would set the boxes back to
// the stored fields and lose choices not yet written by OnKillActive.
void COptionPage5::OnSetActive()
{
    if (Sheet())
        Sheet()->SetWizardButtons(CVariableSheet::kFinish);
    // In the wizard the source is chosen on page 1, after this page was made.
    if (Sheet() && Sheet()->IsWizard())
        Refresh();
}

bool COptionPage5::OnKillActive()
{
    // Without a source the page cannot end the sheet; Cancel still can.
    if (!m_variable.m_link.IsConnected())
        return false;
    m_variable.m_link.m_keyField = m_order->currentText();
    m_variable.m_keyField = m_keyField->currentText();
    m_variable.m_separateValues = m_separate->isChecked() ? 1 : 0;
    // Without a separate value field the key field serves as both. This reads m_keyField, so it
    // must follow the line that stores it.
    m_variable.m_valueField = m_separate->isChecked() ? m_valueField->currentText() : m_variable.m_keyField;
    m_variable.SetPrompt(m_prompt->text());
    return true;
}
