#include "model/ui/ManageAllergenDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/AllergenList.h"

namespace
{

int SelectedCount(const QListWidget* list)
{
    return int(list->selectedItems().size());
}

} // namespace

ManageAllergenDlg::ManageAllergenDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Allergens"));
    m_allergenList = new QListWidget(this);
    m_allergenEdit = new QLineEdit(this);
    m_addAllergen = new QPushButton(tr("&Add"), this);
    m_replaceAllergen = new QPushButton(tr("Re&place"), this);
    m_removeAllergen = new QPushButton(tr("&Remove"), this);
    m_unused = new QPushButton(tr("..."), this);
    m_allergenMessage = new QLabel(this);
    m_exceptionList = new QListWidget(this);
    m_exceptionEdit = new QLineEdit(this);
    m_addException = new QPushButton(tr("A&dd"), this);
    m_removeException = new QPushButton(tr("R&emove"), this);
    m_exceptionMessage = new QLabel(this);
    m_unused->hide();

    for (QListWidget* list : { m_allergenList, m_exceptionList })
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_replaceAllergen->setEnabled(false);
    m_removeAllergen->setEnabled(false);
    m_removeException->setEnabled(false);

    auto* allergens = new QGroupBox(tr("Allergens"), this);
    auto* ag = new QGridLayout(allergens);
    ag->addWidget(m_allergenList, 0, 0, 5, 1);
    ag->addWidget(m_allergenEdit, 5, 0);
    ag->addWidget(m_addAllergen, 0, 1);
    ag->addWidget(m_replaceAllergen, 1, 1);
    ag->addWidget(m_removeAllergen, 2, 1);
    ag->addWidget(m_allergenMessage, 6, 0, 1, 2);
    auto* exceptions = new QGroupBox(tr("Exceptions"), this);
    auto* eg = new QGridLayout(exceptions);
    eg->addWidget(m_exceptionList, 0, 0, 5, 1);
    eg->addWidget(m_exceptionEdit, 5, 0);
    eg->addWidget(m_addException, 0, 1);
    eg->addWidget(m_removeException, 1, 1);
    eg->addWidget(m_exceptionMessage, 6, 0, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    lists->addWidget(allergens);
    lists->addWidget(exceptions);
    layout->addLayout(lists);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_addAllergen, &QPushButton::clicked, this, &ManageAllergenDlg::OnAddAllergen);
    connect(m_replaceAllergen, &QPushButton::clicked, this, &ManageAllergenDlg::OnReplaceAllergen);
    connect(m_removeAllergen, &QPushButton::clicked, this, &ManageAllergenDlg::OnRemoveAllergens);
    connect(m_addException, &QPushButton::clicked, this, &ManageAllergenDlg::OnAddException);
    connect(m_removeException, &QPushButton::clicked, this, &ManageAllergenDlg::OnRemoveExceptions);
    connect(m_allergenEdit, &QLineEdit::textEdited, this, &ManageAllergenDlg::OnAllergenEditChanged);
    connect(m_exceptionEdit, &QLineEdit::textEdited, this, &ManageAllergenDlg::OnExceptionEditChanged);
    connect(m_allergenList, &QListWidget::itemSelectionChanged, this, &ManageAllergenDlg::OnAllergenSelectionChanged);
    connect(m_exceptionList, &QListWidget::itemSelectionChanged, this, &ManageAllergenDlg::OnExceptionSelectionChanged);

    FillEntryList();
    FillExceptionList();
}

void ManageAllergenDlg::FillEntryList()
{
    const QSignalBlocker block(m_allergenList);
    m_allergenList->clear();
    m_allergenList->addItems(g_AllergenList.m_entries);
}

void ManageAllergenDlg::FillExceptionList()
{
    const QSignalBlocker block(m_exceptionList);
    m_exceptionList->clear();
    for (const QString& exception : g_AllergenList.m_exceptions)
        m_exceptionList->addItem(exception);
}

void ManageAllergenDlg::OnAddAllergen()
{
    const QString text = m_allergenEdit->text();
    if (text.trimmed().isEmpty()) {
        m_allergenMessage->setText(QStringLiteral("An allergen cannot be an empty string."));
        return;
    }
    if (!g_AllergenList.AddAllergen(text)) {
        m_allergenMessage->setText(QStringLiteral("An allergen or an  exception with same text aleady exists."));
        return;
    }
    {
        const QSignalBlocker block(m_allergenList);
        m_allergenList->insertItem(0, text.toUpper());
        m_allergenList->clearSelection();
        m_allergenList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        m_allergenList->scrollToTop();
    }
    m_allergenEdit->clear();
    OnAllergenSelectionChanged();
    m_allergenMessage->clear();
}

