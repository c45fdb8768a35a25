#include "platform/DbConnection.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CheckedFile.h"
#include "platform/DbAccessReader.h"
#include "platform/DbDbaseReader.h"
#include "platform/DbExcelReader.h"
#include "platform/DbLotusReader.h"
#include "platform/DbParadoxReader.h"
#include "platform/DbTableReader.h"
#include "platform/FileLock.h"
#include "platform/DbTextReader.h"
#include "platform/LocalPath.h"
#include "platform/NameWalk.h"
#include "platform/SqliteLibrary.h"

namespace {
QAtomicInt g_connectionSerial;
qint64 g_copyReadTimeMs = CDbConnection::kCopyReadTimeMs;
qint64 g_copyReadBytes = CDbConnection::kCopyReadBytes;

// Only connections that were opened with the library found call it.
const SqliteFunctions& Sqlite()
{
    return *SqliteLibrary().Functions();
}

// One call's budget: the bound of its connection's read, where one holds,
// whose clock and memory the call answers to. What the call took is given
// back as it returns.
class CReadCallBudget : public CSqlCallBudget
{
public:
    explicit CReadCallBudget(sqlite3_context* context)
        : m_bound(CSqliteReadBound::Of(Sqlite().sqlite3_context_db_handle(context)))
    {
    }
    ~CReadCallBudget() override
    {
        if (m_bound)
            m_bound->Release(m_taken);
    }
    CReadCallBudget(const CReadCallBudget&) = delete;
    CReadCallBudget& operator=(const CReadCallBudget&) = delete;
    bool Take(qint64 bytes) override
    {
        if (m_bound && !m_bound->Reserve(bytes)) {
            m_refused = true;
            return false;
        }
        m_taken += bytes;
        return true;
    }
    bool GoOn() override
    {
        m_late = m_bound && !m_bound->GoOn();
        return !m_late;
    }
    // Whether the read's bound stopped the call, which then ends in the
    // bound's error: its time (as SQLite's own stop says it) or its memory.
    bool Stopped(sqlite3_context* context) const
    {
        if (m_late)
            Sqlite().sqlite3_result_error_code(context, SQLITE_INTERRUPT);
        else if (m_refused)
            Sqlite().sqlite3_result_error_nomem(context);
        return m_late || m_refused;
    }

private:
    CSqliteReadBound* m_bound;
    qint64 m_taken = 0;
    bool m_refused = false;
    bool m_late = false;
};

std::string_view ValueText(const SqliteFunctions& sqlite, sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite.sqlite3_value_text(value));
    return text ? std::string_view(text, size_t(sqlite.sqlite3_value_bytes(value))) : std::string_view();
}

// Like on SQLite compares every letter ignoring its case, as Jet's does; SQLite's
// own folds only ASCII letters.
void SqliteJetLike(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const SqliteFunctions& sqlite = Sqlite();
    for (int i = 0; i < argc; ++i)
        if (sqlite.sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite.sqlite3_result_null(context);
            return;
        }
    QChar escape;
    if (argc == 3) {
        // One character of UTF-16, which UTF-8 writes in at most three bytes
        // (after a byte order mark, which is not read).
        const std::string_view e = ValueText(sqlite, argv[2]);
        const QString one = e.size() <= 6 ? QString::fromUtf8(e.data(), qsizetype(e.size())) : QString();
        if (one.size() != 1) {
            sqlite.sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = one[0];
    }
    CReadCallBudget budget(context);
    const std::string_view pattern = ValueText(sqlite, argv[0]);
    const std::string_view text = ValueText(sqlite, argv[1]);
    if (!pattern.data() || !text.data()) {
        sqlite.sqlite3_result_error_nomem(context);
        return;
    }
    const std::optional<bool> match = JetLikeMatch(pattern, text, escape, kJetLikeSteps, &budget);
    if (budget.Stopped(context))
        return;
    if (!match) {
        sqlite.sqlite3_result_error(context, "Like needs too many comparisons for a text this long", -1);
        return;
    }
    sqlite.sqlite3_result_int(context, *match ? 1 : 0);
}

// replace() in linear time, its result no longer than SQLite's length limit
// and made in SQLite's own memory, under its heap limit. As SQLite's own: a
// NULL argument gives NULL, and an empty text to find gives the text itself.
void SqliteReplace(sqlite3_context* context, int, sqlite3_value** argv)
{
    const SqliteFunctions& sqlite = Sqlite();
    const std::string_view text = ValueText(sqlite, argv[0]);
    const std::string_view find = ValueText(sqlite, argv[1]);
    if (!text.data() || !find.data())
        return;
    if (find.empty() || find[0] == '\0') {
        sqlite.sqlite3_result_value(context, argv[0]);
        return;
    }
    const std::string_view with = ValueText(sqlite, argv[2]);
    if (!with.data())
        return;
    const int limit = sqlite.sqlite3_limit(sqlite.sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1);
    bool tooBig = false;
    char* out = nullptr;
    CReadCallBudget budget(context);
    const std::optional<size_t> size = SqlReplace(
        text, find, with,
        [&](size_t bytes) {
            tooBig = bytes > size_t(limit);
            out = tooBig ? nullptr : static_cast<char*>(sqlite.sqlite3_malloc64(bytes + 1));
            return out;
        },
        &budget);
    if (!size) {
        sqlite.sqlite3_free(out);
        if (budget.Stopped(context))
            return;
        if (tooBig)
            sqlite.sqlite3_result_error_toobig(context);
        else
            sqlite.sqlite3_result_error_nomem(context);
        return;
    }
    sqlite.sqlite3_result_text64(context, out, *size, sqlite.sqlite3_free, SQLITE_UTF8);
}

// trim(), ltrim() and rtrim() in linear time; the function's data says which
// ends (1 the start, 2 the end).
void SqliteTrim(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const SqliteFunctions& sqlite = Sqlite();
    if (sqlite.sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    const std::string_view text = ValueText(sqlite, argv[0]);
    // SQLite reads the characters to take off up to a NUL byte.
    const auto* chars = argc == 1 ? reinterpret_cast<const unsigned char*>(" ") : sqlite.sqlite3_value_text(argv[1]);
    if (!text.data() || !chars)
        return;
    const auto ends = reinterpret_cast<quintptr>(sqlite.sqlite3_user_data(context));
    CReadCallBudget budget(context);
    const std::optional<std::string_view> left
        = SqlTrim(text, std::string_view(reinterpret_cast<const char*>(chars)), ends & 1, ends & 2, &budget);
    if (!left) {
        if (!budget.Stopped(context))
            sqlite.sqlite3_result_error_nomem(context);
        return;
    }
    sqlite.sqlite3_result_text64(context, left->data(), left->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Like, replace() and the trims in place of SQLite's own: Like answers as
// Jet's does, and none of them takes more than linear time (Like's '_' runs
// a bounded number of steps). In a bounded read each call answers to the
// read's clock and memory itself: the progress handler never looks inside a
// call, and SQLite's heap limit never sees what a call takes beside it.
void InstallSqliteFunctions(QSqlDatabase& db)
{
    sqlite3* h = SqliteHandle(db);
    if (!h)
        return;
    const SqliteFunctions& sqlite = Sqlite();
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (int args : {2, 3})
        sqlite.sqlite3_create_function(h, "like", args, kFlags, nullptr, SqliteJetLike, nullptr, nullptr);
    sqlite.sqlite3_create_function(h, "replace", 3, kFlags, nullptr, SqliteReplace, nullptr, nullptr);
    const struct {
        const char* name;
        quintptr ends;
    } trims[] = { { "ltrim", 1 }, { "rtrim", 2 }, { "trim", 3 } };
    for (const auto& trim : trims)
        for (int args : { 1, 2 })
            sqlite.sqlite3_create_function(
                h, trim.name, args, kFlags, reinterpret_cast<void*>(trim.ends), SqliteTrim, nullptr, nullptr);
}

// The database file the program checked before SQLite opens it by its name
// (OpenSqlite), while this thread's connection opens: the first file SQLite
// opens then, its database, must be that one, and under that very name where
// one is given (a database of the program's own, whose links were walked).
struct SqliteOpenCheck {
    QByteArray path;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};
thread_local const SqliteOpenCheck* t_checkedDatabase = nullptr;

// What SQLite opens, judged on a descriptor that opens nothing: a regular
// file, a folder (which SQLite opens to sync it), or its source of randomness.
bool SqliteOpens(const char* path, const struct stat& st)
{
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)
        || (S_ISCHR(st.st_mode) && std::strcmp(path, "/dev/urandom") == 0);
}

// SQLite opens its files by their names itself, and a read-only open of a
// FIFO would wait for a writer for ever: a name that leads to one by then
// (another user's folder can change under the program) must not hold the
// program, nor may a device put there be opened at all. Its opens go through
// this one: what SQLite makes is made new where nothing is there (O_EXCL),
// and what is there is looked at through a descriptor that opens nothing
// (O_PATH) and only then opened, through it, by a call that never waits. A
// database that is not the file the program checked is refused.
int OpenWithoutWaiting(const char* path, int flags, int mode)
{
    // Taken only by an open that succeeds: SQLite tries a refused database
    // again for reading only, which is held to the same check.
    const SqliteOpenCheck* checked = t_checkedDatabase;
    if (checked && !checked->path.isEmpty() && checked->path != path) {
        errno = ENXIO;
        return -1;
    }
    const int reopen = (flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW | O_TRUNC)) | O_NONBLOCK | O_CLOEXEC;
    int fd = -1;
    // A name that comes and goes meanwhile is looked at again, a few times.
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        if (flags & O_CREAT) {
            fd = ::open(path, flags | O_EXCL | O_NONBLOCK | O_CLOEXEC, mode);
            if (fd >= 0) {
                // Made new: it is no file that the program checked.
                if (checked && checked->exists) {
                    ::unlink(path);
                    ::close(fd);
                    errno = ENXIO;
                    return -1;
                }
                break;
            }
            if (errno != EEXIST)
                return -1;
        }
        const int named = ::open(path, O_PATH | O_CLOEXEC | (flags & O_NOFOLLOW));
        if (named < 0) {
            if (errno == ENOENT && (flags & O_CREAT))
                continue;
            return -1;
        }
        struct stat looked {};
        if (::fstat(named, &looked) != 0 || !SqliteOpens(path, looked)
            || (checked && checked->exists && (looked.st_dev != checked->device || looked.st_ino != checked->inode))) {
            ::close(named);
            errno = ENXIO;
            return -1;
        }
        fd = ::open(("/proc/self/fd/" + QByteArray::number(named)).constData(), reopen);
        // Without /proc the name is opened again and must hold what was looked at.
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path, reopen | (flags & O_NOFOLLOW));
            struct stat opened {};
            if (fd >= 0
                && (::fstat(fd, &opened) != 0 || opened.st_dev != looked.st_dev || opened.st_ino != looked.st_ino)) {
                ::close(fd);
                fd = -1;
                errno = ENXIO;
            }
        }
        const int code = errno;
        ::close(named);
        if (fd < 0) {
            errno = code;
            return -1;
        }
    }
    if (fd < 0) {
        errno = ENOENT;
        return -1;
    }
    t_checkedDatabase = nullptr;
    if (!(flags & O_NONBLOCK)) {
        const int now = ::fcntl(fd, F_GETFL);
        if (now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// No SQLite connection is opened without the library: its Like, the
// authorizer of saved queries and the bounds of a read all need it. Its
// opens go through OpenWithoutWaiting from the first connection on.
bool SqliteLibraryFound(DbError& error)
{
    QString missing;
    if (const SqliteFunctions* sqlite = SqliteLibrary().Functions(&missing)) {
        static const bool opensWithoutWaiting = [sqlite] {
            sqlite3_vfs* vfs = sqlite->sqlite3_vfs_find(nullptr);
            return vfs && vfs->iVersion >= 3 && vfs->xSetSystemCall
                && vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&OpenWithoutWaiting))
                == SQLITE_OK;
        }();
        (void)opensWithoutWaiting;
        return true;
    }
    error = { kDbErrFailed, QStringLiteral("The SQLite library cannot be loaded (%1).").arg(missing) };
    return false;
}

