#include "variables/ui/EntryListDlg.h"

#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "app/ui/ListCtrlEx.h"
#include "model/Element.h"
#include "model/ElementList.h"
#include "platform/StringTable.h"
#include "variables/IncNumber.h"
#include "variables/VariableList.h"
#include "variables/ui/DataTreeDlg.h"

namespace {
bool IsPromptedElement(const CElement* element)
{
    return element->GetSourceKind() == kSourceKeyboard || element->GetSourceKind() == kSourceDatabase;
}

bool IsPromptedVariable(const CVariable* variable)
{
    return variable->IsKeyboardInput() || variable->IsDatabaseInput();
}

QString PromptOf(const CVariable* variable)
{
    // An incrementing number asks for its start value.
    if (const auto* number = dynamic_cast<const CIncNumber*>(variable))
        return number->m_startPrompt;
    return variable->GetPrompt();
}

// A row at the end of the list.
QTreeWidgetItem* AddRow(CListCtrlEx* list, const QList<QIcon>& icons, int image, const QString& text, int data)
{
    auto* row = new QTreeWidgetItem;
    row->setText(0, text);
    row->setData(0, CListCtrlEx::kImageRole, image);
    row->setData(0, CListCtrlEx::kItemDataRole, qlonglong(data));
    if (image >= 0 && image < icons.size())
        row->setIcon(0, icons[image]);
    list->addTopLevelItem(row);
    return row;
}

void SetData(CListCtrlEx* list, int index, qlonglong data)
{
    list->topLevelItem(index)->setData(0, CListCtrlEx::kItemDataRole, data);
}

// A list that reports a click once it has handled the click itself.
class CEntryList : public CListCtrlEx {
public:
    using CListCtrlEx::CListCtrlEx;
    std::function<void()> m_clicked;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        CListCtrlEx::mouseReleaseEvent(event);
        if (m_clicked)
            m_clicked();
    }
};

QToolButton* MoveButton(QWidget* parent, int id, int picture, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::number(id));
    button->setIcon(QIcon(QPixmap::fromImage(LoadResPicture(picture))));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(tip);
    return button;
}
} // namespace

CEntryListDlg::CEntryListDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Data Entry Order"));
    auto* prompted = new CEntryList(this);
    prompted->setObjectName(QStringLiteral("1166"));
    prompted->m_clicked = [this] { OnClickList(0); };
    auto* others = new CEntryList(this);
    others->setObjectName(QStringLiteral("1740"));
    others->m_clicked = [this] { OnClickList(1); };
    m_prompted = prompted;
    m_others = others;
    m_top = MoveButton(this, 1167, 177, tr("Move the entry to the top"));
    m_up = MoveButton(this, 1168, 179, tr("Move the entry up"));
    m_down = MoveButton(this, 1170, 180, tr("Move the entry down"));
    m_bottom = MoveButton(this, 1172, 178, tr("Move the entry to the bottom"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* moves = new QVBoxLayout;
    for (QToolButton* b : {m_top, m_up, m_down, m_bottom})
        moves->addWidget(b);
    moves->addStretch(1);
    auto* grid = new QGridLayout;
    grid->addWidget(m_prompted, 0, 0);
    grid->addWidget(m_others, 1, 0);
    grid->addLayout(moves, 0, 1, 2, 1);
    grid->setRowStretch(0, 2);
    grid->setRowStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addWidget(buttons);
    m_prompted->setMinimumSize(320, 160);
    m_others->setMinimumSize(320, 90);

    // 1. Pictures and columns.
    const QList<QIcon> icons = DataKindIcons();
    for (CListCtrlEx* list : {m_prompted, m_others}) {
        list->SetImageList(icons);
        list->setIconSize(QSize(16, 16));
        list->InsertColumnFromResource(0, 63019, CListCtrlEx::LVCFMT_LEFT, 80);
    }
    m_prompted->InsertColumnFromResource(1, 63065, CListCtrlEx::LVCFMT_LEFT, 120);
    // 2. The prompted elements in drawing order, then the prompted variables.
    for (const auto& element : g_ElementList) {
        if (!IsPromptedElement(element.get()))
            continue;
        QTreeWidgetItem* row
            = AddRow(m_prompted, icons, element->GetKind(), element->GetName(), element->GetEntryOrder());
        row->setText(1, element->GetPrompt());
    }
    for (const auto& variable : g_VariableList) {
        if (!IsPromptedVariable(variable.get()))
            continue;
        QTreeWidgetItem* row
            = AddRow(m_prompted, icons, variable->GetType(), variable->GetName(), variable->GetEntryOrder());
        row->setText(1, PromptOf(variable.get()));
    }
    // 3. Every other variable.
    for (const auto& variable : g_VariableList)
        if (!IsPromptedVariable(variable.get()))
            AddRow(m_others, icons, variable->GetType(), variable->GetName(), variable->GetEntryOrder());
    // 4. Columns as wide as their texts, the names' with room for the picture.
    m_prompted->AutoSizeColumn(0, true);
    m_prompted->AutoSizeColumn(1);
    m_others->AutoSizeColumn(0, true);
    // 5. In entry order, renumbered from 0.
    for (CListCtrlEx* list : {m_prompted, m_others}) {
        SortByData(list);
        for (int i = 0; i < list->GetItemCount(); ++i)
            SetData(list, i, i);
    }
    // 6. The upper list is the active one.
    m_others->DeselectAll();
    m_active = 0;
    if (m_prompted->SelectItem(0))
        m_remembered[0] = m_prompted->topLevelItem(0);
    else
        m_prompted->DeselectAll();

    connect(m_top, &QToolButton::clicked, this, &CEntryListDlg::MoveTop);
    connect(m_up, &QToolButton::clicked, this, &CEntryListDlg::MoveUp);
    connect(m_down, &QToolButton::clicked, this, &CEntryListDlg::MoveDown);
    connect(m_bottom, &QToolButton::clicked, this, &CEntryListDlg::MoveBottom);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEntryListDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEntryListDlg::reject);
}