void ManageAllergenDlg::OnReplaceAllergen()
{
    if (QListWidgetItem* current = m_allergenList->currentItem())
        g_AllergenList.RemoveAllergen(current->text());
    OnAddAllergen();
    FillEntryList();
}

void ManageAllergenDlg::OnRemoveAllergens()
{
    bool removed = false;
    for (QListWidgetItem* item : m_allergenList->selectedItems())
        removed |= g_AllergenList.RemoveAllergen(item->text());
    if (!removed)
        return;
    FillEntryList();
    m_allergenEdit->clear();
    m_removeAllergen->setEnabled(false);
}

void ManageAllergenDlg::OnAddException()
{
    const QString text = m_exceptionEdit->text();
    if (text.trimmed().isEmpty()) {
        m_exceptionMessage->setText(QStringLiteral("An exception cannot be an empty string."));
        return;
    }
    if (!g_AllergenList.AddException(text)) {
        m_exceptionMessage->setText(QStringLiteral("An exception or an allergen  with same text aleady exists."));
        return;
    }
    {
        const QSignalBlocker block(m_exceptionList);
        FillExceptionList();
        const QList<QListWidgetItem*> found = m_exceptionList->findItems(text.toUpper(), Qt::MatchExactly);
        if (!found.isEmpty()) {
            m_exceptionList->setCurrentItem(found.first(), QItemSelectionModel::ClearAndSelect);
            m_exceptionList->scrollToItem(found.first(), QAbstractItemView::PositionAtTop);
        }
    }
    m_exceptionEdit->clear();
    OnExceptionSelectionChanged();
    m_exceptionMessage->clear();
}

void ManageAllergenDlg::OnRemoveExceptions()
{
    bool removed = false;
    for (QListWidgetItem* item : m_exceptionList->selectedItems())
        removed |= g_AllergenList.RemoveException(item->text());
    if (!removed)
        return;
    FillExceptionList();
    m_exceptionEdit->clear();
    m_removeException->setEnabled(false);
}

bool ManageAllergenDlg::SelectMatchingItem(QListWidget* list, const QString& text)
{
    const QSignalBlocker block(list);
    QListWidgetItem* found = nullptr;
    for (int i = 0; i < list->count() && !found; ++i)
        if (list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
            found = list->item(i);
    if (found) {
        if (list->currentItem())
            list->currentItem()->setSelected(false);
        list->setCurrentItem(found, QItemSelectionModel::Select);
        list->scrollToItem(found, QAbstractItemView::PositionAtTop);
        return true;
    }
    if (SelectedCount(list) == 1 && list->currentItem())
        list->currentItem()->setSelected(false);
    return false;
}

void ManageAllergenDlg::OnAllergenEditChanged()
{
    m_allergenMessage->clear();
    const bool found = SelectMatchingItem(m_allergenList, m_allergenEdit->text());
    m_addAllergen->setEnabled(!found);
    m_editing = true;
    OnAllergenSelectionChanged();
    m_editing = false;
}

void ManageAllergenDlg::OnExceptionEditChanged()
{
    const QString text = m_exceptionEdit->text();
    if (!text.isEmpty() && text.endsWith(QLatin1Char('*'))) {
        m_exceptionMessage->setText(QStringLiteral("An exception cannot end with '*'"));
        m_addException->setEnabled(false);
    } else {
        m_exceptionMessage->clear();
        const bool found = SelectMatchingItem(m_exceptionList, text);
        m_addException->setEnabled(!found);
    }
    m_editing = true;
    OnExceptionSelectionChanged();
    m_editing = false;
}

void ManageAllergenDlg::OnAllergenSelectionChanged()
{
    // The edit field keeps what the operator is typing.
    const bool showInEdit = !m_editing && !m_allergenEdit->hasFocus();
    const QList<QListWidgetItem*> selected = m_allergenList->selectedItems();
    const int n = int(selected.size());
    if (n == 1) {
        if (showInEdit)
            m_allergenEdit->setText(selected.first()->text());
        m_addAllergen->setEnabled(false);
        m_replaceAllergen->setEnabled(true);
    } else if (n > 1) {
        if (showInEdit)
            m_allergenEdit->clear();
        m_replaceAllergen->setEnabled(false);
    }
    m_removeAllergen->setEnabled(n > 0);
}

void ManageAllergenDlg::OnExceptionSelectionChanged()
{
    const bool showInEdit = !m_editing && !m_exceptionEdit->hasFocus();
    const QList<QListWidgetItem*> selected = m_exceptionList->selectedItems();
    const int n = int(selected.size());
    if (n == 1) {
        if (showInEdit)
            m_exceptionEdit->setText(selected.first()->text());
        m_addException->setEnabled(false);
    } else if (n > 1 && showInEdit) {
        m_exceptionEdit->clear();
    }
    m_removeException->setEnabled(n > 0);
}