// A name as a PostgreSQL literal that to_regclass reads as that one name.
QString PostgresRelation(const QString& name, const DbDialect& dialect)
{
    return QStringLiteral("to_regclass(quote_ident(%1))").arg(SqlTextLiteral(name, dialect));
}
}

namespace
{
// A database written whole by SQLite (VACUUM INTO, which takes an empty file)
// beside the file it is to replace: a temporary file of the program's own kind
// (CAtomicFile's), made new and held by its lock while it is filled, so that a
// program killed meanwhile leaves one that a later one removes; those that
// killed programs left for the same file go first. The target's name is
// reached through the links the user may trust, and a link another user put
// there is replaced, never written through.
class CNewDatabaseFile
{
public:
    CNewDatabaseFile() = default;
    ~CNewDatabaseFile()
    {
        if (m_file >= 0)
            ::close(m_file);
        if (!m_temporary.isEmpty())
            ::unlinkat(m_folder, m_temporary.constData(), 0);
        if (m_folder >= 0)
            ::close(m_folder);
    }
    CNewDatabaseFile(const CNewDatabaseFile&) = delete;
    CNewDatabaseFile& operator=(const CNewDatabaseFile&) = delete;

    // The permissions of the file the target names now (0666 where none).
    static mode_t TargetMode(const QString& target)
    {
        CNameWalk walk;
        return walk.WalkPath(target) && walk.Exists() && S_ISREG(walk.Status().st_mode) ? walk.Status().st_mode & 07777
                                                                                          : 0666;
    }

