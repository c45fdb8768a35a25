#include "users/UserList.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "platform/Profile.h"
#include "users/PasswordStore.h"

#include <algorithm>
#include <cstdint>

CUserList g_UserList;

namespace
{
const QString kSection = QStringLiteral("Users");

CUserList::LoginDialog& DialogHook()
{
    static CUserList::LoginDialog dialog;
    return dialog;
}

QString UserSection(int n)
{
    return kSection + QStringLiteral("\\User%1").arg(n);
}

QString AdminFile()
{
    return Profile::FilePath(QStringLiteral("Admin"));
}

// The shared file, read whole: a section written as "[Users\User0]" beside
// "[Users]" is otherwise missed by the lookups of single keys.
std::unique_ptr<QSettings> ReadAdmin()
{
    auto settings = std::make_unique<QSettings>(AdminFile(), QSettings::IniFormat);
    settings->allKeys();
    return settings;
}

// A text value as the administrator wrote it; one that is longer than the
// 1024 bytes the list keeps counts as empty. An unquoted value with commas
// reads as a list: the commas are put back, as an encoded hash holds them.
QString ReadText(const QSettings& settings, const QString& section, const QString& key)
{
    const QVariant value = settings.value(section + QLatin1Char('/') + key);
    QString text;
    if (value.typeId() == QMetaType::QStringList)
        text = value.toStringList().join(QLatin1Char(','));
    else if (value.isValid())
        text = value.toString();
    return text.toUtf8().size() > 1024 ? QString() : text;
}

// A number that is no 32-bit value counts as 0.
int ReadNumber(const QSettings& settings, const QString& section, const QString& key)
{
    bool ok = false;
    const qlonglong value = ReadText(settings, section, key).trimmed().toLongLong(&ok, 10);
    if (!ok || value < INT32_MIN || value > qlonglong(UINT32_MAX))
        return 0;
    return int(std::uint32_t(value));
}

QString SettingsSection(const QString& section)
{
    QString s = section;
    return s.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// An administrator may make the shared file read-only; that is honoured even
// for a user whom the file system would let write it anyway.
bool AdminFileWritable()
{
    const QFileInfo file(AdminFile());
    return file.exists() && file.isWritable() && (file.permissions() & QFileDevice::WriteOwner)
        && QFileInfo(file.absolutePath()).isWritable();
}
}

CUserList::CUserList() = default;
CUserList::~CUserList() = default;

void CUserList::SetLoginDialog(LoginDialog dialog)
{
    DialogHook() = std::move(dialog);
}

void CUserList::Load()
{
    m_access = 0;
    m_profiles.clear();
    m_current = nullptr;
    const auto admin = ReadAdmin();
    const QSettings& settings = *admin;
    const QStringList keys = settings.allKeys();
    m_access = ReadNumber(settings, kSection, QStringLiteral("access"));
    // A user is there when its section holds any value.
    const auto exists = [&keys](const QString& section) {
        const QString prefix = section + QLatin1Char('/');
        return std::any_of(keys.begin(), keys.end(), [&prefix](const QString& key) { return key.startsWith(prefix); });
    };
    for (int n = 0; exists(SettingsSection(UserSection(n))); ++n) {
        const QString section = SettingsSection(UserSection(n));
        auto profile = std::make_unique<tagUSERPROFILE>();
        profile->name = ReadText(settings, section, QStringLiteral("name"));
        profile->password = ReadText(settings, section, QStringLiteral("password"));
        profile->access = ReadNumber(settings, section, QStringLiteral("access"));
        m_profiles.push_back(std::move(profile));
    }
    if (m_profiles.empty())
        m_access = 0;

    // No clear password survives the first start that can rewrite the file.
    if (!AdminFileWritable())
        return;
    for (size_t n = 0; n < m_profiles.size(); ++n) {
        tagUSERPROFILE& profile = *m_profiles[n];
        if (profile.password.isEmpty() || !IsClearPassword(profile.password))
            continue;
        const QString hash = HashPassword(profile.password);
        if (hash.isEmpty() || !StorePassword(int(n), profile.password, hash))
            return;
        profile.password = hash;
    }
}

bool CUserList::StorePassword(int n, const QString& oldForm, const QString& newForm) const
{
    if (!AdminFileWritable())
        return false;
    const QString section = UserSection(n);
    // An administrator's edit since the list was read is left alone.
    if (ReadText(*ReadAdmin(), SettingsSection(section), QStringLiteral("password")) != oldForm)
        return true;
    Profile::WriteAdminString(section, QStringLiteral("password"), newForm);
    return ReadText(*ReadAdmin(), SettingsSection(section), QStringLiteral("password")) == newForm;
}

LoginCheck CUserList::Check(
    const QString& name, const QString& password, bool refuseLevel2, const tagUSERPROFILE** match) const
{
    if (match)
        *match = nullptr;
    const tagUSERPROFILE* found = nullptr;
    for (const auto& profile : m_profiles) {
        if (QString::compare(profile->name, name, Qt::CaseInsensitive) == 0) {
            found = profile.get();
            break;
        }
    }
    if (!found)
        return LoginCheck::UnknownUser;
    if (match)
        *match = found;
    if (!CheckPassword(found->password, password))
        return LoginCheck::WrongPassword;
    if (refuseLevel2 && found->access == 2)
        return LoginCheck::Refused;
    return LoginCheck::Admitted;
}

bool CUserList::Login(bool logOff)
{
    if (!IsLoginOn())
        return true;
    LoginAnswer answer;
    if (!DialogHook() || !DialogHook()(*this, logOff, answer) || !answer.match)
        return false;
    Admit(answer.match, answer.password);
    return true;
}

bool CUserList::LoginWith(const QString& name, const QString& password)
{
    const tagUSERPROFILE* match = nullptr;
    if (Check(name, password, true, &match) != LoginCheck::Admitted)
        return false;
    Admit(match, password);
    return true;
}

void CUserList::Admit(const tagUSERPROFILE* profile, const QString& password)
{
    for (size_t n = 0; n < m_profiles.size(); ++n) {
        tagUSERPROFILE* own = m_profiles[n].get();
        if (own != profile)
            continue;
        m_current = own;
        if (own->password.isEmpty() || !PasswordNeedsRenewal(own->password) || !AdminFileWritable())
            return;
        const QString hash = HashPassword(password);
        if (!hash.isEmpty() && StorePassword(int(n), own->password, hash))
            own->password = hash;
        return;
    }
}

QString CUserList::GetCurrentUserName() const
{
    return m_current ? m_current->name : QString();
}