void CEntryListDlg::OnClickList(int list)
{
    CListCtrlEx* clicked = list == 0 ? m_prompted : m_others;
    CListCtrlEx* other = list == 0 ? m_others : m_prompted;
    int selected = clicked->GetSelectedItem();
    if (selected < 0 && m_remembered[list])
        selected = clicked->indexOfTopLevelItem(m_remembered[list]);
    if (selected >= 0)
        clicked->SelectItem(selected);
    selected = clicked->GetSelectedItem();
    m_remembered[list] = selected >= 0 ? clicked->topLevelItem(selected) : nullptr;
    other->DeselectAll();
    m_remembered[1 - list] = nullptr;
    m_active = list;
}

CListCtrlEx* CEntryListDlg::Active() const { return m_active == 0 ? m_prompted : m_others; }

void CEntryListDlg::SortByData(CListCtrlEx* list)
{
    const int selected = list->GetSelectedItem();
    QTreeWidgetItem* keep = selected >= 0 ? list->topLevelItem(selected) : nullptr;
    std::vector<QTreeWidgetItem*> rows;
    while (list->topLevelItemCount() > 0)
        rows.push_back(list->takeTopLevelItem(0));
    // Equal entry orders keep the order in which the rows were added.
    std::stable_sort(rows.begin(), rows.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return a->data(0, CListCtrlEx::kItemDataRole).toLongLong() < b->data(0, CListCtrlEx::kItemDataRole).toLongLong();
    });
    for (QTreeWidgetItem* row : rows)
        list->addTopLevelItem(row);
    if (keep)
        list->SelectItem(list->indexOfTopLevelItem(keep));
}

void CEntryListDlg::MoveTop()
{
    CListCtrlEx* list = Active();
    const int selected = list->GetSelectedItem();
    if (selected <= 0)
        return;
    for (int i = 0; i < selected; ++i)
        SetData(list, i, list->GetItemData(i) + 1);
    SetData(list, selected, 0);
    SortByData(list);
}

void CEntryListDlg::MoveUp()
{
    CListCtrlEx* list = Active();
    const int selected = list->GetSelectedItem();
    if (selected <= 0)
        return;
    const qlonglong above = list->GetItemData(selected - 1);
    SetData(list, selected - 1, list->GetItemData(selected));
    SetData(list, selected, above);
    SortByData(list);
}

void CEntryListDlg::MoveDown()
{
    CListCtrlEx* list = Active();
    const int selected = list->GetSelectedItem();
    if (selected < 0 || selected >= list->GetItemCount() - 1)
        return;
    const qlonglong below = list->GetItemData(selected + 1);
    SetData(list, selected + 1, list->GetItemData(selected));
    SetData(list, selected, below);
    SortByData(list);
}

void CEntryListDlg::MoveBottom()
{
    CListCtrlEx* list = Active();
    const int selected = list->GetSelectedItem();
    const int last = list->GetItemCount() - 1;
    if (selected < 0 || selected >= last)
        return;
    for (int i = selected + 1; i <= last; ++i)
        SetData(list, i, list->GetItemData(i) - 1);
    SetData(list, selected, last);
    SortByData(list);
}

void CEntryListDlg::accept()
{
    // Entries are found by their whole text, ignoring case: names that differ
    // only in case both take the first one's place.
    for (const auto& element : g_ElementList) {
        if (!IsPromptedElement(element.get()))
            continue;
        const int found = m_prompted->FindItem(element->GetName());
        if (found >= 0)
            element->m_entryOrder = found;
    }
    const int upper = m_prompted->GetItemCount();
    for (const auto& variable : g_VariableList) {
        const int found = m_prompted->FindItem(variable->GetName());
        if (found >= 0)
            variable->SetEntryOrder(found);
    }
    for (const auto& variable : g_VariableList) {
        const int found = m_others->FindItem(variable->GetName());
        if (found >= 0)
            variable->SetEntryOrder(found + upper);
    }
    QDialog::accept();
}