    bool Make(const QString& target, mode_t mode, int& code)
    {
        CNameWalk walk;
        if (!walk.WalkPath(target)) {
            code = walk.Error();
            return false;
        }
        if (walk.Exists() && !walk.IsRefusedLink() && S_ISDIR(walk.Status().st_mode)) {
            code = EISDIR;
            return false;
        }
        m_folderPath = walk.FolderPath();
        m_folder = ::fcntl(walk.Folder(), F_DUPFD_CLOEXEC, 3);
        if (m_folderPath.isEmpty() || m_folder < 0) {
            code = m_folder < 0 ? errno : ENOENT;
            return false;
        }
        m_name = walk.Name();
        RemoveLeftTemporaries(QFile::decodeName(m_folderPath), QFile::decodeName(m_name));
        for (int attempt = 0; m_file < 0 && attempt < 100; ++attempt) {
            const QByteArray temporary = CAtomicFile::TemporaryName(m_name);
            m_file = ::openat(
                m_folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (m_file >= 0)
                m_temporary = temporary;
            else if (errno != EEXIST)
                break;
        }
        if (m_file < 0) {
            code = errno;
            return false;
        }
        CAtomicFile::LockTemporary(m_file);
        return true;
    }
    // The temporary file's name for SQLite, with no link in it.
    QString Path() const
    {
        return QFile::decodeName((m_folderPath == "/" ? m_folderPath : m_folderPath + '/') + m_temporary);
    }
    int Folder() const { return m_folder; }
    QByteArray FolderPath() const { return m_folderPath; }
    const QByteArray& Name() const { return m_name; }
    // Renames the filled file over the target.
    bool Replace(int& code)
    {
        if (::fsync(m_file) != 0 && errno != EINVAL) {
            code = errno;
            return false;
        }
        if (::renameat(m_folder, m_temporary.constData(), m_folder, m_name.constData()) != 0) {
            code = errno;
            return false;
        }
        m_temporary.clear();
        return true;
    }

private:
    int m_folder = -1;
    int m_file = -1;
    QByteArray m_folderPath;
    QByteArray m_name;
    QByteArray m_temporary;
};
} // namespace

bool DbBackendsAvailable() { return QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")); }

CDbConnection::CDbConnection()
    : m_name(QStringLiteral("qvdb%1").arg(g_connectionSerial.fetchAndAddRelaxed(1)))
{
}

// A connection still open when the process ends (a global's, after the exit
// path) is left to the system: Qt SQL's own registry is gone by then.
CDbConnection::~CDbConnection()
{
    if (QCoreApplication::instance())
        Close();
}

void CDbConnection::SetCopyReadBounds(qint64 ms, qint64 bytes)
{
    g_copyReadTimeMs = ms;
    g_copyReadBytes = bytes;
}

QSqlDatabase CDbConnection::Database() const { return QSqlDatabase::database(m_name, false); }

void CDbConnection::Close()
{
    m_readBound.reset();
    m_refusedQueries.clear();
    m_savedQueries.clear();
    m_textValues = DbTextValues();
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    m_backend = kNone;
    m_postgres = false;
    m_ownDatabase = false;
    m_textColumnsKept = false;
    m_path.clear();
}

namespace
{
// A driver manager names only its own error number for a failed connection,
// the same whether the server refused the login or was never reached: the
// servers' own words tell a refused user name or password.
bool RefusedLogin(const QString& lower)
{
    static const char* const said[] = { "password authentication failed", "no password supplied",
        "login failed for user", "access denied for user", "invalid username/password" };
    return std::any_of(std::begin(said), std::end(said), [&lower](const char* words) {
        return lower.contains(QLatin1String(words));
    });
}
}

DbError CDbConnection::MapSqlError(const QSqlError& error, Backend backend)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString lower = text.toLower();
    const QString state = error.nativeErrorCode();
    if (backend == kOdbc) {
        if (state.startsWith(QLatin1String("42S02")))
            return {kDbErrNoTable, text};
        if (state.startsWith(QLatin1String("42S22")))
            return {kDbErrNoValue, text};
        if (state.startsWith(QLatin1String("28")) || RefusedLogin(lower))
            return {kDbErrPassword, text};
        if (state.startsWith(QLatin1String("IM002")) || state.startsWith(QLatin1String("IM003")))
            return {kDbErrNoProvider, text};
    }
    if (lower.contains(QLatin1String("no such table")))
        return {kDbErrNoTable, text};
    if (lower.contains(QLatin1String("no such column")))
        return {kDbErrNoValue, text};
    if (lower.contains(QLatin1String("syntax error")) || lower.contains(QLatin1String("incomplete input")))
        return {kDbErrSyntax, text};
    if (lower.contains(QLatin1String("readonly")) || lower.contains(QLatin1String("read-only")))
        return {kDbErrReadOnly, text};
    return {kDbErrFailed, text.isEmpty() ? QStringLiteral("The data source reported an unknown error.") : text};
}

bool CDbConnection::OpenSqlite(const QString& localPath, bool readOnly, int busyTimeoutMs, const CCheckedFile* checked)
{
    if (!SqliteLibraryFound(m_error))
        return false;
    // A database the program writes (an element store, the print log) or
    // keeps in its data folder is reached only through links that the user
    // may trust, and SQLite gets the name it is found under, so that the link
    // another user put there is never followed to a database of the user's
    // own. SQLite opens exactly that name (OpenWithoutWaiting).
    SqliteOpenCheck check;
    QString name = localPath;
    if (!readOnly || IsKeptPath(localPath)) {
        CNameWalk walk;
        if (!walk.WalkPath(localPath)) {
            m_error = { kDbErrFailed,
                QStringLiteral("Could not open '%1': %2").arg(localPath, QString::fromLocal8Bit(std::strerror(walk.Error()))) };
            return false;
        }
        if (walk.IsRefusedLink() || (walk.Exists() && !S_ISREG(walk.Status().st_mode))) {
            m_error = { kDbErrFailed,
                walk.IsRefusedLink()
                    ? QStringLiteral("Could not open '%1': it is a link that another user made, which is not followed.")
                          .arg(localPath)
                    : QStringLiteral("Could not open '%1': it is no file.").arg(localPath) };
            return false;
        }
        const QByteArray folder = walk.FolderPath();
        if (folder.isEmpty()) {
            m_error = { kDbErrFailed, QStringLiteral("Could not open '%1': its folder cannot be named.").arg(localPath) };
            return false;
        }
        check.path = (folder == "/" ? folder : folder + '/') + walk.Name();
        check.exists = walk.Exists();
        check.device = walk.Status().st_dev;
        check.inode = walk.Status().st_ino;
        if (checked && (!check.exists || check.device != checked->Status().st_dev
                           || check.inode != checked->Status().st_ino)) {
            m_error = { kDbErrFailed, QStringLiteral("Could not open '%1': it changed while it was opened.").arg(localPath) };
            return false;
        }
        name = QFile::decodeName(check.path);
    } else if (checked) {
        check.exists = true;
        check.device = checked->Status().st_dev;
        check.inode = checked->Status().st_ino;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(name);
    QStringList options;
    if (readOnly)
        options << QStringLiteral("QSQLITE_OPEN_READONLY");
    if (busyTimeoutMs > 0)
        options << QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    db.setConnectOptions(options.join(QLatin1Char(';')));
    t_checkedDatabase = check.exists || !check.path.isEmpty() ? &check : nullptr;
    const bool opened = db.open();
    t_checkedDatabase = nullptr;
    if (!opened) {
        m_error = MapSqlError(db.lastError(), kSqlite);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        return false;
    }
    // An SQLite open succeeds on any file; reading its catalog proves it is one.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        m_error = MapSqlError(q.lastError(), kSqlite);
        q = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        return false;
    }
    // A function is replaced only while no statement runs.
    q.finish();
    InstallSqliteFunctions(db);
    m_backend = kSqlite;
    m_readOnly = readOnly;
    m_dialect = DbDialect();
    return true;
}

bool CDbConnection::OpenFile(const QString& localPath, bool readOnly, bool convertOnWrite)
{
    Close();
    m_error = DbError();
    // Told apart by the first bytes of the file as it was opened, once; an
    // Access file's reader reads that same file.
    // A database the program writes (an element store) is its own: only the
    // links the user may trust lead to it.
    CCheckedFile file;
    const FileLinks links = readOnly && !convertOnWrite ? FileLinks::Any : FileLinks::Own;
    if (const FileRead opened = file.Open(localPath, CCheckedFile::kNoLimit, nullptr, links);
        opened != FileRead::Read) {
        if (opened == FileRead::NotOpened && file.Found())
            OpenForReader(localPath, file, m_error);
        else
            m_error = {kDbErrFailed, QStringLiteral("Could not find file '%1'.").arg(localPath)};
        return false;
    }
    m_convertOnWrite = convertOnWrite;
    m_ownDatabase = convertOnWrite;
    const QByteArray head = file.ReadAt(0, 32);
    if (IsAccessHead(head)) {
        if (!LoadAccess(file))
            return false;
        m_readOnly = readOnly;
        m_path = localPath;
        return true;
    }
    if (!IsSqliteHead(head)) {
        m_error = {kDbErrFailed, QStringLiteral("Unrecognized database format '%1'.").arg(localPath)};
        return false;
    }
    // SQLite opens the file by its name, beside which it finds its journal
    // and takes its locks; its open neither waits nor takes another file than
    // the one checked here (OpenWithoutWaiting).
    if (!OpenSqlite(localPath, readOnly, 0, &file))
        return false;
    m_path = localPath;
    return true;
}

// Files that no SQL back end reads are loaded into an in-memory SQLite
// database; one that does not load leaves no connection behind.
bool CDbConnection::LoadIntoMemory(const std::function<bool(QSqlDatabase&)>& load)
{
    if (!SqliteLibraryFound(m_error))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (db.isValid() && db.open())
        InstallSqliteFunctions(db);
    if (!db.isOpen() || !load(db)) {
        if (!m_error.IsSet())
            m_error = MapSqlError(db.lastError(), kSqlite);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        return false;
    }
    return true;
}

bool CDbConnection::LoadAccess(const CCheckedFile& file)
{
    QStringList refused;
    if (!LoadIntoMemory([&](QSqlDatabase& db) { return LoadAccessDatabase(file, db, m_error, &refused); }))
        return false;
    m_refusedQueries = refused;
    m_backend = kAccess;
    QList<DbTableInfo> tables;
    GetTables(tables);
    for (const DbTableInfo& t : std::as_const(tables))
        if (t.type == QLatin1String("VIEW"))
            m_savedQueries.insert(t.name.toLower());
    m_dialect = DbDialect();
    return true;
}

bool CDbConnection::OpenTableFile(FileFormat format, const QString& localPath, bool header)
{
    Close();
    m_error = DbError();
    if (!QFileInfo(localPath).isFile()) {
        m_error = {kDbErrFailed, QStringLiteral("Could not find file '%1'.").arg(localPath)};
        return false;
    }
    const bool loaded = LoadIntoMemory([&](QSqlDatabase& db) {
        switch (format) {
        case kFormatDbase:
            return LoadDbaseFile(localPath, db, m_error);
        case kFormatParadox:
            return LoadParadoxFile(localPath, db, m_error);
        case kFormatXls:
            return LoadXlsFile(localPath, header, db, m_error);
        case kFormatXlsx:
            return LoadXlsxFile(localPath, header, db, m_error);
        case kFormatLotus:
            return LoadLotusFile(localPath, db, m_error);
        }
        return true;
    });
    if (!loaded)
        return false;
    m_backend = kLoaded;
    m_readOnly = true;
    m_convertOnWrite = false;
    m_dialect = DbDialect();
    m_path = localPath;
    return true;
}

bool CDbConnection::OpenTextFile(const QString& localPath, const DbTextFormat* format)
{
    Close();
    m_error = DbError();
    if (!QFileInfo(localPath).isFile()) {
        m_error = {kDbErrFailed, QStringLiteral("Could not find file '%1'.").arg(localPath)};
        return false;
    }
    const DbTextFormat settings = format ? *format : ReadTextFormat(localPath);
    DbTextValues values;
    const bool loaded
        = LoadIntoMemory([&](QSqlDatabase& db) { return LoadTextFile(localPath, settings, db, m_error, &values); });
    // Also when the file was refused: what its columns were is part of why.
    m_textValues = values;
    if (!loaded)
        return false;
    m_backend = kLoaded;
    m_readOnly = true;
    m_convertOnWrite = false;
    m_dialect = DbDialect();
    m_path = localPath;
    return true;
}

bool CDbConnection::CreateFile(const QString& localPath)
{
    Close();
    m_error = DbError();
    if (QFileInfo::exists(localPath)) {
        m_error = {kDbErrFailed, QStringLiteral("Database '%1' already exists.").arg(localPath)};
        return false;
    }
    if (!OpenSqlite(localPath, false))
        return false;
    m_path = localPath;
    m_convertOnWrite = false;
    m_ownDatabase = true;
    return true;
}

bool CDbConnection::OpenSharedSqlite(const QString& localPath)
{
    Close();
    m_error = DbError();
    if (!OpenSqlite(localPath, false, kSharedBusyTimeoutMs))
        return false;
    m_path = localPath;
    m_convertOnWrite = false;
    m_ownDatabase = true;
    return true;
}

bool CDbConnection::OpenOdbc(const DbConnectionCheck& check, bool readOnly)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        m_error = {kDbErrNoProvider, QStringLiteral("The ODBC driver manager is not installed.")};
        return false;
    }
    // The SQL layer hands a text on as it stands only when it holds "DRIVER="
    // or "SERVER="; any other it takes for a data source's name and puts
    // "DSN=" before it, so a data source's item goes without its key then.
    QString text = check.odbc;
    if (!text.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive)
        && !text.contains(QLatin1String("SERVER="), Qt::CaseInsensitive)) {
        if (!text.startsWith(QLatin1String("DSN="))) {
            m_error = { kDbErrFailed, QStringLiteral("The connection string is refused: nothing was opened.") };
            return false;
        }
        text = text.mid(4);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
    db.setDatabaseName(text);
    if (readOnly)
        db.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
    if (!db.open()) {
        m_error = MapSqlError(db.lastError(), kOdbc);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        return false;
    }
    m_backend = kOdbc;
    m_readOnly = readOnly;
    m_path = check.odbc;
    m_dialect = DbDialect();
    const QString quoted = db.driver()->escapeIdentifier(QStringLiteral("x"), QSqlDriver::FieldName);
    m_dialect.nameOpen = quoted.size() == 3 ? quoted[0] : QLatin1Char('"');
    m_dialect.nameClose = quoted.size() == 3 ? quoted[2] : QLatin1Char('"');
    m_dialect.odbcDateEscapes = true;
    m_postgres = db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    if (m_postgres) {
        m_dialect.postgres = true;
        QSqlQuery q(db);
        // The server keeps a read-only source read-only; each read also runs
        // in a read-only transaction of its own (BeginReading). A driver that
        // could not say so at the start says so now.
        if (readOnly && !check.startsReadOnly
            && !q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"))) {
            m_error = MapSqlError(q.lastError(), kOdbc);
            q = QSqlQuery();
            Close();
            return false;
        }
        if (q.exec(QStringLiteral("SELECT 1 FROM pg_collation WHERE collname = 'und-x-icu'")) && q.next())
            m_dialect.likeCollation = QStringLiteral("und-x-icu");
    }
    return true;
}

