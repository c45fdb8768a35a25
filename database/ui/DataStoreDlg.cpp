#include "database/ui/DataStoreDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "database/ElementStore.h"
#include "model/Element.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/SignData.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"
#include "variables/Variable.h"
#include "variables/VariableList.h"

namespace {
const QString kCopyQty = QStringLiteral("CopyQty");
}

// --- The grid's rows -----------------------------------------------------------

int CObjectItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int CObjectItemModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant CObjectItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const tagOBJECTITEM& item = m_rows[size_t(index.row())];
    if (index.column() == 1)
        return item.name;
    return QVariant::fromValue<qint16>(item.selected != 0 ? 1 : 0);
}

QVariant CObjectItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == 0 ? tr("Selection") : tr("Label");
}

bool CObjectItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::EditRole || index.row() >= rowCount())
        return false;
    m_rows[size_t(index.row())].selected = value.toString().trimmed().toInt();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags CObjectItemModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void CObjectItemModel::Append(const tagOBJECTITEM& item)
{
    beginInsertRows(QModelIndex(), rowCount(), rowCount());
    m_rows.push_back(item);
    endInsertRows();
}

void CObjectItemModel::Toggle(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    tagOBJECTITEM& item = m_rows[size_t(row)];
    item.selected = item.selected != 0 ? 0 : 1;
    emit dataChanged(index(row, 0), index(row, 1));
}

// --- The store dialog ----------------------------------------------------------

CDataStoreDlg::CDataStoreDlg(CSignData& document, QWidget* parent) : QDialog(parent), m_document(document)
{
    setObjectName(QStringLiteral("297"));
    setWindowTitle(tr("Element Store"));
    auto* layout = new QVBoxLayout(this);

    m_store = new QCheckBox(tr("&Keep the keyed-in values of this label in an element store"), this);
    m_store->setObjectName(QStringLiteral("1232"));
    layout->addWidget(m_store);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Store:"), this), 0, 0);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("1233"));
    grid->addWidget(m_name, 0, 1);
    m_path = new QPushButton(tr("&Path"), this);
    m_path->setObjectName(QStringLiteral("1687"));
    m_path->setAutoDefault(false);
    grid->addWidget(m_path, 0, 2);
    grid->addWidget(new QLabel(tr("&Key field:"), this), 1, 0);
    m_key = new QComboBox(this);
    m_key->setObjectName(QStringLiteral("1235"));
    grid->addWidget(m_key, 1, 1, 1, 2);
    layout->addLayout(grid);

    m_copyQty = new QCheckBox(tr("Store the &copy quantity with each record"), this);
    m_copyQty->setObjectName(QStringLiteral("1127"));
    layout->addWidget(m_copyQty);

    auto* saveRow = new QHBoxLayout;
    m_noPath = new QLabel(tr("The element store is kept beside the label file: save the label first."), this);
    m_noPath->setObjectName(QStringLiteral("1801"));
    m_noPath->setWordWrap(true);
    saveRow->addWidget(m_noPath, 1);
    m_saveAs = new QPushButton(tr("&Save As..."), this);
    m_saveAs->setObjectName(QStringLiteral("1362"));
    m_saveAs->setAutoDefault(false);
    saveRow->addWidget(m_saveAs);
    layout->addLayout(saveRow);

    m_rows = new CObjectItemModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("1166"));
    m_grid->setModel(m_rows);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid);
    for (const char* id : {"1220", "1221"}) {
        auto* item = new QLabel(this);
        item->setObjectName(QLatin1String(id));
        item->hide();
        layout->addWidget(item);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    OnInitDialog();
    connect(m_store, &QCheckBox::toggled, this, &CDataStoreDlg::OnStoreChanged);
    connect(m_path, &QPushButton::clicked, this, &CDataStoreDlg::OnTogglePath);
    connect(m_saveAs, &QPushButton::clicked, this, &CDataStoreDlg::OnSaveAs);
    // A press on a row's selection cell toggles it.
    connect(m_grid, &QTableView::pressed, this, [this](const QModelIndex& index) {
        if (index.column() == 0)
            m_rows->Toggle(index.row());
    });
}

