#include "users/ui/AccessDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"

namespace
{
// As the program's AppMessageBox: numbered text, help context of the same number.
void Message(int id, unsigned type)
{
    ShowMessage({ id, LoadResString(id), type, id });
}
}

CAccessDlg::CAccessDlg(const CUserList& list, bool logOff, const CAccessTexts& texts, QWidget* parent)
    : QDialog(parent)
    , m_userName(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_list(list)
    , m_texts(texts)
{
    setWindowTitle(tr("User Login"));
    m_userName->setObjectName(QStringLiteral("userName"));
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_ok->setDefault(true);
    if (logOff)
        m_cancel->setText(LoadResString(m_texts.logOffCancel));
    auto* form = new QFormLayout;
    form->addRow(tr("&User name:"), m_userName);
    form->addRow(tr("&Password:"), m_password);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAccessDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_userName->setFocus();
}

CAccessDlg::~CAccessDlg() = default;

void CAccessDlg::OnOK()
{
    const QString name = m_userName->text();
    const QString password = m_password->text();
    const tagUSERPROFILE* match = nullptr;
    LoginCheck check;
    {
        CWaitCursor wait;
        check = m_list.Check(name, password, m_texts.refusedUser != 0, &match);
    }
    switch (check) {
    case LoginCheck::UnknownUser:
        Message(m_texts.unknownUser, MB_OK);
        m_userName->clear();
        m_password->clear();
        m_userName->setFocus();
        return;
    case LoginCheck::WrongPassword:
        Message(m_texts.wrongPassword, MB_OK);
        m_password->clear();
        m_password->setFocus();
        return;
    case LoginCheck::Refused:
        // A program that lets every level in still refuses a user it cannot read.
        Message(m_texts.refusedUser != 0 ? m_texts.refusedUser : m_texts.wrongPassword, MB_OK | MB_ICONERROR);
        m_userName->clear();
        m_password->clear();
        m_userName->setFocus();
        return;
    case LoginCheck::Admitted:
        m_match = match;
        m_typedPassword = password;
        accept();
        return;
    }
}

CUserList::LoginDialog AccessDlgLogin(const CAccessTexts& texts)
{
    return [texts](const CUserList& list, bool logOff, CUserList::LoginAnswer& answer) {
        CAccessDlg dialog(list, logOff, texts);
        if (dialog.exec() != QDialog::Accepted || !dialog.m_match)
            return false;
        answer.match = dialog.m_match;
        answer.password = dialog.m_typedPassword;
        return true;
    };
}

void InstallLoginDialog(const CAccessTexts& texts)
{
    CUserList::SetLoginDialog(AccessDlgLogin(texts));
}