bool CDbConnection::BeginReading()
{
    m_readWasBounded = false;
    m_readTimedOut = false;
    m_readOutOfMemory = false;
    m_readQueries.clear();
    if (m_backend == kAccess) {
        m_readBound.reset();
        m_readBound = std::make_unique<CSqliteReadBound>(Database(), g_copyReadTimeMs, g_copyReadBytes);
        if (sqlite3* handle = SqliteHandle(Database()))
            Sqlite().sqlite3_set_authorizer(handle, &CDbConnection::NoteQueryRead, this);
        return true;
    }
    if (!m_postgres || !m_readOnly)
        return true;
    QSqlDatabase db = Database();
    if (!db.transaction()) {
        m_error = MapSqlError(db.lastError(), m_backend);
        return false;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SET TRANSACTION READ ONLY"))) {
        m_error = MapSqlError(q.lastError(), m_backend);
        q = QSqlQuery();
        db.rollback();
        return false;
    }
    return true;
}

void CDbConnection::EndReading()
{
    if (m_readBound) {
        if (sqlite3* handle = SqliteHandle(Database()))
            Sqlite().sqlite3_set_authorizer(handle, nullptr, nullptr);
        m_readWasBounded = true;
        m_readTimedOut = m_readBound->TimedOut();
        m_readOutOfMemory = m_readBound->OutOfMemory();
        m_readBound.reset();
    }
    if (m_postgres && m_readOnly)
        Database().rollback();
}

