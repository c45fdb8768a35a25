#include "variables/ui/SerialNumDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "model/Helpers.h"
#include "platform/MessageBox.h"
#include "variables/SerialNumStore.h"

CSerialNumDialog::CSerialNumDialog(QWidget* parent)
    : QDialog(parent), m_name(new QLineEdit(this)), m_value(new QLineEdit(this))
{
    setWindowTitle(tr("New Counter"));
    m_name->setObjectName(QString::number(IDC_NAME));
    m_value->setObjectName(QString::number(IDC_VALUE));
    auto* form = new QFormLayout(this);
    form->addRow(tr("&Name:"), m_name);
    form->addRow(tr("&Start value:"), m_value);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSerialNumDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSerialNumDialog::reject);
}

QString CSerialNumDialog::GetName() const { return m_name->text(); }

void CSerialNumDialog::accept()
{
    if (m_name->text().isEmpty() || m_value->text().isEmpty()) {
        AppMessageBox(63107, MB_OK | MB_ICONWARNING);
        return;
    }
    if (g_SerialNumStore.Lookup(m_name->text())) {
        AppMessageBox(63369, MB_OK | MB_ICONWARNING);
        return;
    }
    if (!g_SerialNumStore.SetValue(m_name->text(), m_value->text())) {
        AppMessageBoxText(FormatResString(63426, {QString::number(CSerialNumStore::kMaxCounters)}), MB_OK | MB_ICONWARNING);
        return;
    }
    QDialog::accept();
}
