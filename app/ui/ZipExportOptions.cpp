#include "app/ui/ZipExportOptions.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/core/Quorvane.h"
#include "app/core/ZipUnpack.h"
#include "database/DatabaseLink.h"
#include "model/Helpers.h"
#include "platform/MessageBox.h"

namespace
{
QRadioButton* MakeRadio(const QString& text, int id, QWidget* parent)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QString::number(id));
    return radio;
}

QCheckBox* MakeExportCheck(const QString& text, int id, QWidget* parent)
{
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(QString::number(id));
    return check;
}

// A group of two placements (root, sub-folder) with the sub-folder's name.
QGroupBox* PlacementGroup(const QString& title, QRadioButton* root, QRadioButton* sub, QLineEdit* edit, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QGridLayout(group);
    layout->addWidget(root, 0, 0, 1, 2);
    layout->addWidget(sub, 1, 0);
    layout->addWidget(edit, 1, 1);
    return group;
}
}

CZipExportOptions::CZipExportOptions(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Zip Export Options"));
    m_pictureRoot = MakeRadio(tr("In the archive's &root folder"), 1475, this);
    m_pictureSub = MakeRadio(tr("In the &sub-folder"), 1476, this);
    m_pictureEdit = new QLineEdit(this);
    m_pictureEdit->setObjectName(QStringLiteral("1477"));
    m_databaseRoot = MakeRadio(tr("In the archive's r&oot folder"), 1478, this);
    m_databaseSub = MakeRadio(tr("In the s&ub-folder"), 1479, this);
    m_databaseEdit = new QLineEdit(this);
    m_databaseEdit->setObjectName(QStringLiteral("1480"));
    m_schema = MakeExportCheck(tr("Include the text file's s&chema (SCHEMA.INI)"), 1483, this);
    m_stock = MakeExportCheck(tr("User &stock"), 1136, this);
    m_scriptStore = MakeExportCheck(tr("&Macro scripts"), 1361, this);
    m_styles = MakeExportCheck(tr("&Barcode styles"), 1484, this);
    m_filterList = MakeExportCheck(tr("&Filters"), 1271, this);
    m_serials = MakeExportCheck(tr("Serial &numbers"), 1292, this);

    auto* pictures = PlacementGroup(tr("Pictures"), m_pictureRoot, m_pictureSub, m_pictureEdit, this);
    auto* database = PlacementGroup(tr("Database"), m_databaseRoot, m_databaseSub, m_databaseEdit, this);
    static_cast<QGridLayout*>(database->layout())->addWidget(m_schema, 2, 0, 1, 2);
    auto* stores = new QGroupBox(tr("Shared files"), this);
    auto* storeLayout = new QVBoxLayout(stores);
    for (QCheckBox* check : { m_stock, m_scriptStore, m_styles, m_filterList, m_serials })
        storeLayout->addWidget(check);

    auto* buttons
        = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("57670"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pictures);
    layout->addWidget(database);
    layout->addWidget(stores);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CZipExportOptions::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CZipExportOptions::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { CQuorvane::WinHelp(0x20000 + 310); });
    for (int id : { 1475, 1476, 1478, 1479 })
        connect(Radio(id), &QRadioButton::clicked, this, [this, id] { OnPlacement(id); });
}

QString CZipExportOptions::ArchiveFolder(int placement, const QString& folder)
{
    if (placement != 1)
        return QString();
    QString name = folder;
    return name.remove(QLatin1Char('\\'));
}

QString CZipExportOptions::ReferencePrefix(const QString& folder)
{
    return folder.isEmpty() ? QStringLiteral(".\\") : QStringLiteral(".\\") + folder + QLatin1Char('\\');
}

QRadioButton* CZipExportOptions::Radio(int id) const
{
    switch (id) {
    case 1475:
        return m_pictureRoot;
    case 1476:
        return m_pictureSub;
    case 1478:
        return m_databaseRoot;
    case 1479:
        return m_databaseSub;
    default:
        return nullptr;
    }
}