int CDbConnection::NoteQueryRead(void* self, int, const char*, const char*, const char*, const char* view)
{
    auto* connection = static_cast<CDbConnection*>(self);
    // SQLite names the innermost view or common table expression that reads.
    const QString name = QString::fromUtf8(view ? view : "");
    if (connection->m_savedQueries.contains(name.toLower()) && !connection->m_readQueries.contains(name))
        connection->m_readQueries << name;
    return SQLITE_OK;
}

bool CDbConnection::HoldRead(qint64 bytes)
{
    return !m_readBound || m_readBound->Hold(bytes);
}

void CDbConnection::ExplainStoppedRead(DbError& error) const
{
    if (!m_readWasBounded)
        return;
    // SQLite's own words for an allocation refused under the heap limit and
    // for a value longer than it takes.
    const bool memory = m_readOutOfMemory
        || error.description.contains(QLatin1String("out of memory"), Qt::CaseInsensitive)
        || error.description.contains(QLatin1String("string or blob too big"), Qt::CaseInsensitive);
    QString reason;
    if (m_readTimedOut)
        reason = QStringLiteral("it ran longer than %1 seconds").arg(double(g_copyReadTimeMs) / 1000.0);
    else if (memory)
        reason = QStringLiteral("it needed more than %1 MB of memory").arg(g_copyReadBytes / (1024 * 1024));
    else
        return;
    // The names come from the file: a few, each cut short.
    QStringList names;
    for (const QString& name : m_readQueries.mid(0, 3))
        names << QStringLiteral("\"%1\"").arg(name.size() > 64 ? name.left(64) + QStringLiteral("...") : name);
    if (m_readQueries.size() > 3)
        names << QStringLiteral("...");
    QString what = QStringLiteral("The read");
    if (names.size() == 1)
        what = QStringLiteral("The read of the saved query %1").arg(names[0]);
    else if (names.size() > 1)
        what = QStringLiteral("The read of the saved queries %1").arg(names.join(QStringLiteral(", ")));
    error = { kDbErrFailed, QStringLiteral("%1 was stopped: %2.").arg(what, reason) };
}

bool CDbConnection::OpenConnectionString(const QString& connectionString, bool readOnly)
{
    Close();
    m_error = DbError();
    m_check = CheckConnectionString(connectionString, readOnly);
    // The driver is called only with a text that still says what was
    // decided here: read-only from the start, and exactly the passwords given.
    if (m_check.target == DbConnectionCheck::kOdbc
        && !DriverTextKeepsDecisions(m_check.odbc, connectionString, m_check)) {
        m_check.target = DbConnectionCheck::kRefused;
        m_check.fault = DbConnectionFault::kLost;
        m_check.key = QStringLiteral("Driver");
    }
    switch (m_check.target) {
    case DbConnectionCheck::kFile:
        return OpenFile(m_check.file, readOnly);
    case DbConnectionCheck::kOdbc:
        if (OpenOdbc(m_check, readOnly))
            return true;
        // A driver may quote the string it was given.
        m_error.description = MaskConnectionPasswords(m_error.description, connectionString);
        return false;
    case DbConnectionCheck::kRefused:
        break;
    }
    if (m_check.fault == DbConnectionFault::kNoProvider)
        m_error = { kDbErrNoProvider,
            m_check.key.isEmpty() ? QStringLiteral("The connection string names no provider, driver or data source.")
                                  : QStringLiteral("Provider cannot be found: %1.").arg(m_check.key) };
    else
        m_error = {
            kDbErrFailed,
            QStringLiteral("The connection string is refused at its key \"%1\": nothing was opened.").arg(m_check.key)
        };
    return false;
}

bool CDbConnection::GetTables(QList<DbTableInfo>& tables)
{
    tables.clear();
    if (!IsOpen()) {
        m_error = {kDbErrClosed, QStringLiteral("The connection is closed.")};
        return false;
    }
    QSqlDatabase db = Database();
    if (m_postgres) {
        // The database's own tables and views that a bare name reaches.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT c.relname, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE c.relkind IN ('r', 'p', 'f', 'v', 'm') AND n.nspname <> 'information_schema' "
                                   "AND n.nspname NOT LIKE E'pg\\\\_%' AND pg_table_is_visible(c.oid)"))) {
            m_error = MapSqlError(q.lastError(), m_backend);
            return false;
        }
        while (q.next()) {
            const QString kind = q.value(1).toString();
            const bool view = kind == QLatin1String("v") || kind == QLatin1String("m");
            tables.append({q.value(0).toString(), view ? QStringLiteral("VIEW") : QStringLiteral("TABLE")});
        }
    } else if (m_backend == kOdbc) {
        for (const QString& t : db.tables(QSql::Tables))
            tables.append({t, QStringLiteral("TABLE")});
        for (const QString& v : db.tables(QSql::Views))
            tables.append({v, QStringLiteral("VIEW")});
    } else {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT name, type FROM sqlite_master WHERE type IN ('table','view') "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))) {
            m_error = MapSqlError(q.lastError(), m_backend);
            return false;
        }
        while (q.next())
            tables.append({q.value(0).toString(), q.value(1).toString().toUpper()});
    }
    std::stable_sort(tables.begin(), tables.end(), [](const DbTableInfo& a, const DbTableInfo& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return true;
}

QString CDbConnection::FindTable(const QString& name)
{
    QList<DbTableInfo> tables;
    if (!GetTables(tables))
        return QString();
    for (const DbTableInfo& t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return t.name;
    m_error = {kDbErrNoTable, QStringLiteral("The table '%1' does not exist.").arg(name)};
    return QString();
}

bool CDbConnection::GetColumns(const QString& table, QList<DbColumn>& columns)
{
    columns.clear();
    const QString name = FindTable(table);
    if (name.isEmpty())
        return false;
    QSqlDatabase db = Database();
    if (m_postgres) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT a.attname, COALESCE(b.typname, t.typname), "
                                   "CASE WHEN a.atttypmod > 4 THEN a.atttypmod - 4 ELSE 0 END "
                                   "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
                                   "LEFT JOIN pg_type b ON b.oid = t.typbasetype "
                                   "WHERE a.attrelid = %1 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum")
                        .arg(PostgresRelation(name, m_dialect)))) {
            m_error = MapSqlError(q.lastError(), m_backend);
            return false;
        }
        while (q.next()) {
            const int type = DbTypeFromPostgres(q.value(1).toString());
            columns.append({q.value(0).toString(), type, type == kDbVarWChar || type == kDbWChar ? q.value(2).toInt() : 0});
        }
        return true;
    }
    if (m_backend == kOdbc) {
        const QSqlRecord rec = db.record(name);
        for (int i = 0; i < rec.count(); ++i) {
            const QSqlField f = rec.field(i);
            const int type = DbTypeFromOdbc(f.typeID());
            columns.append({f.name(), type, type == kDbVarWChar || type == kDbWChar ? std::max(0, f.length()) : 0});
        }
        return true;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(SqlTextLiteral(name)))) {
        m_error = MapSqlError(q.lastError(), m_backend);
        return false;
    }
    // Only a table the program wrote itself says by its declaration that its
    // texts are the numbers of a number field.
    const bool ownTables = m_backend == kLoaded || m_backend == kAccess;
    while (q.next()) {
        int size = 0;
        const QString declared = q.value(2).toString();
        const int type = DbTypeFromDeclared(declared, &size);
        columns.append(
            { q.value(1).toString(), type, size, q.value(3).toInt() == 0, ownTables && DbDeclaresNumberText(declared) });
    }
    return true;
}

