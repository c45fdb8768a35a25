/*
 * Builds a throwaway PostgreSQL cluster, runs its server as a child process and sends SQL to it
 * through the psql program. Get looks for the programs and the driver, Start makes the cluster,
 * and StartOnce launches the server and polls it with Psql until a query answers. Those steps
 * leave the program folder, password and port in members that Psql and ConnectionString read, so
 * these need a successful start first. CreateDatabase is a chain of Psql calls. Stop ends the
 * server, also from the destructor.
 */
#include "tests/common/PostgresTestServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "tests/common/TestSupport.h"

namespace {
const QString kRole = QStringLiteral("qvtest");

// The newest server version's bin folder of Debian's postgresql package; the
// programs are not on PATH.
QString PostgresBinFolder()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, since as text "9.6" would come before "15". A folder whose name is no
    // number counts as 0 and goes last.
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
    for (const QString& v : versions) {
        const QString bin = root.filePath(v + QStringLiteral("/bin"));
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() && QFileInfo(bin + QStringLiteral("/postgres")).isExecutable()
            && QFileInfo(bin + QStringLiteral("/psql")).isExecutable())
            return bin;
    }
    return QString();
}

bool PsqlOdbcInstalled()
{
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc"})
        if (QFile::exists(QString::fromLatin1(dir) + QStringLiteral("/psqlodbcw.so")))
            return true;
    return false;
}

// The account the server runs under: initdb refuses root.
struct Account {
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
};
Account ServerAccount()
{
    Account a;
    if (geteuid() != 0)
        return a;
    // Without such an account change stays false and the child keeps the ids of the test program.
    if (const passwd* pw = getpwnam("postgres")) {
        a.change = true;
        a.uid = pw->pw_uid;
        a.gid = pw->pw_gid;
    }
    return a;
}

// Runs the child under the account and ends it with the test program: the
// fast-shutdown signal reaches it when its parent dies.
void PrepareChild(QProcess& process, const Account& account, bool endWithParent)
{
    // The modifier runs in the child between fork and exec, so its changes leave the test program
    // itself alone.
    process.setChildProcessModifier([account, endWithParent] {
        if (account.change) {
            // Groups go first and the user last: after setuid the process may no longer change its
            // groups.
            if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0)
                _exit(127);
        }
        // This has to follow the change of ids, because Linux clears the parent-death signal when
        // the effective ids change. The signal comes when the thread that started the child ends,
        // so that thread must outlive the server.
        if (endWithParent)
            prctl(PR_SET_PDEATHSIG, SIGINT);
    });
}

int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    // The port stays 0 in the address, so bind picks a free one and getsockname tells which. The
    // socket is closed before returning so that the server can bind the port; 0 as the result
    // means failure.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

std::unique_ptr<PostgresTestServer>& Instance()
{
    static std::unique_ptr<PostgresTestServer> server;
    return server;
}
}

PostgresTestServer* PostgresTestServer::Get(QString* skip, QString* error)
{
    static bool tried = false;
    static QString skipReason;
    static QString failure;
    if (!tried) {
        // Set before the attempt, so a failed start is not repeated: later calls get the same
        // reasons at once.
        tried = true;
        const QString bin = PostgresBinFolder();
        if (bin.isEmpty())
            skipReason = QStringLiteral("the PostgreSQL server is not installed (Debian package postgresql)");
        else if (!PsqlOdbcInstalled())
            skipReason = QStringLiteral("the PostgreSQL ODBC driver is not installed (Debian package odbc-postgresql)");
        else {
            // The constructor is private, which rules out std::make_unique. A server that fails to
            // start is destroyed at the end of this block.
            std::unique_ptr<PostgresTestServer> server(new PostgresTestServer);
            if (server->Start(bin, &failure)) {
                Instance() = std::move(server);
                AtTestProgramEnd([] { Instance().reset(); });
            }
        }
    }
    if (skip)
        *skip = skipReason;
    // The text may come from an attempt that a later one made good, so success is told by the
    // returned pointer alone.
    if (error)
        *error = failure;
    return Instance().get();
}

PostgresTestServer::~PostgresTestServer() { Stop(); }

bool PostgresTestServer::Start(const QString& bin, QString* error)
{
    m_bin = bin;
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder for the server");
        return false;
    }
    const Account account = ServerAccount();
    // QTemporaryDir makes its folder for the owner only, so the other account could not enter it
    // otherwise.
    if (account.change && chown(QFile::encodeName(m_dir.path()).constData(), account.uid, account.gid) != 0) {
        *error = QStringLiteral("the temporary folder cannot be given to the postgres account");
        return false;
    }
    const quint64 a = QRandomGenerator::system()->generate64();
    const quint64 b = QRandomGenerator::system()->generate64();
    // Base 36 gives only digits and lower-case letters, at most 13 for each number, so the
    // password needs no escaping in the connection string.
    m_password = QString::number(a, 36) + QString::number(b, 36);
    const QString pwfile = m_dir.filePath(QStringLiteral("pw"));
    {
        // The inner scope closes the file, and so flushes it, before initdb reads it.
        QFile f(pwfile);
        if (!f.open(QIODevice::WriteOnly) || f.write(m_password.toLatin1() + '\n') < 0) {
            *error = QStringLiteral("the password file cannot be written");
            return false;
        }
    }
    if (account.change)
        chown(QFile::encodeName(pwfile).constData(), account.uid, account.gid);
    QProcess initdb;
    PrepareChild(initdb, account, false);
    initdb.setWorkingDirectory(m_dir.path());
    initdb.start(bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-U"), kRole,
                  QStringLiteral("--pwfile=") + pwfile, QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C"), QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--no-sync")});
    const bool done = initdb.waitForFinished(120000);
    // Removed whether initdb succeeded or not; from here on m_password is the copy that clients
    // use.
    QFile::remove(pwfile);
    if (!done || initdb.exitStatus() != QProcess::NormalExit || initdb.exitCode() != 0) {
        *error = QStringLiteral("initdb failed: ") + QString::fromLocal8Bit(initdb.readAllStandardError());
        return false;
    }
    // Another test program may take the port between the probe and the
    // server's start: a few ports are tried.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (StartOnce(bin, error))
            return true;
    return false;
}

