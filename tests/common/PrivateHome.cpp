#include "tests/common/PrivateHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FolderLock.h"

namespace
{
// The files that tests wrote into the user's home before it was their own:
// the ODBC driver manager makes the user's data-source file where it looks
// for data sources (found through the account, whatever HOME says), and Qt's
// file dialogs keep their history in the settings of the Qt project.
const char* const kHomeFiles[] = { ".odbc.ini", ".config/QtProject.conf" };

// The homes the user's files would land in: the account's and the one the
// environment gave at the start.
QStringList RealHomes()
{
    QStringList homes;
    if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir && *account->pw_dir)
        homes << QFile::decodeName(account->pw_dir);
    if (const QString home = qEnvironmentVariable("HOME"); !home.isEmpty() && !homes.contains(home))
        homes << home;
    return homes;
}

bool MakeFolder(const QString& path, mode_t mode)
{
    return ::mkdir(QFile::encodeName(path).constData(), mode) == 0;
}

// An ODBC configuration file with every driver's and the driver manager's
// logs off: psqlODBC's communication log, on in Debian's entry of the
// driver, writes a file of each process into /tmp.
QByteArray WithoutLogs(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray lower = key.toLower();
        if (lower == "commlog" || lower == "debug")
            line = key + "=0";
        else if (lower == "trace")
            line = key + "=No";
    }
    return lines.join('\n');
}

constexpr char kFolderPrefix[] = "qvt-";
constexpr char kLockName[] = "lock";

// Whether every user may pass through the folder and each folder above it.
bool EveryonePasses(const QString& folder)
{
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        return false;
    for (;;) {
        struct stat info {
        };
        if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !(info.st_mode & S_IXOTH))
            return false;
        if (path == QLatin1String("/"))
            return true;
        path = QFileInfo(path).path();
    }
}

// Where the homes are made: the temporary folder, unless root's tests would
// start what runs under an account of its own (the PostgreSQL server, the
// spooler's backends, the reader as nobody) in a temporary folder of root's
// alone (libpam-tmpdir's /tmp/user/0), which those accounts cannot pass:
// then /tmp, as the program's reader does.
QString HomesBase()
{
    const QString temporary = QDir::tempPath();
    return ::geteuid() == 0 && !EveryonePasses(temporary) ? QStringLiteral("/tmp") : temporary;
}
} // namespace

void RemoveKilledTestHomes(const QString& base)
{
    FolderLock::RemoveLeft(base, QLatin1String(kFolderPrefix), kLockName, MakeRemovable);
}

namespace
{
// Copies the system's ODBC file of that name into the folder, its logs off;
// a system without it gives none.
bool CopyOdbcFile(const QString& systemFolder, const QString& name, const QString& folder)
{
    QFile source(systemFolder + QLatin1Char('/') + name);
    if (!source.exists())
        return true;
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QFile copy(folder + QStringLiteral("/") + QFileInfo(name).fileName());
    return copy.open(QIODevice::WriteOnly | QIODevice::Truncate) && copy.write(WithoutLogs(source.readAll())) >= 0;
}
}