QStringList CDbConnection::GetPrimaryKey(const QString& table)
{
    const QString name = FindTable(table);
    if (name.isEmpty())
        return {};
    QSqlDatabase db = Database();
    QStringList keys;
    if (m_postgres) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                                   "AND a.attnum = ANY(i.indkey) WHERE i.indrelid = %1 AND i.indisprimary "
                                   "ORDER BY array_position(i.indkey::int2[], a.attnum)")
                        .arg(PostgresRelation(name, m_dialect))))
            return {};
        while (q.next())
            keys << q.value(0).toString();
        return keys;
    }
    if (m_backend == kOdbc) {
        const QSqlIndex index = db.primaryIndex(name);
        for (int i = 0; i < index.count(); ++i)
            keys << index.fieldName(i);
        return keys;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(SqlTextLiteral(name))))
        return {};
    QList<QPair<int, QString>> ordered;
    while (q.next())
        if (q.value(5).toInt() > 0)
            ordered.append({q.value(5).toInt(), q.value(1).toString()});
    std::sort(ordered.begin(), ordered.end());
    for (const auto& [pos, column] : ordered)
        keys << column;
    return keys;
}

bool CDbConnection::PrepareWrite()
{
    if (!IsOpen()) {
        m_error = {kDbErrClosed, QStringLiteral("The connection is closed.")};
        return false;
    }
    if (m_readOnly) {
        m_error = {kDbErrReadOnly, QStringLiteral("The data source is open for reading only.")};
        return false;
    }
    if (m_backend == kLoaded) {
        m_error = {kDbErrReadOnly, QStringLiteral("The data file is read here, never written.")};
        return false;
    }
    if (m_backend == kAccess) {
        if (!m_convertOnWrite) {
            m_error = {kDbErrReadOnly, QStringLiteral("Access files are read here, never written.")};
            return false;
        }
        if (!ConvertToSqlite())
            return false;
    }
    return KeepTextColumnsText();
}

bool CDbConnection::ConvertToSqlite()
{
    const QString path = m_path;
    // Another program may hold the same Access file read and convert it now.
    CFileLock lock;
    if (lock.Take(path + QStringLiteral(".lock"), kSharedBusyTimeoutMs) != CFileLock::Result::kTaken) {
        m_error = {kDbErrFailed, QStringLiteral("Could not convert '%1': it is in use by another program.").arg(path)};
        return false;
    }
    // Converted by another program since it was read: that SQLite file, which
    // the other may be writing to, is the database now.
    if (IsAccessFile(path) && !ReplaceWithSqlite(path))
        return false;
    if (!QFileInfo(path).isFile()) {
        m_error = {kDbErrFailed, QStringLiteral("Could not find file '%1'.").arg(path)};
        return false;
    }
    Close();
    if (!OpenSqlite(path, false, kSharedBusyTimeoutMs))
        return false;
    m_path = path;
    m_convertOnWrite = false;
    m_ownDatabase = true;
    ++m_generation;
    return true;
}

