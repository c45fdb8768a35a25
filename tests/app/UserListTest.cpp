/*
 * Checks who may log in, from the text of the Admin file to the exit status of the real program.
 * CUserList loads the file, turns clear passwords into hashes on the way and checks names and
 * passwords; a login comes through the dialog or, for a print run, through two lines on standard
 * input. An administrator's file can take the place of the operator's sections. The tests share
 * one Admin path, the global user list, the installed dialog and the environment, so they restore
 * these after use. libsodium is also called directly, to judge the stored hashes independently of
 * the code under test.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sodium.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>

#include "app/Application.h"
#include "app/core/CommandLine.h"
#include "app/core/LoginHandOff.h"
#include "app/core/Quorvane.h"
#include "model/SignData.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "printing/PrintLog.h"
#include "tests/common/LibraryFileName.h"
#include "tests/common/TestSupport.h"
#include "users/PasswordStore.h"
#include "users/SodiumLibrary.h"
#include "users/UserList.h"
#include "users/ui/AccessDlg.h"

namespace
{
QString AdminPath()
{
    return Profile::FilePath(QStringLiteral("Admin"));
}

// Gives the owner write access first, because a test may have left the file read-only and opening
// it would then fail.
void WriteAdmin(const QByteArray& text)
{
    QFile file(AdminPath());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Restores the permissions as well, so a file left read-only by a test is put back to normal
// before it goes.
void RemoveAdmin()
{
    QFile::setPermissions(AdminPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(AdminPath());
}

// The stored password of user n, as the file holds it now.
QString StoredPassword(int n)
{
    // A new QSettings each time, so the answer does not come from the list a test has in memory.
    return QSettings(AdminPath(), QSettings::IniFormat)
        .value(QStringLiteral("Users/User%1/password").arg(n))
        .toString();
}

// Takes the password as it was hashed, that is in small letters for hashes made by the program.
// sodium_init returns 1 when it has already run, so only a negative result is a failure; the
// verify call returns 0 for a match.
bool SodiumVerifies(const QString& hash, const QByteArray& password)
{
    return sodium_init() >= 0
        && crypto_pwhash_str_verify(hash.toLatin1().constData(), password.constData(), password.size()) == 0;
}

// Makes a hash at a chosen cost, as a tool other than the program would. An empty result means
// failure, and callers assert against it before they use the hash.
QByteArray SodiumHash(const QByteArray& password, unsigned long long ops, size_t mem)
{
    char out[crypto_pwhash_STRBYTES];
    if (sodium_init() < 0 || crypto_pwhash_str(out, password.constData(), password.size(), ops, mem) != 0)
        return QByteArray();
    return QByteArray(out);
}

// The users most cases check against.
const QByteArray kUsers = "[Users]\n"
                          "access=1\n"
                          "User0\\name=anna\n"
                          "User0\\password=Secret\n"
                          "User0\\access=0\n"
                          "User1\\name=Anna\n"
                          "User1\\password=other\n"
                          "User1\\access=0\n"
                          "User2\\name=carl\n"
                          "User2\\password=carlpw\n"
                          "User2\\access=2\n";

class UserListTest : public ::testing::Test
{
protected:
    void SetUp() override { RemoveAdmin(); }
    // The file is removed before the global list is loaded, so that list ends up without users and
    // without a login. The system folder is reset before that, or the load would still read the
    // administrator's file of a test.
    void TearDown() override
    {
        CUserList::SetLoginDialog(nullptr);
        Profile::SetSystemConfigFolder(QString());
        RemoveAdmin();
        g_UserList.Load();
    }

    // Runs the login with the real dialog; act drives the dialog once it shows.
    bool LoginWithDialog(
        CUserList& list, bool logOff, const std::function<void(CAccessDlg&)>& act, const CAccessTexts& texts = {})
    {
        InstallLoginDialog(texts);
        // Stays false if no dialog ever showed, so a login that returned without asking cannot
        // pass for one that was driven.
        bool acted = false;
        // Login does not return while the dialog is open, so the work is queued beforehand and
        // runs in the dialog's event loop. A dialog that act leaves open is rejected, or the test
        // would hang.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<CAccessDlg*>(w);
                if (dialog && dialog->isVisible()) {
                    acted = true;
                    act(*dialog);
                    if (dialog->isVisible())
                        dialog->reject();
                    return;
                }
            }
        });
        const bool result = list.Login(logOff);
        EXPECT_TRUE(acted);
        return result;
    }
};
}

TEST_F(UserListTest, LoadReadsUsersUpToTheFirstGap)
{
    const QByteArray longText(1025, 'x');
    // The switch is an unsigned 32-bit value: 4294967295 still turns the login on, while
    // 4294967296 is one too large and leaves it off. Users are counted from User0 and the first
    // missing number ends the list, so User2 after a gap is not read. The text of 1025 bytes is
    // one more than a value may have. A level that is no number gives 0 and marks the user
    // unreadable.
    const struct {
        const char* what;
        QByteArray file;
        bool loginOn;
        QStringList names;
        std::vector<int> levels;
        std::vector<bool> readable;
    } cases[] = {
        { "no file", QByteArray(), false, {}, {}, {} },
        { "switch without User0", "[Users]\naccess=1\nUser1\\name=bob\n", false, {}, {}, {} },
        { "User0 and User2 only", "[Users]\naccess=1\nUser0\\name=anna\nUser0\\access=3\nUser2\\name=carl\n", true,
            { "anna" }, { 3 }, { true } },
        { "users without the switch", "[Users]\nUser0\\name=anna\n", false, { "anna" }, { 0 }, { true } },
        { "sections written as keys", "[Users]\naccess=1\n[Users\\User0]\nname=anna\naccess=2\n", true, { "anna" },
            { 2 }, { true } },
        { "switch too large for 32 bits", "[Users]\naccess=4294967296\nUser0\\name=anna\n", false, { "anna" }, { 0 },
            { true } },
        // A value of a user that cannot be read refuses that user.
        { "largest 32-bit switch and levels",
            "[Users]\naccess=4294967295\nUser0\\name=a\nUser0\\access=-1\n"
            "User1\\name=b\nUser1\\access=twelve\nUser1\\password="
                + longText + "\n",
            true, { "a", "b" }, { -1, 0 }, { true, false } },
        { "a name over 1024 bytes", "[Users]\naccess=1\nUser0\\name=" + longText + "\n", true, { "" }, { 0 },
            { false } },
        { "a value of another kind", "[Users]\naccess=1\nUser0\\name=a\nUser0\\password=@Rect(0 0 1 1)\n", true,
            { "a" }, { 0 }, { false } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveAdmin();
        // An empty text in the table stands for no file at all, not for an empty one.
        if (!c.file.isEmpty())
            WriteAdmin(c.file);
        CUserList list;
        list.Load();
        EXPECT_EQ(list.IsLoginOn(), c.loginOn);
        QStringList names;
        std::vector<int> levels;
        std::vector<bool> readable;
        for (const auto& p : list.GetProfiles()) {
            names << p->name;
            levels.push_back(p->access);
            readable.push_back(p->readable);
            // None of the rows has a password that can be read, so the field stays empty even for
            // the one with 1025 bytes. The readable mark is what tells such a user from one
            // without a password.
            EXPECT_TRUE(p->password.isEmpty());
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(readable, c.readable);
        EXPECT_EQ(list.GetCurrentProfile(), nullptr);
        // Without the login on, Login lets everyone in and asks nothing.
        if (!c.loginOn) {
            EXPECT_TRUE(list.Login(false));
        }
    }
}

TEST_F(UserListTest, StoredValuesThatCannotBeReadRefuseTheUser)
{
    // Hashes that name a cost far beyond today's: checking one would take
    // gigabytes or minutes, so it is not checked at all.
    const QByteArray hash
        = SodiumHash("horse staple", crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    // The replacements below need exactly these parameters. With other ones they would change
    // nothing, and the two costly hashes would be plain valid ones.
    ASSERT_TRUE(hash.startsWith("$argon2id$v=19$m=65536,t=2,p=1$"));
    QByteArray hugeMemory = hash;
    // The memory is given in KiB: 65536 is 64 MiB and 2097152 is 2 GiB. The rest of the hash stays
    // well formed, so it is the cost alone that has it refused.
    hugeMemory.replace("m=65536", "m=2097152");
    QByteArray hugeTime = hash;
    hugeTime.replace("t=2,", "t=1000,");
    const QByteArray longText(1025, 'x');
    WriteAdmin("[Users]\naccess=1\n"
               "User0\\name=long\nUser0\\password="
        + longText
        + "\n"
          "User1\\name=level\nUser1\\password=pw\nUser1\\access=twelve\n"
          "User2\\name=memory\nUser2\\password=\""
        + hugeMemory
        + "\"\n"
          "User3\\name=time\nUser3\\password=\""
        + hugeTime
        + "\"\n"
          "User4\\name=mira\nUser4\\password=\""
        + hash
        + "\"\n"
          // The settings reader's own forms that read as nothing.
          "User5\\name=bytes\nUser5\\password=@ByteArray()\n"
          "User6\\name=invalid\nUser6\\password=@Invalid()\n"
          "User7\\name=null\nUser7\\password=@Variant(\\0\\0\\0\\n\\xff\\xff\\xff\\xff)\n"
          "User8\\name=@Invalid()\nUser8\\password=pw\n"
          // An empty password written as such, and none written at all.
          "User9\\name=blank\nUser9\\password=\n"
          "User10\\name=none\nUser10\\access=1\n");
    // Taken before the load, which is the moment when clear passwords are rewritten. The clear
    // passwords here belong to users that are refused, so the file must stay the same byte for
    // byte.
    const QByteArray before = ReadFileBytes(AdminPath());
    CUserList list;
    list.Load();
    // Refused means that the user's entry is unusable whatever is typed; WrongPassword means that
    // the entry is sound and did not match. The user with an empty password and the one with none
    // are sound entries and are admitted with nothing typed, but not with an x.
    const struct {
        const char* name;
        const char* password;
        LoginCheck check;
    } cases[] = {
        // An over-long password once counted as empty.
        { "long", "", LoginCheck::Refused },
        { "long", "x", LoginCheck::Refused },
        { "level", "pw", LoginCheck::Refused },
        { "memory", "horse staple", LoginCheck::Refused },
        { "time", "horse staple", LoginCheck::Refused },
        { "mira", "horse staple", LoginCheck::Admitted },
        { "mira", "", LoginCheck::WrongPassword },
        { "nobody", "", LoginCheck::UnknownUser },
        { "bytes", "", LoginCheck::Refused },
        { "bytes", "x", LoginCheck::Refused },
        { "invalid", "", LoginCheck::Refused },
        { "null", "", LoginCheck::Refused },
        { "", "pw", LoginCheck::Refused },
        { "blank", "", LoginCheck::Admitted },
        { "blank", "x", LoginCheck::WrongPassword },
        { "none", "", LoginCheck::Admitted },
        { "none", "x", LoginCheck::WrongPassword },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.password);
        // Level 2 let in, as the browser does: the refusal is the value's.
        EXPECT_EQ(list.Check(QString::fromLatin1(c.name), QString::fromLatin1(c.password), false), c.check);
    }
    // The login itself has to follow the check: an unreadable password must not be taken for an
    // empty one, and no user becomes current.
    EXPECT_FALSE(list.LoginWith(QStringLiteral("long"), QString()));
    EXPECT_EQ(list.GetCurrentProfile(), nullptr);
    // Nothing of what could not be read was rewritten.
    EXPECT_EQ(ReadFileBytes(AdminPath()), before);

    // The dialog says so with the refusal; a program that lets every level
    // in says the password is wrong.
    for (const CAccessTexts& texts : { CAccessTexts {}, CAccessTexts { 61223, 61224, 0, 57665 } })
        for (const char* name : { "long", "bytes" }) {
            SCOPED_TRACE(name);
            MessageRecorder messages;
            EXPECT_FALSE(LoginWithDialog(
                list, false,
                [name](CAccessDlg& d) {
                    QTest::keyClicks(d.m_userName, QLatin1String(name));
                    QTest::mouseClick(d.m_ok, Qt::LeftButton);
                },
                texts));
            // The second set of texts has 0 for a refused user, and the dialog then falls back to
            // its message for a wrong password.
            ASSERT_EQ(messages.Ids(), std::vector<int> { texts.refusedUser ? texts.refusedUser : texts.wrongPassword });
            EXPECT_EQ(messages.Messages()[0].type, unsigned(MB_OK | MB_ICONERROR));
        }
}

TEST_F(UserListTest, DialogChecksNameThenPasswordThenLevel)
{
    WriteAdmin(kUsers);
    CUserList list;
    list.Load();
    ASSERT_EQ(list.GetProfiles().size(), 3u);

    enum Focus { Name, Password };
    // The rows show the order of the checks. The user carl has level 2: with the right password he
    // gets the refusal, with a wrong one the password message, so the level is not given away. The
    // names anna and Anna are the same to the check, and the first profile is the one compared, so
    // the password of the second never fits. After a wrong password the name stays for another
    // try; after the other messages it is cleared.
    const struct {
        const char* name;
        const char* password;
        std::vector<int> messages;
        unsigned type;
        const char* nameAfter;
        Focus focus;
        const char* admitted; // nullptr: the dialog stays open
    } cases[] = {
        { "anna", "Secret", {}, 0, "", Name, "anna" },
        { "ANNA", "Secret", {}, 0, "", Name, "anna" },
        { "anna", "sECRET", {}, 0, "", Name, "anna" },
        { "anna", "Secret1", { 63160 }, MB_OK, "anna", Password, nullptr },
        { "anna", "", { 63160 }, MB_OK, "anna", Password, nullptr },
        // Only the first profile of a name is checked.
        { "Anna", "other", { 63160 }, MB_OK, "Anna", Password, nullptr },
        { "carl", "carlpw", { 63161 }, MB_OK | MB_ICONERROR, "", Name, nullptr },
        { "carl", "CARLPW", { 63161 }, MB_OK | MB_ICONERROR, "", Name, nullptr },
        { "carl", "wrong", { 63160 }, MB_OK, "carl", Password, nullptr },
        { "dave", "Secret", { 63159 }, MB_OK, "", Name, nullptr },
        { "", "", { 63159 }, MB_OK, "", Name, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.password);
        MessageRecorder messages;
        // The list lives across the rows, so from the first row on anna is the current user. A
        // failed login must leave that as it is.
        const tagUSERPROFILE* before = list.GetCurrentProfile();
        bool stayedOpen = false;
        const bool result = LoginWithDialog(list, false, [&](CAccessDlg& dialog) {
            EXPECT_EQ(dialog.m_password->echoMode(), QLineEdit::Password);
            QTest::keyClicks(dialog.m_userName, QString::fromUtf8(c.name));
            QTest::keyClicks(dialog.m_password, QString::fromUtf8(c.password));
            // Return in the password field has to act like the OK button.
            QTest::keyClick(dialog.m_password, Qt::Key_Return);
            // Noted before any second attempt, because the dialog may be closed by the time Login
            // returns.
            stayedOpen = dialog.isVisible();
            if (!stayedOpen)
                return;
            EXPECT_EQ(dialog.m_userName->text(), QString::fromUtf8(c.nameAfter));
            EXPECT_TRUE(dialog.m_password->text().isEmpty());
            EXPECT_EQ(dialog.focusWidget(), c.focus == Name ? dialog.m_userName : dialog.m_password);
            // Any number of attempts: the next one still gets in.
            if (c.focus == Password && QString::fromUtf8(c.nameAfter) == QLatin1String("anna")) {
                QTest::keyClicks(dialog.m_password, QStringLiteral("secret"));
                QTest::mouseClick(dialog.m_ok, Qt::LeftButton);
            }
        });
        EXPECT_EQ(messages.Ids(), c.messages);
        // The text shown must be the plain resource of its number, with nothing filled in.
        for (const MessageRequest& m : messages.Messages()) {
            EXPECT_EQ(m.type, c.type);
            EXPECT_EQ(m.text, LoadResString(m.stringId));
        }
        if (c.admitted) {
            EXPECT_FALSE(stayedOpen);
            EXPECT_TRUE(result);
            EXPECT_EQ(list.GetCurrentUserName(), c.admitted);
            // Compared by address, since the second profile has the same name apart from its
            // capital.
            EXPECT_EQ(list.GetCurrentProfile(), list.GetProfiles()[0].get());
        } else if (QString::fromUtf8(c.nameAfter) == QLatin1String("anna")) {
            EXPECT_TRUE(stayedOpen);
            EXPECT_TRUE(result);
            EXPECT_EQ(list.GetCurrentUserName(), "anna");
        } else {
            EXPECT_TRUE(stayedOpen);
            EXPECT_FALSE(result);
            EXPECT_EQ(list.GetCurrentProfile(), before);
        }
    }
}

TEST_F(UserListTest, OnlyOkWithAnAdmittedUserLogsIn)
{
    WriteAdmin(kUsers);
    CUserList list;
    list.Load();
    // A user is logged in first, so the cases below can show that an abandoned login keeps the
    // current user and does not clear it.
    ASSERT_TRUE(list.LoginWith(QStringLiteral("anna"), QStringLiteral("Secret")));
    const tagUSERPROFILE* anna = list.GetCurrentProfile();

    // Five ways to end the dialog without an admitted user. One of them calls accept directly:
    // closing with success is not enough, a matching user must have been found as well.
    const struct {
        const char* what;
        std::function<void(CAccessDlg&)> act;
    } ends[] = {
        { "Escape", [](CAccessDlg& d) { QTest::keyClick(d.m_userName, Qt::Key_Escape); } },
        { "close box", [](CAccessDlg& d) { d.close(); } },
        { "Cancel", [](CAccessDlg& d) { QTest::mouseClick(d.m_cancel, Qt::LeftButton); } },
        { "accepted without a match", [](CAccessDlg& d) { d.accept(); } },
        { "refused user, then Cancel",
            [](CAccessDlg& d) {
                QTest::keyClicks(d.m_userName, QStringLiteral("carl"));
                QTest::keyClicks(d.m_password, QStringLiteral("carlpw"));
                QTest::mouseClick(d.m_ok, Qt::LeftButton);
                QTest::mouseClick(d.m_cancel, Qt::LeftButton);
            } },
    };
    for (const bool logOff : { false, true }) {
        for (const auto& end : ends) {
            SCOPED_TRACE(std::string(end.what) + (logOff ? " (log off)" : ""));
            MessageRecorder messages;
            QString cancelText;
            EXPECT_FALSE(LoginWithDialog(list, logOff, [&](CAccessDlg& d) {
                cancelText = d.m_cancel->text();
                end.act(d);
            }));
            EXPECT_EQ(list.GetCurrentProfile(), anna);
            // When logging off, the Cancel button has a text of its own; at a start it must not
            // have that text.
            if (logOff)
                EXPECT_EQ(cancelText, LoadResString(63162));
            else
                EXPECT_NE(cancelText, LoadResString(63162));
        }
    }
    // Were this resource missing, the comparison above could hold between two empty texts.
    EXPECT_FALSE(LoadResString(63162).isEmpty());

    // Logging off into another user changes the current user.
    EXPECT_TRUE(LoginWithDialog(list, true, [](CAccessDlg& d) {
        QTest::keyClicks(d.m_userName, QStringLiteral("ANNA"));
        QTest::keyClicks(d.m_password, QStringLiteral("SECRET"));
        QTest::mouseClick(d.m_ok, Qt::LeftButton);
    }));
    // Name and password match in capitals too, and the search ends at the first profile again, so
    // the address is the same as before.
    EXPECT_EQ(list.GetCurrentProfile(), anna);

    // Without a dialog (no screen) the login counts as cancelled.
    CUserList::SetLoginDialog(nullptr);
    EXPECT_FALSE(list.Login(false));
    EXPECT_EQ(list.GetCurrentProfile(), anna);
}

TEST_F(UserListTest, BrowserTextsLetEveryLevelIn)
{
    WriteAdmin(kUsers);
    CUserList list;
    list.Load();
    // The browser's numbers; its Cancel text is one of this table's here.
    const CAccessTexts browser { 61223, 61224, 0, 57665 };
    MessageRecorder messages;
    QString cancelText;
    EXPECT_TRUE(LoginWithDialog(
        list, true,
        [&](CAccessDlg& d) {
            cancelText = d.m_cancel->text();
            // Three attempts in one dialog. The unknown name is cleared, so carl can be typed
            // right after it; the wrong password leaves his name in place and empties its own
            // field, so the last attempt types the password alone.
            QTest::keyClicks(d.m_userName, QStringLiteral("dave"));
            QTest::mouseClick(d.m_ok, Qt::LeftButton);
            QTest::keyClicks(d.m_userName, QStringLiteral("carl"));
            QTest::keyClicks(d.m_password, QStringLiteral("x"));
            QTest::mouseClick(d.m_ok, Qt::LeftButton);
            QTest::keyClicks(d.m_password, QStringLiteral("carlpw"));
            QTest::mouseClick(d.m_ok, Qt::LeftButton);
        },
        browser));
    // There are two messages for three attempts: carl's level of 2, which the default texts
    // refuse, is admitted here.
    EXPECT_EQ(messages.Ids(), (std::vector<int> { 61223, 61224 }));
    EXPECT_EQ(cancelText, LoadResString(57665));
    EXPECT_EQ(list.GetCurrentUserName(), "carl");
}

TEST_F(UserListTest, ClearPasswordsBecomeHashesAtTheFirstLoad)
{
    // The password of erin is quoted because of its comma, which would otherwise split the value
    // into a list. The two bytes C3 A4 are one letter in UTF-8, so the folding to small letters is
    // tested outside ASCII as well.
    WriteAdmin(kUsers + "User3\\name=erin\nUser3\\password=\"Sp\xC3\xA4t, sehr sp\xC3\xA4t\"\n");
    CUserList list;
    list.Load();

    const QByteArray bytes = ReadFileBytes(AdminPath());
    // The file is searched in small letters, so neither the typed form nor the folded one may be
    // left in it.
    for (const char* clear : { "secret", "other", "carlpw", "sp\xC3\xA4t" })
        EXPECT_FALSE(bytes.toLower().contains(clear)) << clear;
    // What gets hashed is the password in small letters, and that is why logins ignore case
    // although a hash cannot be compared that way.
    const QByteArray folded[] = { "secret", "other", "carlpw", "sp\xC3\xA4t, sehr sp\xC3\xA4t" };
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const QString stored = StoredPassword(n);
        EXPECT_TRUE(stored.startsWith(QLatin1String("$argon2id$"))) << stored.toStdString();
        EXPECT_TRUE(SodiumVerifies(stored, folded[n]));
        // The list in memory must hold the new hash too, or the next check would still compare
        // with the clear password.
        EXPECT_EQ(list.GetProfiles()[size_t(n)]->password, stored);
        EXPECT_FALSE(PasswordNeedsRenewal(stored));
    }
    // The rest of the section is as it was, and a second load changes nothing.
    CUserList again;
    again.Load();
    // Hashes are salted, so hashing anything a second time would change the bytes; equality shows
    // that stored hashes are left alone.
    EXPECT_EQ(ReadFileBytes(AdminPath()), bytes);
    EXPECT_EQ(again.GetProfiles()[2]->access, 2);
    EXPECT_TRUE(again.IsLoginOn());
    EXPECT_TRUE(again.LoginWith(QStringLiteral("Erin"), QStringLiteral("SPÄT, SEHR SPÄT")));
    // Only case is folded: an added space or a missing last letter is a different password.
    EXPECT_FALSE(again.LoginWith(QStringLiteral("anna"), QStringLiteral("Secret ")));
    EXPECT_FALSE(again.LoginWith(QStringLiteral("anna"), QStringLiteral("Secre")));
}

TEST_F(UserListTest, HashesMadeElsewhereLogInAndWeakOnesAreRenewed)
{
    // An administrator's tool hashes the password in small letters; the
    // second hash is made at the library's lowest cost, and left unquoted.
    const QByteArray strong
        = SodiumHash("horse staple", crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    const QByteArray weak = SodiumHash("battery", crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    ASSERT_FALSE(strong.isEmpty());
    ASSERT_FALSE(weak.isEmpty());
    // A hash has commas between its parameters, and the settings reader splits an unquoted one
    // into a list. The user otto checks that the parts are joined again to the same text.
    WriteAdmin("[Users]\naccess=1\nUser0\\name=mira\nUser0\\password=\"" + strong
        + "\"\nUser1\\name=otto\n"
          "User1\\password="
        + weak + "\nUser2\\name=rolf\nUser2\\password=$argon2id$v=19$damaged\n");
    CUserList list;
    list.Load();
    // Loading leaves both hashes as they are, even the one of lowest cost: a hash cannot be
    // strengthened without the password.
    EXPECT_EQ(StoredPassword(0), QString::fromLatin1(strong));
    EXPECT_EQ(list.GetProfiles()[1]->password, QString::fromLatin1(weak));
    // A damaged hash is no clear password: it is kept and matches nothing.
    EXPECT_EQ(StoredPassword(2), "$argon2id$v=19$damaged");
    // The stored text typed as the password must not match, which it would if the entry were
    // compared as a clear password.
    EXPECT_FALSE(list.LoginWith(QStringLiteral("rolf"), QStringLiteral("$argon2id$v=19$damaged")));

    EXPECT_FALSE(list.LoginWith(QStringLiteral("mira"), QStringLiteral("horse staples")));
    EXPECT_TRUE(list.LoginWith(QStringLiteral("mira"), QStringLiteral("Horse Staple")));
    // A login with a hash of sufficient cost writes nothing.
    EXPECT_EQ(StoredPassword(0), QString::fromLatin1(strong));

    // The moment of a successful login is when the password is known, so that is when the hash of
    // lowest cost is replaced. The user stays the same and the new hash is made from the small
    // letters.
    EXPECT_TRUE(list.LoginWith(QStringLiteral("otto"), QStringLiteral("BATTERY")));
    const QString renewed = StoredPassword(1);
    EXPECT_NE(renewed, QString::fromLatin1(weak));
    EXPECT_TRUE(SodiumVerifies(renewed, "battery"));
    // A result of 0 means that the hash already has the parameters asked for.
    EXPECT_EQ(crypto_pwhash_str_needs_rehash(renewed.toLatin1().constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                  crypto_pwhash_MEMLIMIT_INTERACTIVE),
        0);
    EXPECT_EQ(list.GetCurrentUserName(), "otto");
}

TEST(SodiumLibrary, FindsEveryFunctionInTheLinkedLibrary)
{
    QString error;
    const SodiumFunctions* functions = SodiumLibrary().Functions(&error);
    // A null table means that the library or one of its functions was not found; the reason is
    // then in the error text.
    ASSERT_NE(functions, nullptr) << error.toStdString();
    ExpectTableMatchesLinkedLibrary(*functions);
}

// Without libsodium, or with a library of that name that lacks its
// functions, no password matches, clear or hashed, and clear passwords stay
// as they are until a hash can be made.
TEST_F(UserListTest, WithoutTheHashLibraryNoOneLogsIn)
{
    // Made through the linked library before the program's own lookup is pointed elsewhere, so a
    // valid hash exists that the program cannot check.
    const QByteArray strong
        = SodiumHash("horse staple", crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    ASSERT_FALSE(strong.isEmpty());
    const QByteArray users = kUsers + "User3\\name=mira\nUser3\\password=\"" + strong + "\"\nUser3\\access=0\n";
    // The first name is not found at all; the second is a real library without the functions, so
    // loading succeeds and the lookup of the functions fails.
    for (const char* fileName : { "libnonexistent.so.1", "libz.so.1" }) {
        SCOPED_TRACE(fileName);
        WriteAdmin(users);
        // Redirects the lookup for as long as this object lives; at the end of each pass the real
        // library is found again, which the logins after the loop rely on.
        CLibraryFileName<SodiumFunctions> missing(SodiumLibrary(), fileName);
        CUserList list;
        list.Load();
        EXPECT_EQ(ReadFileBytes(AdminPath()), users);
        EXPECT_TRUE(list.IsLoginOn());
        // A clear password is not compared directly when hashing fails, although it would match
        // here. The login stays on, so a missing library locks users out and does not let them in.
        EXPECT_EQ(list.Check(QStringLiteral("anna"), QStringLiteral("Secret"), false), LoginCheck::WrongPassword);
        EXPECT_EQ(list.Check(QStringLiteral("mira"), QStringLiteral("horse staple"), false), LoginCheck::WrongPassword);
        EXPECT_FALSE(list.LoginWith(QStringLiteral("anna"), QStringLiteral("Secret")));
        EXPECT_FALSE(list.LoginWith(QStringLiteral("mira"), QStringLiteral("horse staple")));
        EXPECT_TRUE(list.GetCurrentUserName().isEmpty());
        // An empty result is the sign of a failed hash; a caller must not store it, as an empty
        // password would admit anyone who types nothing.
        EXPECT_TRUE(HashPassword(QStringLiteral("Secret")).isEmpty());
    }

    // Once the library is found again the same users log in.
    CUserList list;
    list.Load();
    EXPECT_TRUE(list.LoginWith(QStringLiteral("mira"), QStringLiteral("Horse Staple")));
    EXPECT_TRUE(list.LoginWith(QStringLiteral("anna"), QStringLiteral("Secret")));
    EXPECT_FALSE(ReadFileBytes(AdminPath()).contains("Secret"));
}

TEST_F(UserListTest, ReadOnlyFileStillLogsInAndIsNotWritten)
{
    WriteAdmin(kUsers);
    ASSERT_TRUE(QFile::setPermissions(AdminPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QByteArray before = ReadFileBytes(AdminPath());
    CUserList list;
    list.Load();
    // The hash could not be stored, so the list keeps the clear password, and the logins below
    // still fold case, take the first profile of a name and refuse level 2.
    EXPECT_EQ(list.GetProfiles()[0]->password, "Secret");
    EXPECT_TRUE(list.LoginWith(QStringLiteral("Anna"), QStringLiteral("SECRET")));
    EXPECT_FALSE(list.LoginWith(QStringLiteral("anna"), QStringLiteral("other")));
    EXPECT_FALSE(list.LoginWith(QStringLiteral("carl"), QStringLiteral("carlpw")));
    EXPECT_EQ(list.GetCurrentUserName(), "anna");
    EXPECT_EQ(ReadFileBytes(AdminPath()), before);
}

TEST_F(UserListTest, AnAdministratorsFileBindsTheLoginAndThePrintLog)
{
    // Stands in for the folder of the administrator's file, so the test does not touch the
    // system's own; TearDown resets it.
    QTemporaryDir system;
    const QString systemAdmin = system.filePath(QStringLiteral("Admin.ini"));
    Profile::SetSystemConfigFolder(system.path());
    QTemporaryDir elsewhere;
    // Kept so that the operator's folder can be switched for one load and then put back.
    const QByteArray ownConfig = qgetenv("QUORVANE_CONFIG");
    const QByteArray rule = "[Users]\naccess=1\nUser0\\name=anna\nUser0\\password=Secret\n"
                            "[Print Logging]\nmode=2\nduration=30\n";
    // What an operator would write to print without login and log.
    const QByteArray own = "[Users]\naccess=0\nUser0\\name=mallory\nUser0\\password=mine\n"
                           "[Print Logging]\nmode=0\n";
    // The administrator's file is taken section by section. With both sections present nothing of
    // the operator's file counts: anna is admitted, mallory unknown and the log mode 2. With the
    // print log alone, mode 1 applies and mallory is still admitted; with the users alone, the
    // operator's mode 0 stays.
    const struct {
        const char* what;
        QByteArray system; // empty: a folder stands in the file's place
        QByteArray operators; // empty: none
        bool configElsewhere;
        bool loginOn;
        LoginCheck anna;
        LoginCheck mallory;
        int logMode;
    } cases[] = {
        { "operator's file missing", rule, {}, false, true, LoginCheck::Admitted, LoginCheck::UnknownUser, 2 },
        { "operator's file turns both off", rule, own, false, true, LoginCheck::Admitted, LoginCheck::UnknownUser, 2 },
        { "operator's folder elsewhere", rule, own, true, true, LoginCheck::Admitted, LoginCheck::UnknownUser, 2 },
        // The sections the administrator did not write stay the operator's.
        { "only the print log bound", "[Print Logging]\nmode=1\n", own, false, false, LoginCheck::UnknownUser,
            LoginCheck::Admitted, 1 },
        { "only the login bound", "[Users]\naccess=1\nUser0\\name=anna\nUser0\\password=Secret\n", own, false, true,
            LoginCheck::Admitted, LoginCheck::UnknownUser, 0 },
        // A rule that cannot be read lets nobody in and logs every job.
        { "administrator's file unreadable", {}, own, false, true, LoginCheck::Refused, LoginCheck::Refused, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A pass may have left a file or a folder under this name. Each call removes one kind and
        // fails harmlessly on the other.
        QFile::remove(systemAdmin);
        QDir(systemAdmin).removeRecursively();
        // A folder in the place of the file exists but cannot be read as one, which must not be
        // treated like a missing file.
        if (c.system.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(systemAdmin));
        } else {
            QFile file(systemAdmin);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.system);
        }
        RemoveAdmin();
        if (!c.operators.isEmpty())
            WriteAdmin(c.operators);
        if (c.configElsewhere)
            qputenv("QUORVANE_CONFIG", elsewhere.path().toLocal8Bit());
        CUserList list;
        list.Load();
        CPrintLog log;
        log.LoadSettings();
        // Put back before the next pass, where RemoveAdmin and WriteAdmin need the usual folder
        // again.
        qputenv("QUORVANE_CONFIG", ownConfig);
        EXPECT_EQ(list.IsLoginOn(), c.loginOn);
        // The password is typed in small letters although the file has a capital, so a clear
        // password from the administrator is folded like the others.
        EXPECT_EQ(list.Check(QStringLiteral("anna"), QStringLiteral("secret"), true), c.anna);
        EXPECT_EQ(list.Check(QStringLiteral("mallory"), QStringLiteral("mine"), true), c.mallory);
        EXPECT_EQ(log.GetMode(), c.logMode);
        // The administrator's file is only read: its clear password stays.
        if (!c.system.isEmpty()) {
            // The operator's file would have its clear passwords replaced by hashes at this load;
            // here the bytes must not change.
            EXPECT_EQ(ReadFileBytes(systemAdmin), c.system);
        }
    }
}

TEST(LoginHandOffTest, ReadsTwoLinesFromAClosedPipeOnly)
{
    // The input must have a name that is not empty and a password line, which may be empty, and
    // nothing after them. The long row has 5 + 4092 + 1 = 4098 bytes, two more than 4 KiB. A line
    // end may be LF or CR LF, and the last one may be missing.
    const struct {
        const char* what;
        QByteArray input;
        bool closed;
        bool ok;
        const char* name;
        const char* password;
    } cases[] = {
        { "two lines", "anna\nSecret\n", true, true, "anna", "Secret" },
        { "CR LF", "anna\r\nSecret\r\n", true, true, "anna", "Secret" },
        { "no last line end", "anna\nS\xC3\xA4t x", true, true, "anna", "S\xC3\xA4t x" },
        { "empty password", "anna\n\n", true, true, "anna", "" },
        { "nothing", "", true, false, "", "" },
        { "name only", "anna", true, false, "", "" },
        { "empty name", "\nSecret\n", true, false, "", "" },
        { "a third line", "anna\nSecret\nmore\n", true, false, "", "" },
        { "over 4 KiB", "anna\n" + QByteArray(4092, 'x') + "\n", true, false, "", "" },
        { "never closed", "anna\nSecret\n", false, false, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The whole input is written before anyone reads it; even the longest row fits into a
        // pipe's buffer, so the write does not block.
        ASSERT_EQ(write(fds[1], c.input.constData(), size_t(c.input.size())), c.input.size());
        // Closing the write end is what the reader sees as the end of the input. Left open, the
        // two complete lines do not suffice and the read gives up after its time limit.
        if (c.closed)
            close(fds[1]);
        // Filled beforehand, so the rows that fail also show that both texts are emptied and no
        // partial login is handed back.
        QString name = QStringLiteral("x");
        QString password = QStringLiteral("y");
        EXPECT_EQ(ReadLoginHandOff(fds[0], 300, name, password), c.ok);
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_EQ(password, QString::fromUtf8(c.password));
        close(fds[0]);
        // In the other rows this end is already closed, and closing the number again could hit a
        // descriptor opened since.
        if (!c.closed)
            close(fds[1]);
    }
    // A terminal is never read.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    // Where no pseudo-terminal can be had, the call gives -1 and this part is skipped.
    if (terminal >= 0) {
        QString name;
        QString password;
        EXPECT_FALSE(ReadLoginHandOff(terminal, 300, name, password));
        close(terminal);
    }
}

namespace
{
// Standard input replaced by a pipe that holds the text, for one start-up.
class StandardInput
{
public:
    // The write end is closed before the swap, so the start-up finds a complete input with its
    // end. The real standard input is kept as a duplicate, and the pipe's first descriptor is
    // closed because standard input now refers to it.
    explicit StandardInput(const QByteArray& text)
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        EXPECT_EQ(write(fds[1], text.constData(), size_t(text.size())), text.size());
        close(fds[1]);
        m_saved = dup(STDIN_FILENO);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
    }
    // Putting the saved descriptor back also closes the pipe, as standard input was the last
    // reference to its read end.
    ~StandardInput()
    {
        dup2(m_saved, STDIN_FILENO);
        close(m_saved);
    }

private:
    int m_saved = -1;
};

CCommandLine Line(const QStringList& args)
{
    CCommandLine line;
    line.ParseCommandLine(args);
    return line;
}
}

TEST_F(UserListTest, PrintRunTakesTheBrowsersLoginAndThePrintLogNamesTheUser)
{
    ResetLabelState();
    ASSERT_TRUE(CQuorvane::InstallDataFiles());
    // Switches the log on in the same file as the users, so one LoadSettings call sets up both the
    // login and the log.
    WriteAdmin(kUsers + "[Print Logging]\nmode=1\n");
    QFile::remove(CPrintLog::FilePath());
    const QStringList print = { "/p", "/srv/labels/a.labz" };
    // The right login has to stay last: the print log written after the loop names the user it
    // leaves in the global list.
    const struct {
        const char* what;
        QStringList args;
        QByteArray handOff;
        bool ok;
    } cases[] = {
        { "wrong password", print, "anna\nwrong\n", false },
        { "refused user", print, "carl\ncarlpw\n", false },
        { "no hand-off", print, "", false },
        // Only a print run takes a hand-off: a plain start shows the dialog.
        { "plain start", {}, "anna\nSecret\n", false },
        { "right login", print, "ANNA\nsecret\n", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CQuorvane app;
        MessageRecorder messages;
        {
            // Lives for the one call only, so that standard input is restored before the checks.
            StandardInput input(c.handOff);
            EXPECT_EQ(app.LoadSettings(Line(c.args)), c.ok);
        }
        EXPECT_EQ(app.LoginCancelled(), !c.ok);
        EXPECT_EQ(g_UserList.GetCurrentUserName(), c.ok ? "anna" : "");
        // A print run has nobody to answer a message, so a wrong hand-off ends without one.
        EXPECT_TRUE(messages.Empty());
    }

    CSignData doc;
    doc.OnNewDocument();
    g_PrintLog.Close();
    // A job is begun, given its quantity and then appended; the record takes the current user's
    // name at some point on this way.
    g_PrintLog.BeginJob(&doc, true);
    g_PrintLog.AddQuantity(2);
    g_PrintLog.Append();
    g_PrintLog.Close();
    {
        // The database and its query live in this block, because removeDatabase needs the
        // connection to be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("userlog"));
        db.setDatabaseName(CPrintLog::FilePath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT \"User\" FROM \"PrintLog\"")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "anna");
        // One job of quantity 2 gives one record, not two.
        EXPECT_FALSE(q.next());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("userlog"));
    QFile::remove(CPrintLog::FilePath());
    RemoveAdmin();
    // Loaded after the Admin file is gone, so the global log returns to its defaults for later
    // tests.
    g_PrintLog.LoadSettings();
    ResetLabelState();
}

TEST(LoginProgramTest, PrintRunWithAWrongHandOffEndsWithStatusThree)
{
    // The program runs as a separate process with folders of its own for settings and data, so it
    // shares no state with this test.
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    const QString data = home.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(config));
    {
        // The block closes the file, which puts its text on disk before the program starts.
        QFile admin(config + QStringLiteral("/Admin.ini"));
        ASSERT_TRUE(admin.open(QIODevice::WriteOnly));
        admin.write(kUsers + "[Print Logging]\nmode=1\n");
    }
    const QString label = home.filePath(QStringLiteral("crate.labz"));
    {
        CSignData doc;
        doc.OnNewDocument();
        ASSERT_TRUE(doc.DoSave(label));
        doc.DeleteContents();
    }

    // The program is expected in the same folder as the resource file of the tests.
    const QString bin = QFileInfo(QStringLiteral(QUORVANE_TEST_RCC)).absolutePath() + QStringLiteral("/quorvane");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVANE_CONFIG"), config);
    env.insert(QStringLiteral("QUORVANE_DATA"), data);
    // Lets the program start on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(bin, { "/p", label });
    ASSERT_TRUE(program.waitForStarted(10000));
    program.write("anna\nwrong\n");
    // Without this the program would keep waiting for the end of the hand-off, which it accepts
    // from a closed pipe only.
    program.closeWriteChannel();
    // Start-up turns the clear passwords into memory-hard hashes and checks
    // the login against one: seconds on a loaded machine. The wait ends with
    // the program.
    ASSERT_TRUE(program.waitForFinished(180000));
    // Checked before the exit code, which means nothing after a crash.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), CQuorvaneApp::kExitLoginCancelled);
    // Nothing printed, nothing logged, no setting written back; the list was
    // read, so its clear passwords are gone.
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/PrintLog.mdb")));
    // A settings file that does not exist reads as one without keys, so this holds whether or not
    // an empty one was made.
    EXPECT_TRUE(QSettings(config + QStringLiteral("/Quorvane.ini"), QSettings::IniFormat).allKeys().isEmpty());
    const QString stored = QSettings(config + QStringLiteral("/Admin.ini"), QSettings::IniFormat)
                               .value("Users/User0/password")
                               .toString();
    // The stored text must be a hash of the password in small letters, which shows that the list
    // was loaded and converted before the login failed.
    EXPECT_TRUE(SodiumVerifies(stored, "secret"));
}
