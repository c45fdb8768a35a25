#include "app/zipimport/FolderDlg.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "model/Helpers.h"
#include "platform/MessageBox.h"

CFolderDlg::CFolderDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("312"));
    setWindowTitle(tr("New folder"));
    m_parentEdit = new QLineEdit(this);
    m_parentEdit->setObjectName(QStringLiteral("1477"));
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("1480"));
    auto* form = new QFormLayout;
    form->addRow(tr("&In folder:"), m_parentEdit);
    form->addRow(tr("&Name:"), m_nameEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFolderDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFolderDlg::reject);
}

void CFolderDlg::showEvent(QShowEvent* event)
{
    m_parentEdit->setText(m_parent);
    m_nameEdit->setText(m_name);
    m_nameEdit->setFocus();
    QDialog::showEvent(event);
}

int CFolderDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QString CFolderDlg::TargetFolder(const QString& parent, const QString& name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

void CFolderDlg::accept()
{
    m_parent = m_parentEdit->text();
    m_name = m_nameEdit->text();
    const QString path = TargetFolder(m_parent, m_name);
    // One level: the parent must exist and the folder must not.
    if (m_name.isEmpty() || !QDir().mkdir(path)) {
        ShowMessage({ 63187, FormatResString(63187, { path }), MB_OK | MB_ICONWARNING, 63187 });
        return;
    }
    m_name = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QDialog::accept();
}