bool CDbConnection::ReplaceWithSqlite(const QString& path)
{
    CNewDatabaseFile converted;
    int code = 0;
    // The copy is as private as the original.
    if (!converted.Make(path, converted.TargetMode(path) & 0666, code)) {
        m_error = { kDbErrFailed,
            QStringLiteral("Could not write '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(code))) };
        return false;
    }
    {
        QSqlQuery q(Database());
        if (!q.exec(QStringLiteral("VACUUM INTO %1").arg(SqlTextLiteral(converted.Path())))) {
            m_error = MapSqlError(q.lastError(), m_backend);
            return false;
        }
    }
    // The original stays beside the new file as a second name of it, and the
    // new file replaces it in one rename: the name never stands empty for a
    // program that opens it meanwhile. An older backup is never overwritten.
    const QByteArray name = converted.Name();
    QByteArray backup = name + ".bak";
    int linked = 0;
    for (int n = 1;
         (linked = ::linkat(converted.Folder(), name.constData(), converted.Folder(), backup.constData(), 0)) != 0
         && errno == EEXIST;
         ++n)
        backup = name + '.' + QByteArray::number(n) + ".bak";
    const QString backupPath = QFileInfo(path).dir().filePath(QFile::decodeName(backup));
    // A file system without a second name for a file gets a copy, made new,
    // no more readable than the original.
    if (linked != 0) {
        CCheckedFile original;
        QString error;
        if (original.Open(path, CCheckedFile::kNoLimit, &error, FileLinks::Own) != FileRead::Read
            || !CopyToNewFile(original, QFile::decodeName(converted.FolderPath()) + QLatin1Char('/')
                    + QFile::decodeName(backup), &error)) {
            m_error = { kDbErrFailed, QStringLiteral("Could not keep '%1' as '%2'.").arg(path, backupPath) };
            return false;
        }
    }
    if (!converted.Replace(code)) {
        m_error = { kDbErrFailed,
            QStringLiteral("Could not write '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(code))) };
        ::unlinkat(converted.Folder(), backup.constData(), 0);
        return false;
    }
    return true;
}

bool CDbConnection::Execute(const QString& jetSql) { return Execute(jetSql, DbSyntax()); }

bool CDbConnection::Execute(const QString& jetSql, const DbSyntax& syntax)
{
    if (!PrepareWrite())
        return false;
    DbAlterColumn alter;
    if (m_backend == kSqlite && ParseAlterColumn(jetSql, syntax, alter))
        return AlterColumnType(alter);
    const DbStatement statement = TranslateStatement(jetSql, syntax);
    if (!statement.error.isEmpty()) {
        m_error = {kDbErrSyntax, statement.error};
        return false;
    }
    QSqlQuery q(Database());
    if (!q.exec(statement.sql)) {
        m_error = MapSqlError(q.lastError(), m_backend);
        return false;
    }
    return true;
}

namespace {
// The name under which a table's rebuild reaches SqliteExactText.
constexpr char kExactTextFunction[] = "quorvane_exact_text";

// A value moving into a column of text affinity: SQLite would write a
// double there with 15 significant digits (0.30000000000000004 as "0.3", a
// code of 20 digits as "8.94902000012346e+19"), so a double is given as the
// shortest text that reads back as the same double, and any other value as
// it is (a whole number becomes its digits, exactly).
void SqliteExactText(sqlite3_context* context, int, sqlite3_value** argv)
{
    const SqliteFunctions& sqlite = Sqlite();
    if (sqlite.sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        const double value = sqlite.sqlite3_value_double(argv[0]);
        if (std::isfinite(value)) {
            const QByteArray text = DbShortestNumberText(value).toLatin1();
            sqlite.sqlite3_result_text64(context, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                SQLITE_UTF8);
            return;
        }
    }
    sqlite.sqlite3_result_value(context, argv[0]);
}

// The words of an SQLite statement outside its literals, quoted names and
// comments, in upper case.
QStringList BareSqlWords(const QString& sql)
{
    QStringList words;
    const qsizetype n = sql.size();
    auto skipTo = [&](qsizetype from, QChar close) {
        // A closing quote written twice stands for itself.
        for (qsizetype i = from; i < n; ++i)
            if (sql[i] == close) {
                if (close != QLatin1Char(']') && i + 1 < n && sql[i + 1] == close) {
                    ++i;
                    continue;
                }
                return i + 1;
            }
        return n;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
            i = skipTo(i + 1, c);
        else if (c == QLatin1Char('['))
            i = skipTo(i + 1, QLatin1Char(']'));
        else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                ++j;
            words << sql.mid(i, j - i).toUpper();
            i = j;
        } else {
            ++i;
        }
    }
    return words;
}
}

// SQLite keeps a column's declared type only in the table's definition, so a
// new type means a new table: the table is made again under a free name with
// the same columns, keys, defaults and unique constraints, the rows are moved
// over with their rowids, and it takes the old name; its indexes and triggers
// and every view are made again. All of it in one transaction.
bool CDbConnection::AlterColumnType(const DbAlterColumn& alter)
{
    return InOneTransaction([&] {
        const QString table = FindTable(alter.table);
        return !table.isEmpty() && RebuildTable(table, { { alter.column, alter.type } });
    });
}

bool CDbConnection::InOneTransaction(const std::function<bool()>& work)
{
    QSqlDatabase db = Database();
    sqlite3* handle = SqliteHandle(db);
    // Inside a transaction of the caller's the work becomes part of it.
    const bool nested = handle && Sqlite().sqlite3_get_autocommit(handle) == 0;
    {
        QSqlQuery begin(db);
        if (!begin.exec(nested ? QStringLiteral("SAVEPOINT quorvane_rebuild") : QStringLiteral("BEGIN IMMEDIATE"))) {
            m_error = MapSqlError(begin.lastError(), m_backend);
            return false;
        }
    }
    if (work()) {
        QSqlQuery end(db);
        if (end.exec(nested ? QStringLiteral("RELEASE quorvane_rebuild") : QStringLiteral("COMMIT")))
            return true;
        m_error = MapSqlError(end.lastError(), m_backend);
    }
    const DbError error = m_error;
    QSqlQuery back(db);
    if (nested) {
        back.exec(QStringLiteral("ROLLBACK TO quorvane_rebuild"));
        back.exec(QStringLiteral("RELEASE quorvane_rebuild"));
    } else {
        back.exec(QStringLiteral("ROLLBACK"));
    }
    m_error = error;
    return false;
}

bool CDbConnection::RebuildTable(const QString& table, const QHash<QString, QString>& types)
{
    QSqlDatabase db = Database();
    const DbDialect& d = m_dialect;
    struct Column {
        QString name;
        QString type;
        QVariant defaultValue;
        bool notNull = false;
        int pk = 0;
        bool exactText = false;
    };
    std::vector<Column> columns;
    QStringList uniques;
    QStringList after; // the table's indexes and triggers, then every view
    QStringList views;
    {
        QSqlQuery q(db);
        // What the table's definition holds beyond what is made again here
        // would be lost with it: such a table is left as it is.
        q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"));
        q.addBindValue(table);
        if (!q.exec()) {
            m_error = MapSqlError(q.lastError(), m_backend);
            return false;
        }
        const QStringList words = q.next() ? BareSqlWords(q.value(0).toString()) : QStringList();
        QStringList unkept;
        for (const char* word : { "CHECK", "COLLATE", "REFERENCES", "FOREIGN", "AUTOINCREMENT", "WITHOUT" })
            if (words.contains(QLatin1String(word)))
                unkept << QLatin1String(word);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM pragma_table_xinfo(%1) WHERE hidden <> 0").arg(SqlTextLiteral(table)))
            || !q.next()) {
            m_error = MapSqlError(q.lastError(), m_backend);
            return false;
        }
        if (q.value(0).toInt() > 0)
            unkept << QStringLiteral("GENERATED");
        if (!unkept.isEmpty()) {
            m_error = { kDbErrFailed,
                QStringLiteral("The table '%1' is defined with %2, which making it again would not keep.")
                    .arg(table, unkept.join(QStringLiteral(", "))) };
            return false;
        }
        if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(SqlTextLiteral(table)))) {
            m_error = MapSqlError(q.lastError(), m_backend);
            return false;
        }
        while (q.next())
            columns.push_back({q.value(1).toString(), q.value(2).toString(), q.value(4), q.value(3).toInt() != 0, q.value(5).toInt()});
        if (!q.exec(QStringLiteral("PRAGMA index_list(%1)").arg(SqlTextLiteral(table)))) {
            m_error = MapSqlError(q.lastError(), m_backend);
            return false;
        }
        QStringList uniqueIndexes;
        while (q.next())
            if (q.value(3).toString() == QLatin1String("u"))
                uniqueIndexes << q.value(1).toString();
        for (const QString& index : uniqueIndexes) {
            QSqlQuery info(db);
            if (!info.exec(QStringLiteral("PRAGMA index_info(%1)").arg(SqlTextLiteral(index)))) {
                m_error = MapSqlError(info.lastError(), m_backend);
                return false;
            }
            QStringList names;
            while (info.next())
                names << SqlQuoteName(info.value(2).toString(), d);
            uniques << QStringLiteral("UNIQUE (%1)").arg(names.join(QStringLiteral(", ")));
        }
        q.prepare(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                                 "AND ((type IN ('index', 'trigger') AND tbl_name = ?) OR type = 'view') ORDER BY rowid"));
        q.addBindValue(table);
        if (!q.exec()) {
            m_error = MapSqlError(q.lastError(), m_backend);
            return false;
        }
        while (q.next()) {
            if (q.value(0).toString() == QLatin1String("view"))
                views << q.value(1).toString();
            after << q.value(2).toString();
        }
    }
    bool exactText = false;
    for (auto it = types.begin(); it != types.end(); ++it) {
        const auto found = std::find_if(columns.begin(), columns.end(), [&](const Column& c) {
            return c.name.compare(it.key(), Qt::CaseInsensitive) == 0;
        });
        if (found == columns.end()) {
            m_error = {kDbErrNotFound, QStringLiteral("The table '%1' has no column '%2'.").arg(table, it.key())};
            return false;
        }
        // Numbers that a column of texts stored in place of their texts
        // become texts there; a double keeps every digit it holds.
        found->exactText = DbSqliteAffinity(it.value()) == DbAffinity::kText
            && DbSqliteAffinity(found->type) != DbAffinity::kText;
        exactText = exactText || found->exactText;
        found->type = it.value();
    }

    QList<DbTableInfo> tables;
    if (!GetTables(tables))
        return false;
    auto taken = [&](const QString& name) {
        return std::any_of(tables.begin(), tables.end(),
                           [&](const DbTableInfo& t) { return t.name.compare(name, Qt::CaseInsensitive) == 0; });
    };
    QString rebuilt = table + QStringLiteral("_rebuild");
    for (int n = 2; taken(rebuilt); ++n)
        rebuilt = table + QStringLiteral("_rebuild%1").arg(n);
    QString rowid;
    for (const char* candidate : {"rowid", "_rowid_", "oid"})
        if (std::none_of(columns.begin(), columns.end(),
                         [&](const Column& c) { return c.name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0; })) {
            rowid = QLatin1String(candidate);
            break;
        }

    std::vector<const Column*> keys;
    for (const Column& c : columns)
        if (c.pk > 0)
            keys.push_back(&c);
    std::sort(keys.begin(), keys.end(), [](const Column* a, const Column* b) { return a->pk < b->pk; });
    const bool inlineKey = keys.size() == 1 && keys[0]->type.trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    QStringList definitions;
    QStringList names;
    QStringList values;
    for (const Column& c : columns) {
        QString def = SqlQuoteName(c.name, d);
        if (!c.type.trimmed().isEmpty())
            def += QLatin1Char(' ') + c.type.trimmed();
        if (inlineKey && c.pk > 0)
            def += QStringLiteral(" PRIMARY KEY");
        if (c.notNull)
            def += QStringLiteral(" NOT NULL");
        if (!c.defaultValue.isNull())
            def += QStringLiteral(" DEFAULT (%1)").arg(c.defaultValue.toString());
        definitions << def;
        names << SqlQuoteName(c.name, d);
        values << (c.exactText ? QStringLiteral("%1(%2)").arg(QLatin1String(kExactTextFunction), names.last()) : names.last());
    }
    if (!keys.empty() && !inlineKey) {
        QStringList keyNames;
        for (const Column* c : keys)
            keyNames << SqlQuoteName(c->name, d);
        definitions << QStringLiteral("PRIMARY KEY (%1)").arg(keyNames.join(QStringLiteral(", ")));
    }
    definitions << uniques;

    const QString oldName = SqlQuoteName(table, d);
    const QString newName = SqlQuoteName(rebuilt, d);
    const QString columnList = names.join(QStringLiteral(", "));
    const QString valueList = values.join(QStringLiteral(", "));
    QStringList steps;
    for (const QString& view : views)
        steps << QStringLiteral("DROP VIEW %1").arg(SqlQuoteName(view, d));
    steps << QStringLiteral("CREATE TABLE %1 (%2)").arg(newName, definitions.join(QStringLiteral(", ")));
    if (rowid.isEmpty())
        steps << QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4").arg(newName, columnList, valueList, oldName);
    else
        steps << QStringLiteral("INSERT INTO %1 (%5, %2) SELECT %5, %3 FROM %4").arg(newName, columnList, valueList, oldName, rowid);
    steps << QStringLiteral("DROP TABLE %1").arg(oldName);
    steps << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(newName, oldName);
    steps << after;

    sqlite3* handle = SqliteHandle(db);
    if (exactText) {
        // Known to this connection only while its table is made again.
        if (!handle
            || Sqlite().sqlite3_create_function(handle, kExactTextFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                   nullptr, SqliteExactText, nullptr, nullptr)
                != SQLITE_OK) {
            m_error = { kDbErrFailed, QStringLiteral("The table '%1' could not be made again here.").arg(table) };
            return false;
        }
    }
    bool ok = true;
    for (const QString& step : steps) {
        QSqlQuery q(db);
        if (!q.exec(step)) {
            m_error = MapSqlError(q.lastError(), m_backend);
            ok = false;
            break;
        }
    }
    if (exactText)
        Sqlite().sqlite3_create_function(handle, kExactTextFunction, 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr);
    return ok;
}