void CDataStoreDlg::OnInitDialog()
{
    for (const auto& e : g_ElementList)
        if (e->GetSourceKind() == kSourceKeyboard)
            m_rows->Append({e->GetKind(), e->GetName(), e->m_elementStoreColumn ? 1 : 0});
    for (const auto& v : g_VariableList)
        if (v->GetType() == kTypeDateTime && v->IsKeyboardInput())
            m_rows->Append({kTypeDateTime, v->GetName(), v->m_flag});

    // Keyboard elements with every name they have; the variables only where
    // their name is not in the list yet.
    for (const auto& e : g_ElementList)
        if (e->GetSourceKind() == kSourceKeyboard)
            m_key->addItem(e->GetName());
    auto addOnce = [this](const QString& name) {
        if (m_key->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            m_key->addItem(name);
    };
    for (const auto& v : g_VariableList)
        if (v->GetType() == kTypeOptionList)
            addOnce(v->GetName());
    for (const auto& v : g_VariableList)
        if (v->GetType() == kTypeDateTime && v->IsKeyboardInput())
            addOnce(v->GetName());
    m_key->setCurrentIndex(-1);

    const bool hasPath = !m_document.GetPathName().isEmpty();
    if (g_DatabaseLink.m_mode == 1) {
        m_store->setChecked(true);
        m_storeName = g_DatabaseLink.m_fileName;
        m_name->setText(ShortStorePath());
        m_key->setCurrentIndex(m_key->findText(g_DatabaseLink.GetKeyFieldName(), Qt::MatchExactly | Qt::MatchCaseSensitive));
        m_copyQty->setChecked(g_DatabaseLink.m_storeCopyQty);
    } else {
        m_key->setEnabled(false);
        m_copyQty->setEnabled(false);
        m_store->setEnabled(hasPath);
    }
    m_name->setReadOnly(true);
    m_noPath->setVisible(!hasPath);
    m_saveAs->setVisible(!hasPath);
    m_grid->hide();
}

QString CDataStoreDlg::FullStorePath() const
{
    return ToLocalSeparators(CDatabaseLink::GetStorePath(m_document.GetPathName(), m_storeName, true));
}

QString CDataStoreDlg::ShortStorePath() const
{
    return ToLocalSeparators(AbbreviatePath(ToStoredPath(FullStorePath()), 35));
}

void CDataStoreDlg::OnStoreChanged(bool on)
{
    if (on) {
        m_storeName = CDatabaseLink::GetStorePath(m_document.GetPathName(), QString(), false);
        m_name->setText(m_storeName);
        m_key->setEnabled(true);
        if (m_key->currentIndex() < 0 && m_key->count() > 0)
            m_key->setCurrentIndex(0);
        m_copyQty->setEnabled(true);
    } else {
        m_storeName.clear();
        m_name->clear();
        m_key->setCurrentIndex(-1);
        m_key->setEnabled(false);
        m_copyQty->setEnabled(false);
    }
}

void CDataStoreDlg::OnTogglePath()
{
    if (m_name->isReadOnly()) {
        m_name->setText(FullStorePath());
        m_name->setReadOnly(false);
    } else {
        m_storeName = m_name->text().trimmed();
        m_name->setText(ShortStorePath());
        m_name->setReadOnly(true);
    }
}

void CDataStoreDlg::OnSaveAs()
{
    // The main window's save-as; without one, the document's own save.
    if (!SendMainWindowCommand(57604))
        m_document.DoSave(QString());
    if (!m_document.GetPathName().isEmpty()) {
        m_store->setEnabled(true);
        m_saveAs->setEnabled(false);
    }
}

void CDataStoreDlg::accept()
{
    CDatabaseLink& link = g_DatabaseLink;
    if (m_store->isChecked()) {
        if (link.m_mode != 1)
            link.OpenElementStore(m_document, m_name->isReadOnly() ? m_storeName : m_name->text().trimmed());
        // A store that did not open keeps no key and no copy option.
        if (link.m_mode == 1) {
            link.m_keyField = m_key->currentText();
            link.m_storeCopyQty = m_copyQty->isChecked();
            if (link.m_storeCopyQty)
                link.AddStoreColumn(kCopyQty);
        }
        for (const tagOBJECTITEM& row : m_rows->Rows()) {
            if (row.kind > 6) {
                if (CVariable* v = g_VariableList.FindVariable(row.kind, row.name))
                    v->m_flag = row.selected;
            } else if (CElement* e = g_ElementList.FindByName(row.name)) {
                e->m_elementStoreColumn = row.selected != 0;
            }
        }
    } else if (link.m_mode == 1) {
        link.Close();
    }
    QDialog::accept();
}

// --- The overwrite question ------------------------------------------------------

COverwriteDlg::COverwriteDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("203"));
    setWindowTitle(tr("Save Record"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(tr("The values of this label are about to be saved in the element store. Write them "
                               "into the current record, or add them as a new record?"),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    const struct {
        int id;
        const char* text;
    } buttons[] = {{IDYES, QT_TR_NOOP("&Overwrite")}, {IDNO, QT_TR_NOOP("&Don't Save")}, {8, QT_TR_NOOP("&Add New")}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(tr(b.text), this);
        button->setObjectName(QString::number(b.id));
        const int id = b.id;
        connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
        row->addWidget(button);
    }
    layout->addLayout(row);
}

QPushButton* COverwriteDlg::Button(int id) const { return findChild<QPushButton*>(QString::number(id)); }

void COverwriteDlg::OnInitDialog() { Button(8)->setEnabled(m_allowNew != 0); }

int COverwriteDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void COverwriteDlg::reject() { done(IDCANCEL); }

void InstallOverwriteRecordDialog()
{
    SetOverwriteRecordDialog([](bool allowNew) {
        COverwriteDlg dlg;
        dlg.m_allowNew = allowNew ? 1 : 0;
        return dlg.DoModal();
    });
}