bool PostgresTestServer::StartOnce(const QString& bin, QString* error)
{
    m_port = FreePort();
    if (m_port == 0) {
        *error = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }
    PrepareChild(m_postgres, ServerAccount(), true);
    m_postgres.setWorkingDirectory(m_dir.path());
    m_postgres.setProcessChannelMode(QProcess::MergedChannels);
    // Both output channels go to this file, and appending keeps the output of earlier attempts.
    m_postgres.setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
    m_postgres.start(bin + QStringLiteral("/postgres"),
                     {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-p"), QString::number(m_port),
                      QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"), QStringLiteral("-c"),
                      QStringLiteral("unix_socket_directories=") + m_dir.path(), QStringLiteral("-c"),
                      QStringLiteral("fsync=off"), QStringLiteral("-c"), QStringLiteral("full_page_writes=off")});
    if (!m_postgres.waitForStarted(10000)) {
        *error = QStringLiteral("postgres does not start: ") + m_postgres.errorString();
        return false;
    }
    // Ready when a connection succeeds; a server that ended (its port was
    // taken) gives the next attempt. A loaded machine may take long.
    const QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        if (m_postgres.state() == QProcess::NotRunning) {
            *error = QStringLiteral("postgres ended at start; see ") + m_dir.filePath(QStringLiteral("server.log"));
            return false;
        }
        bool ok = false;
        if (Psql(QStringLiteral("postgres"), QStringLiteral("SELECT 1"), &ok).trimmed() == QLatin1String("1") && ok)
            return true;
        QThread::msleep(100);
    }
    *error = QStringLiteral("postgres did not accept connections within 120 s; see ") + m_dir.filePath(QStringLiteral("server.log"));
    // The next attempt starts the same QProcess again, so it must not be running any more.
    Stop();
    return false;
}

void PostgresTestServer::Stop()
{
    // Makes a second call harmless, such as the destructor's after an explicit Stop.
    if (m_postgres.state() == QProcess::NotRunning)
        return;
    // SIGINT is the server's fast shutdown.
    ::kill(pid_t(m_postgres.processId()), SIGINT);
    // A fast shutdown gets 30 s; after that the server is killed outright.
    if (!m_postgres.waitForFinished(30000)) {
        m_postgres.kill();
        m_postgres.waitForFinished(5000);
    }
}

QString PostgresTestServer::Psql(const QString& database, const QString& sql, bool* ok, QString* error)
{
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), m_password);
    // Keeps a single poll in StartOnce from hanging on a connection.
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("5"));
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    psql.setProcessEnvironment(env);
    // The user's psqlrc is not read, and ON_ERROR_STOP turns a failing statement of the script
    // into a nonzero exit code, on which the result below relies.
    psql.start(m_bin + QStringLiteral("/psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                QString::number(m_port), QStringLiteral("-U"), kRole, QStringLiteral("-d"), database, QStringLiteral("-f"),
                QStringLiteral("-")});
    psql.write(sql.toUtf8());
    // psql reads its script from standard input and ends only at the end of that input.
    psql.closeWriteChannel();
    const bool finished = psql.waitForFinished(60000);
    const bool good = finished && psql.exitStatus() == QProcess::NormalExit && psql.exitCode() == 0;
    if (ok)
        *ok = good;
    if (error)
        *error = QString::fromUtf8(psql.readAllStandardError());
    return QString::fromUtf8(psql.readAllStandardOutput());
}

bool PostgresTestServer::CreateDatabase(const QString& name, const QString& sql, QString* error)
{
    bool ok = false;
    // Inner quotes are doubled, so a"b becomes "a""b" as an SQL identifier.
    const QString quoted = QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    // Run from the postgres database, as a database cannot be dropped over a connection to itself.
    // Each later step needs the one before to have succeeded.
    Psql(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS %1;").arg(quoted), &ok, error);
    if (ok)
        Psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8';").arg(quoted), &ok, error);
    // Here the name is a program argument, not SQL, and goes unquoted.
    if (ok && !sql.isEmpty())
        Psql(name, sql, &ok, error);
    return ok;
}

QString PostgresTestServer::ConnectionString(const QString& database) const
{
    // The three strings are filled in by one call, so a percent sign in the database name is not
    // taken for a place marker.
    return QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=%2;Uid=%3;Pwd=%4;")
        .arg(m_port)
        .arg(database, kRole, m_password);
}
