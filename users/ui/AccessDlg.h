#pragma once

#include <QDialog>
#include <QString>

#include "users/UserList.h"

class QLineEdit;
class QPushButton;

// The numbered texts of the login dialog; each program shows its own.
struct CAccessTexts {
    int unknownUser = 63159;
    int wrongPassword = 63160;
    // 0: users of every access level are let in (a user whose stored values
    // cannot be read is still refused, with the wrong-password text).
    int refusedUser = 63161;
    // The Cancel button's text when the dialog logs off.
    int logOffCancel = 63162;
};

// The login dialog: a user name and a password checked against the user list,
// with as many attempts as the user wants.
class CAccessDlg : public QDialog
{
    Q_OBJECT
public:
    CAccessDlg(const CUserList& list, bool logOff, const CAccessTexts& texts = {}, QWidget* parent = nullptr);
    ~CAccessDlg() override;

    void OnOK();

    QLineEdit* m_userName; // 1317
    QLineEdit* m_password; // 1120
    QPushButton* m_ok; // 1
    QPushButton* m_cancel; // 2

    // Set when the dialog ended with OK: the admitted profile and the
    // password typed for it.
    const tagUSERPROFILE* m_match = nullptr;
    QString m_typedPassword;

private:
    const CUserList& m_list;
    CAccessTexts m_texts;
};

// A login dialog for CUserList that shows this dialog with the given texts
// and answers the admitted profile and the password typed for it.
CUserList::LoginDialog AccessDlgLogin(const CAccessTexts& texts = {});

// Lets CUserList::Login show this dialog, with the program's texts.
void InstallLoginDialog(const CAccessTexts& texts = {});
