#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// One user of the shared user list. The password is its stored form: the
// encoded salted hash, or the clear text an administrator wrote into a file
// that could not be rewritten.
struct tagUSERPROFILE {
    QString name;
    QString password;
    int access = 0; // 2: refused; every other level is let in
    // False when a stored value of the user could not be read (a text longer
    // than the list keeps, a level that is no number, a password hash that
    // does not read or names an absurd cost): the user is refused.
    bool readable = true;
};

// What a typed name and password come to.
enum class LoginCheck { UnknownUser, WrongPassword, Refused, Admitted };

// The optional login of both programs: the users and the switch that turns
// the login on live in section "Users" of the shared "Admin.ini", which an
// administrator writes (the system's file when it holds the section, else the
// operator's; see Profile::AdminSourceOf). The program only rewrites a
// password of the operator's file to replace its clear text, or a hash weaker
// than today's, by a fresh hash.
class CUserList
{
public:
    CUserList();
    ~CUserList();
    CUserList(const CUserList&) = delete;
    CUserList& operator=(const CUserList&) = delete;

    // Reads the switch and the users "User0", "User1", ... up to the first
    // missing one; without users the login is off.
    void Load();
    // True at once when the login is off; otherwise the login dialog, and
    // true only when it ended with OK and an admitted user.
    bool Login(bool logOff);
    // The login without the dialog, checked as the dialog checks with level 2
    // refused (the label browser's hand-off to a print run).
    bool LoginWith(const QString& name, const QString& password);
    QString GetCurrentUserName() const;
    const tagUSERPROFILE* GetCurrentProfile() const { return m_current; }
    bool IsLoginOn() const { return m_access != 0; }
    const std::vector<std::unique_ptr<tagUSERPROFILE>>& GetProfiles() const { return m_profiles; }

    // The first profile of the name, ignoring case; the password compared
    // ignoring case. A user whose stored values cannot be read, and every
    // user of a rule that cannot be read, is Refused whatever refuseLevel2
    // says. Unknown names take as long as wrong passwords. match is set when
    // a user of the name was found.
    LoginCheck Check(
        const QString& name, const QString& password, bool refuseLevel2, const tagUSERPROFILE** match = nullptr) const;

    // The dialog Login shows: true when it ended with OK, the admitted
    // profile in match and the password typed for it in password. Without
    // one (a program without a screen) the login counts as cancelled.
    struct LoginAnswer {
        const tagUSERPROFILE* match = nullptr;
        QString password;
    };
    using LoginDialog = std::function<bool(const CUserList& list, bool logOff, LoginAnswer& answer)>;
    static void SetLoginDialog(LoginDialog dialog);

private:
    // Makes the profile current and renews a stored form weaker than today's.
    void Admit(const tagUSERPROFILE* profile, const QString& password);
    // Replaces the stored password of user n when the file still holds the
    // form read at start; false when the file cannot be written.
    bool StorePassword(int n, const QString& oldForm, const QString& newForm) const;

    int m_access = 0;
    // The administrator's rule binds the login but cannot be read: it stays
    // on and nobody is let in.
    bool m_unreadable = false;
    std::vector<std::unique_ptr<tagUSERPROFILE>> m_profiles;
    const tagUSERPROFILE* m_current = nullptr;
};

extern CUserList g_UserList;