bool CDbConnection::TextColumnsStoringNumbers(QList<TextColumnsOfTable>& found)
{
    found.clear();
    QSqlDatabase db = Database();
    QSqlQuery q(db);
    // A virtual table's columns are its module's.
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                               "ESCAPE '\\' AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY name"))) {
        m_error = MapSqlError(q.lastError(), m_backend);
        return false;
    }
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString();
    for (const QString& table : std::as_const(tables)) {
        if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(SqlTextLiteral(table)))) {
            m_error = MapSqlError(q.lastError(), m_backend);
            return false;
        }
        TextColumnsOfTable columns{ table, {}, {} };
        while (q.next()) {
            const QString declared = q.value(2).toString();
            int size = 0;
            const int type = DbTypeFromDeclared(declared, &size);
            if (!IsDbTextType(type) || DbDeclaredKeepsText(declared))
                continue;
            columns.types.insert(q.value(1).toString(), DbDeclaredType(type, size));
            columns.declared << QStringLiteral("\"%1\" %2").arg(q.value(1).toString(), declared);
        }
        if (!columns.types.isEmpty())
            found.append(columns);
    }
    return true;
}

// Earlier builds declared long texts "MEMO", a word SQLite does not know and
// so reads as numeric: every code written there since ("00123", a GTIN with
// its leading zero, 20 digits of a serial number) was stored as a number.
// The first write of the program's own database declares such columns as
// texts, so that nothing more is lost; what was stored as a number stays
// that number, now as its text.
bool CDbConnection::KeepTextColumnsText()
{
    if (!m_ownDatabase || m_textColumnsKept || m_backend != kSqlite)
        return true;
    QList<TextColumnsOfTable> found;
    if (!TextColumnsStoringNumbers(found))
        return false;
    if (found.isEmpty()) {
        m_textColumnsKept = true;
        return true;
    }
    const bool rebuilt = InOneTransaction([&] {
        // Under the write lock: another program may have done it meanwhile.
        if (!TextColumnsStoringNumbers(found))
            return false;
        for (const TextColumnsOfTable& columns : std::as_const(found))
            if (!RebuildTable(columns.table, columns.types))
                return false;
        return true;
    });
    if (!rebuilt) {
        QStringList named;
        for (const TextColumnsOfTable& columns : std::as_const(found))
            named << QStringLiteral("%1 of the table '%2'").arg(columns.declared.join(QStringLiteral(", ")), columns.table);
        m_error.description = QStringLiteral("'%1' was not written: its columns %2 would store a text such as \"00123\" "
                                             "as the number 123, and they could not be declared as texts (%3). The "
                                             "file is as it was.")
                                  .arg(QDir::toNativeSeparators(m_path), named.join(QStringLiteral("; ")),
                                      m_error.description);
        return false;
    }
    m_textColumnsKept = true;
    // Rows read before hold the numbers as they were stored.
    ++m_generation;
    return true;
}

bool CDbConnection::CopyTo(const QString& localPath)
{
    m_error = DbError();
    if (!IsOpen()) {
        m_error = {kDbErrClosed, QStringLiteral("The connection is closed.")};
        return false;
    }
    if (m_backend == kOdbc) {
        m_error = {kDbErrFailed, QStringLiteral("A database reached through ODBC is not copied here.")};
        return false;
    }
    CNewDatabaseFile copy;
    int code = 0;
    if (!copy.Make(localPath, 0666, code)) {
        m_error = { kDbErrFailed,
            QStringLiteral("Could not write '%1': %2").arg(localPath, QString::fromLocal8Bit(std::strerror(code))) };
        return false;
    }
    {
        QSqlQuery q(Database());
        if (!q.exec(QStringLiteral("VACUUM INTO %1").arg(SqlTextLiteral(copy.Path())))) {
            m_error = MapSqlError(q.lastError(), m_backend);
            return false;
        }
    }
    // rename() replaces the target in one step: no moment without a store.
    if (!copy.Replace(code)) {
        m_error = { kDbErrFailed,
            QStringLiteral("Could not write '%1': %2").arg(localPath, QString::fromLocal8Bit(std::strerror(code))) };
        return false;
    }
    return true;
}
