#include "database/ui/ViewListDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "database/DatabaseLink.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

CViewListDlg::CViewListDlg(CDatabaseLink& link, QWidget* parent) : QDialog(parent), m_link(link)
{
    setWindowTitle(QStringLiteral("Named Views"));
    auto* layout = new QGridLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("1219"));
    m_list->setSortingEnabled(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(new QLabel(QStringLiteral("Views:"), this), 0, 0);
    layout->addWidget(m_list, 1, 0, 4, 1);
    layout->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 1);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("1050"));
    layout->addWidget(m_name, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("SQL statement:"), this), 2, 1);
    m_statement = new QPlainTextEdit(this);
    m_statement->setObjectName(QStringLiteral("1004"));
    m_statement->setTabChangesFocus(true);
    layout->addWidget(m_statement, 3, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [&](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_add = button(1243, QStringLiteral("&Add"));
    m_change = button(1283, QStringLiteral("C&hange"));
    m_delete = button(1532, QStringLiteral("&Delete"));
    m_test = button(1494, QStringLiteral("&Test"));
    buttons->addStretch();
    layout->addLayout(buttons, 4, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = box->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    layout->addWidget(box, 5, 0, 1, 2);

    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { OnSelChange(); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_change, &QPushButton::clicked, this, [this] { OnChange(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_test, &QPushButton::clicked, this, [this] { OnTest(); });
    connect(box, &QDialogButtonBox::accepted, this, &CViewListDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_name, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(m_statement, &QPlainTextEdit::textChanged, this, [this] { UpdateControls(); });
    UpdateControls();
}

int CViewListDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

void CViewListDlg::showEvent(QShowEvent* event)
{
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CViewListDlg::OnInitDialog()
{
    m_initialised = true;
    tagLISTFILL fill;
    m_viewList.FillListBox(fill);
    const bool blocked = m_list->blockSignals(true);
    m_list->clear();
    m_list->addItems(fill.entries);
    m_list->blockSignals(blocked);
    UpdateControls();
}

QString CViewListDlg::SelectedName() const
{
    const auto selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void CViewListDlg::SelectRow(int row)
{
    if (row >= 0 && row < m_list->count()) {
        m_list->setCurrentRow(row);
        m_list->item(row)->setSelected(true);
    } else {
        m_list->clearSelection();
    }
}

void CViewListDlg::UpdateControls()
{
    const bool selected = !m_list->selectedItems().isEmpty();
    const QString selectedName = SelectedName();
    QString selectedStatement;
    if (selected)
        m_viewList.Lookup(selectedName, selectedStatement);
    const QString name = m_name->text();
    const QString statement = m_statement->toPlainText();
    bool listed = false;
    for (int i = 0; i < m_list->count() && !listed; ++i)
        listed = m_list->item(i)->text().compare(name, Qt::CaseInsensitive) == 0;
    m_add->setEnabled(!name.isEmpty() && !listed && !statement.isEmpty());
    m_change->setEnabled(selected && name.compare(selectedName, Qt::CaseInsensitive) == 0
                         && statement.compare(selectedStatement, Qt::CaseInsensitive) != 0);
    m_delete->setEnabled(selected);
    m_ok->setEnabled(selected);
    m_test->setEnabled(!statement.isEmpty());
}

void CViewListDlg::OnSelChange()
{
    const QString name = SelectedName();
    if (m_list->selectedItems().isEmpty()) {
        m_name->clear();
        m_statement->clear();
    } else {
        QString statement;
        m_viewList.Lookup(name, statement);
        m_name->setText(name);
        m_statement->setPlainText(statement);
    }
    UpdateControls();
}

void CViewListDlg::OnAdd()
{
    const QString name = m_name->text();
    const QString statement = m_statement->toPlainText();
    if (name.isEmpty() || statement.isEmpty())
        return;
    m_viewList.SetAt(name, statement);
    m_list->addItem(name);
    // The entry just added (the list is sorted, so its place is found).
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->text() == name) {
            SelectRow(i);
            break;
        }
    UpdateControls();
}

void CViewListDlg::OnChange()
{
    if (m_list->selectedItems().isEmpty())
        return;
    m_viewList.SetAt(SelectedName(), m_statement->toPlainText());
    UpdateControls();
}

void CViewListDlg::OnDelete()
{
    const auto selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const QString name = selected.first()->text();
    const bool blocked = m_list->blockSignals(true);
    delete m_list->takeItem(m_list->row(selected.first()));
    m_list->clearSelection();
    SelectRow(0);
    m_list->blockSignals(blocked);
    m_viewList.RemoveKey(name);
    OnSelChange();
}

void CViewListDlg::OnTest()
{
    const int count = m_link.OpenRecordset(m_statement->toPlainText());
    const QString text = LoadResString(63302).replace(QLatin1String("%1"), QString::number(count));
    ShowMessage({63302, text, MB_OK | MB_ICONINFORMATION, 63302});
}

void CViewListDlg::accept()
{
    if (m_list->selectedItems().isEmpty())
        return;
    m_chosenName = SelectedName();
    QDialog::accept();
}

void CViewListDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(98378);
        return;
    }
    QDialog::keyPressEvent(event);
}
