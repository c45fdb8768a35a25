#include "platform/InstanceSocket.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Profile.h"

namespace
{
QString g_sharedBase;
QString g_homeBase;

// A folder of this user's that no one else may enter or list.
bool IsPrivateFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Makes the folder for this user alone unless something is there already,
// and answers whether what is there now is such a folder and no link:
// another user could have made it first, to read or answer in our place.
bool OwnPrivateFolder(const QByteArray& folder)
{
    if (::mkdir(folder.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    struct stat info {
    };
    return ::lstat(folder.constData(), &info) == 0 && IsPrivateFolder(info);
}

// The user's home folder as the user database names it, not as HOME says,
// so that every start of the user looks in one place; HOME only when the
// database has no entry for the user.
QString HomeFolder()
{
    if (!g_homeBase.isEmpty())
        return g_homeBase;
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < 1048576)
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_dir && found->pw_dir[0] == '/')
        return QFile::decodeName(found->pw_dir);
    const QByteArray home = qgetenv("HOME");
    return home.startsWith('/') ? QFile::decodeName(home) : QString();
}
}

void SetInstanceFolderBases(const QString& shared, const QString& home)
{
    g_sharedBase = shared;
    g_homeBase = home;
}

QString InstanceSocketFolder(QStringList* refused)
{
    if (refused)
        refused->clear();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {
    };
    if (runtime.startsWith('/') && ::stat(runtime.constData(), &info) == 0 && IsPrivateFolder(info))
        return QDir::cleanPath(QFile::decodeName(runtime));
    if (refused && !runtime.isEmpty())
        *refused << QFile::decodeName(runtime);
    // Not the temporary folder: it follows TMPDIR.
    const QString leaf = QStringLiteral("quorvane-") + QString::number(qulonglong(::getuid()));
    const QString shared
        = (g_sharedBase.isEmpty() ? QStringLiteral("/tmp") : QDir::cleanPath(g_sharedBase)) + QLatin1Char('/') + leaf;
    if (OwnPrivateFolder(QFile::encodeName(shared)))
        return shared;
    if (refused)
        *refused << shared;
    // Another user can make the shared one first; nobody else can make one in our home.
    const QString home = HomeFolder();
    if (home.isEmpty())
        return QString();
    const QString cache = QDir::cleanPath(home) + QStringLiteral("/.cache/Brennicor");
    const QString own = cache + QLatin1Char('/') + leaf;
    if (QDir().mkpath(cache) && OwnPrivateFolder(QFile::encodeName(own)))
        return own;
    if (refused)
        *refused << own;
    return QString();
}

QString InstanceSocketPath(const QString& name)
{
    if (QDir::isAbsolutePath(name))
        return name;
    const QString folder = InstanceSocketFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

QString DesignerInstanceSocket()
{
    const QByteArray hash = QCryptographicHash::hash(Profile::ConfigFolder().toUtf8(), QCryptographicHash::Sha1);
    return InstanceSocketPath(QStringLiteral("QuorvaneWndClass-") + QString::fromLatin1(hash.toHex().left(16)));
}