QCheckBox* CZipExportOptions::Check(int id) const
{
    for (QCheckBox* check : { m_schema, m_stock, m_scriptStore, m_styles, m_filterList, m_serials })
        if (check->objectName() == QString::number(id))
            return check;
    return nullptr;
}

void CZipExportOptions::OnInitDialog()
{
    m_pictureRoot->setChecked(m_picturePlacement != 1);
    m_pictureSub->setChecked(m_picturePlacement == 1);
    m_pictureEdit->setText(m_pictureFolder);
    m_databaseRoot->setChecked(m_databasePlacement != 1);
    m_databaseSub->setChecked(m_databasePlacement == 1);
    m_databaseEdit->setText(m_databaseFolder);
    m_pictureRoot->setEnabled(m_picturesIncluded);
    m_pictureSub->setEnabled(m_picturesIncluded);
    m_databaseRoot->setEnabled(m_databaseIncluded);
    m_databaseSub->setEnabled(m_databaseIncluded);
    // A sub-folder chosen before stays editable; otherwise its radio enables the edit.
    m_pictureEdit->setEnabled(m_picturesIncluded && m_picturePlacement == 1);
    m_databaseEdit->setEnabled(m_databaseIncluded && m_databasePlacement == 1);
    // The schema file belongs to a text file source only.
    const bool textSource = g_DatabaseLink.m_mode == 0 && g_DatabaseLink.m_sourceKind == kSourceKindText;
    const bool schema = m_databaseIncluded && textSource;
    m_schema->setEnabled(schema);
    m_schema->setChecked(schema);
    m_stock->setChecked(m_userStock);
    m_scriptStore->setChecked(m_scripts);
    m_styles->setChecked(m_barcodeStyles);
    m_filterList->setChecked(m_filters);
    m_serials->setChecked(m_serialNumbers);
    m_initialised = true;
}

void CZipExportOptions::OnPlacement(int id)
{
    QLineEdit* edit = id == 1475 || id == 1476 ? m_pictureEdit : m_databaseEdit;
    const bool sub = id == 1476 || id == 1479;
    if (!sub)
        edit->clear();
    edit->setEnabled(sub);
}

void CZipExportOptions::showEvent(QShowEvent* event)
{
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

int CZipExportOptions::DoModal()
{
    m_initialised = false;
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CZipExportOptions::IsUsableFolder(const QString& folder)
{
    QStringList parts;
    return CZipUnpack::SplitEntryName(ArchiveFolder(1, folder) + QStringLiteral("/name"), parts);
}

void CZipExportOptions::accept()
{
    // A sub-folder that the zip import would refuse (absolute, a drive, "..")
    // would make the whole archive useless: the name is asked for again.
    for (QLineEdit* edit : { m_pictureEdit, m_databaseEdit }) {
        const bool used = edit == m_pictureEdit ? m_pictureSub->isChecked() : m_databaseSub->isChecked();
        if (!used || IsUsableFolder(edit->text()))
            continue;
        const int id = 64853;
        ShowMessage({ id, FormatResString(id, { edit->text() }), MB_OK | MB_ICONWARNING, -1 });
        edit->setFocus();
        edit->selectAll();
        return;
    }
    m_picturePlacement = m_pictureSub->isChecked() ? 1 : 0;
    m_pictureFolder = m_pictureEdit->text();
    m_databasePlacement = m_databaseSub->isChecked() ? 1 : 0;
    m_databaseFolder = m_databaseEdit->text();
    m_schemaFile = m_schema->isEnabled() && m_schema->isChecked();
    m_userStock = m_stock->isChecked();
    m_scripts = m_scriptStore->isChecked();
    m_barcodeStyles = m_styles->isChecked();
    m_filters = m_filterList->isChecked();
    m_serialNumbers = m_serials->isChecked();
    QDialog::accept();
}