PrivateHome::PrivateHome()
    : m_started(QDateTime::currentDateTimeUtc().addSecs(-1))
{
    const QStringList realHomes = RealHomes();
    for (const QString& home : realHomes)
        for (const char* file : kHomeFiles)
            if (const QString path = home + QLatin1Char('/') + QLatin1String(file); !QFileInfo::exists(path))
                m_absent << path;

    const QString base = HomesBase();
    RemoveKilledTestHomes(base);
    QByteArray folder = QFile::encodeName(base + QLatin1Char('/') + QLatin1String(kFolderPrefix) + "XXXXXX");
    if (!::mkdtemp(folder.data())) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_path = QFile::decodeName(folder);
    m_lock = FolderLock::Take(m_path, kLockName);
    const QString home = m_path + QStringLiteral("/home");
    const QString temp = m_path + QStringLiteral("/tmp");
    const QString runtime = m_path + QStringLiteral("/runtime");
    const QString odbc = m_path + QStringLiteral("/odbc");
    const QString config = home + QStringLiteral("/.config");
    const QString data = home + QStringLiteral("/.local/share");
    const QString state = home + QStringLiteral("/.local/state");
    const QString cache = home + QStringLiteral("/.cache");
    bool made = m_lock >= 0 && MakeFolder(home, 0700) && MakeFolder(temp, 0700) && MakeFolder(runtime, 0700) && MakeFolder(odbc, 0700)
        && MakeFolder(config, 0700) && MakeFolder(home + QStringLiteral("/.local"), 0700) && MakeFolder(data, 0700)
        && MakeFolder(state, 0700) && MakeFolder(cache, 0700);
    // A test run as root starts its PostgreSQL server under the server's own
    // account (it refuses root): that account must pass through to the
    // server's folder in the temporary folder.
    if (made && ::geteuid() == 0)
        made = ::chmod(folder.constData(), 0711) == 0 && ::chmod(QFile::encodeName(temp).constData(), 0711) == 0;
    // The system's ODBC files, where the driver manager finds them unless
    // told otherwise.
    const QString systemOdbc
        = qEnvironmentVariableIsEmpty("ODBCSYSINI") ? QStringLiteral("/etc") : qEnvironmentVariable("ODBCSYSINI");
    const QString drivers = qEnvironmentVariableIsEmpty("ODBCINSTINI") ? QStringLiteral("odbcinst.ini")
                                                                       : qEnvironmentVariable("ODBCINSTINI");
    made
        = made && CopyOdbcFile(systemOdbc, drivers, odbc) && CopyOdbcFile(systemOdbc, QStringLiteral("odbc.ini"), odbc);
    if (!made) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        QDir(m_path).removeRecursively();
        m_path.clear();
        return;
    }

    const auto set = [](const char* name, const QString& value) { qputenv(name, QFile::encodeName(value)); };
    set("HOME", home);
    set("XDG_CONFIG_HOME", config);
    set("XDG_DATA_HOME", data);
    set("XDG_STATE_HOME", state);
    set("XDG_CACHE_HOME", cache);
    set("XDG_RUNTIME_DIR", runtime);
    set("TMPDIR", temp);
    set("ODBCINI", home + QStringLiteral("/.odbc.ini"));
    set("ODBCSYSINI", odbc);
    qunsetenv("ODBCINSTINI");
    for (const QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat })
        QSettings::setPath(format, QSettings::UserScope, config);
}

PrivateHome::~PrivateHome()
{
    Remove();
    if (m_lock >= 0)
        ::close(m_lock);
}

bool PrivateHome::Remove()
{
    if (m_path.isEmpty())
        return true;
    MakeRemovable(m_path);
    if (!QDir(m_path).removeRecursively())
        return false;
    m_path.clear();
    return true;
}

void MakeRemovable(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {
    };
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    if ((info.st_mode & S_IRWXU) != S_IRWXU)
        ::chmod(name.constData(), (info.st_mode & 07777) | S_IRWXU);
    const QStringList folders
        = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& folder : folders)
        MakeRemovable(path + QLatin1Char('/') + folder);
}

QStringList PrivateHome::Leaks() const
{
    QStringList leaks;
    for (const QString& path : m_absent)
        if (QFileInfo::exists(path))
            leaks << path;
    // psqlODBC names a log after the account and the process.
    const passwd* account = ::getpwuid(::getuid());
    const QString ending = (account && account->pw_name ? QFile::decodeName(account->pw_name) : QString())
        + QString::number(::getpid()) + QStringLiteral(".log");
    const QDir temp(QStringLiteral("/tmp"));
    const QStringList logs = temp.entryList(
        { QStringLiteral("psqlodbc_*.log"), QStringLiteral("mylog_*.log") }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& log : logs) {
        // One of another process that had this number before is older.
        const QFileInfo info(temp.filePath(log));
        if (log.endsWith(ending) && info.lastModified().toUTC() >= m_started)
            leaks << info.filePath();
    }
    return leaks;
}

int RunInPrivateHome(const char* what, const std::function<int()>& run)
{
    PrivateHome home;
    if (home.Path().isEmpty()) {
        std::fprintf(stderr, "No home of the %s' own: %s\n", what, qPrintable(home.Error()));
        return 1;
    }
    qputenv("QUORVANE_CONFIG", QFile::encodeName(home.Path() + QStringLiteral("/config")));
    qputenv("QUORVANE_DATA", QFile::encodeName(home.Path() + QStringLiteral("/data")));
    int result = run();
    for (const QString& leak : home.Leaks()) {
        std::fprintf(stderr, "Written outside the %s' own home: %s\n", what, qPrintable(leak));
        result = 1;
    }
    const QString path = home.Path();
    if (!home.Remove()) {
        std::fprintf(stderr, "The %s' own home could not be removed: %s\n", what, qPrintable(path));
        result = 1;
    }
    return result;
}
