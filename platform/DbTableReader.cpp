#include "platform/DbTableReader.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/DbSql.h"
#include "platform/EveryonesFiles.h"
#include "platform/FolderLock.h"
#include "platform/PictureWork.h"
#include "platform/ProcessTimes.h"
#include "platform/ProgressDialog.h"
#include "platform/ReaderIdentity.h"
#include "platform/SessionEnd.h"
#include "platform/SqliteLibrary.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUORVANE_ASAN 1
#endif

namespace
{
constexpr qint64 kMiB = 1 << 20;
// Making a view of a saved query and reading it once, without its rows.
constexpr qint64 kViewCheckTimeMs = 2000;
constexpr qint64 kViewCheckBytes = 64 * kMiB;

// Whether a saved query's statement means in SQLite what it means in the
// file's own engine: Access joins texts with '&' (a bitwise and here), and of
// its functions only these few are SQLite's too, and alike; any other call
// keeps the query out rather than let a function of that name answer
// differently.
bool RunsAlikeInSqlite(const QString& sql)
{
    if (sql.contains(QLatin1Char('&')))
        return false;
    static const QRegularExpression call(QStringLiteral(R"(\b([A-Za-z_]\w*)\s*\()"));
    static const QSet<QString> words = { // Words of the statement itself that a parenthesis may follow.
        QStringLiteral("select"), QStringLiteral("from"), QStringLiteral("where"), QStringLiteral("on"),
        QStringLiteral("join"), QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not"),
        QStringLiteral("in"), QStringLiteral("exists"), QStringLiteral("as"), QStringLiteral("like"),
        QStringLiteral("between"), QStringLiteral("is"), QStringLiteral("by"), QStringLiteral("having"),
        QStringLiteral("distinct")
    };
    for (auto it = call.globalMatch(sql); it.hasNext();) {
        const QString word = it.next().captured(1).toLower();
        if (!words.contains(word) && !IsSavedQueryFunction(word))
            return false;
    }
    return true;
}

// While the views are made and read: SQLite itself names each function a
// view calls, however the statement writes its name, each recursive common
// table expression, and each table a view reads, the table-valued functions
// (virtual tables that need no CREATE) among them. A view may read the
// file's own tables and queries only, and call the few functions alike in
// both engines; the statements are the program's own, over the views.
struct ViewAuthorizer {
    QString refused;
    QSet<QString> readable; // the file's tables and queries, in lower case
    static int Check(void* self, int action, const char* first, const char* second, const char*, const char*)
    {
        auto* authorizer = static_cast<ViewAuthorizer*>(self);
        // A table or pragma is the first name of its action, a function the second.
        const char* named = action == SQLITE_FUNCTION ? second : first;
        const QString name = QString::fromUtf8(named ? named : "");
        QString reason;
        if (action == SQLITE_RECURSIVE)
            reason = QStringLiteral("it queries itself over and over (WITH RECURSIVE)");
        else if (action == SQLITE_FUNCTION && !IsSavedQueryFunction(name))
            reason = QStringLiteral("it calls %1(), which is not read here").arg(name);
        else if (action == SQLITE_PRAGMA)
            reason = QStringLiteral("it reads the pragma %1, which is not read here").arg(name);
        else if (action == SQLITE_READ && !authorizer->readable.contains(name.toLower()) && !IsSqliteCatalog(name))
            reason = QStringLiteral("it reads %1, which is no table or query of the file").arg(name);
        if (reason.isEmpty())
            return SQLITE_OK;
        // The first reason is the one the statement was refused for.
        if (authorizer->refused.isEmpty())
            authorizer->refused = reason;
        return SQLITE_DENY;
    }
    // SQLite reads its own catalog as it makes a table-valued function.
    static bool IsSqliteCatalog(const QString& name)
    {
        return name.compare(QLatin1String("sqlite_master"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("sqlite_schema"), Qt::CaseInsensitive) == 0;
    }
};

// What a column's values, as the reader hands them, make of the column.
struct ColumnFate {
    // A number column whose values came as the file writes them, one of
    // which would not come back as written: it keeps the file's texts.
    bool keepsText = false;
    bool longText = false; // and one of them is longer than a text column holds
    // A decimal column holding a value whose digits an SQLite number would
    // not keep: its values stay their texts.
    bool wideDecimals = false;
};
using TableFates = std::vector<std::vector<ColumnFate>>;

bool IsBinaryNumberType(int type)
{
    return type == kDbSmallInt || type == kDbInteger || type == kDbTinyInt || type == kDbUnsignedTinyInt
        || type == kDbBigInt || type == kDbSingle || type == kDbDouble || type == kDbCurrency;
}

// The first reading of a stream: the fate of each column of each table, in
// the stream's order. A reader hands the number fields of a file that writes
// its numbers as text (dBASE) as those texts; the column stays a number column
// only where each of them comes back as written, in this session, as a
// delimited text file's does.
class CColumnJudge : public CDbTableStreamHandler
{
public:
    TableFates m_fates;
    bool Table(const QString&, const QList<DbColumn>& columns, const QStringList&) override
    {
        m_types.clear();
        for (const DbColumn& c : columns)
            m_types.push_back(c.type);
        m_fates.emplace_back(columns.size());
        return true;
    }
    bool Row(const QList<QVariant>& values) override
    {
        std::vector<ColumnFate>& fates = m_fates.back();
        for (size_t c = 0; c < fates.size() && c < size_t(values.size()); ++c) {
            const QVariant& value = values[qsizetype(c)];
            if (value.typeId() != QMetaType::QString)
                continue;
            const int type = m_types[c];
            ColumnFate& fate = fates[c];
            const QString text = value.toString();
            if (type == kDbNumeric || type == kDbDecimal) {
                fate.wideDecimals = fate.wideDecimals || !DbDecimalKeepsDigits(text);
            } else if (IsBinaryNumberType(type)) {
                fate.longText = fate.longText || text.size() > 255;
                if (!fate.keepsText) {
                    const QVariant number = DbCoerceValue(text, type);
                    fate.keepsText = number.typeId() == QMetaType::QString || !DbComesBackAsWritten(text, number, type);
                }
            }
        }
        return true;
    }
    bool Sheet(const QString&) override { return false; }
    bool Cell(int, int, DbCellKind, const QVariant&) override { return false; }
    bool View(const QString&, const QString&) override { return true; }

private:
    std::vector<int> m_types;
};

// Tables as the reader hands them, written into the SQLite database, each
// column as its fate says.
class CSqlTableStore : public CDbTableStreamHandler
{
public:
    CSqlTableStore(QSqlDatabase& db, DbError& error, TableFates fates)
        : m_query(db)
        , m_error(error)
        , m_fates(std::move(fates))
    {
    }
    bool Table(const QString& name, const QList<DbColumn>& columns, const QStringList& key) override
    {
        m_tables << name;
        const size_t table = size_t(m_tables.size() - 1);
        m_numbers.assign(size_t(columns.size()), 0);
        QStringList defs;
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const DbColumn& c = columns[i];
            const ColumnFate fate = table < m_fates.size() && size_t(i) < m_fates[table].size()
                ? m_fates[table][size_t(i)]
                : ColumnFate();
            QString declared = DbDeclaredType(c.type, c.size);
            // A number field kept as its texts is declared as such: its texts
            // read by the decimal point the reader writes numbers with, not
            // as the file's other texts read.
            if (fate.keepsText)
                declared = DbDeclaredNumberText(c.size, fate.longText);
            else if (fate.wideDecimals)
                declared = DbDeclaredWideDecimal();
            m_numbers[size_t(i)] = !fate.keepsText && IsBinaryNumberType(c.type) ? c.type : 0;
            defs << SqlQuoteName(c.name) + QLatin1Char(' ') + declared;
            marks << QStringLiteral("?");
        }
        QStringList keys;
        for (const QString& k : key)
            keys << SqlQuoteName(k);
        if (!keys.isEmpty())
            defs << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QLatin1Char(',')));
        if (!m_query.exec(
                QStringLiteral("CREATE TABLE %1 (%2)").arg(SqlQuoteName(name), defs.join(QStringLiteral(", "))))
            || !m_query.prepare(
                QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(SqlQuoteName(name), marks.join(QLatin1Char(','))))) {
            m_error = { kDbErrFailed, m_query.lastError().text() };
            return false;
        }
        return true;
    }
    bool Row(const QList<QVariant>& values) override
    {
        for (qsizetype i = 0; i < values.size(); ++i) {
            // A number the file writes as text goes in as the number it came back as.
            const int number = size_t(i) < m_numbers.size() ? m_numbers[size_t(i)] : 0;
            m_query.bindValue(int(i),
                number && values[i].typeId() == QMetaType::QString ? DbCoerceValue(values[i], number) : values[i]);
        }
        if (!m_query.exec()) {
            m_error = { kDbErrFailed, m_query.lastError().text() };
            return false;
        }
        return true;
    }
    bool Sheet(const QString&) override { return false; }
    bool Cell(int, int, DbCellKind, const QVariant&) override { return false; }
    bool View(const QString& name, const QString& sql) override
    {
        m_views.append({ name, sql });
        return true;
    }

    // The saved queries as views over the tables, once all tables are in. A
    // query's statement comes from the file: it goes through the program's
    // own translation, which writes every name and literal itself, and only
    // one SELECT becomes a view; a view that does not run here (a function
    // or a field this database lacks) is left out. Access patterns of Like
    // take '*' for any run of characters. A query on another query waits for
    // that one, so the rest is tried again while any is made.
    //
    // SQLite decides which functions a view calls, what it reads and whether
    // it recurses: a view that calls any function but the few alike in both
    // engines, reads anything but the file's tables and queries (a pragma or
    // a table-valued function), or holds a recursive WITH, is refused by the
    // authorizer and named in refused. Each statement is bounded in time and
    // memory.
    void CreateViews(QSqlDatabase& db, QStringList* refused)
    {
        DbSyntax access;
        access.wildcard = QLatin1Char('*');
        QList<QPair<QString, QString>> waiting;
        for (const auto& [name, sql] : std::as_const(m_views)) {
            if (!RunsAlikeInSqlite(sql))
                continue;
            const DbStatement statement = TranslateJetStatement(sql, DbDialect(), access);
            if (statement.IsSingleSelect())
                waiting.append({ name, statement.sql });
        }
        sqlite3* handle = SqliteHandle(db);
        const SqliteFunctions* sqlite = SqliteLibrary().Functions();
        if (!handle || !sqlite || waiting.isEmpty())
            return;
        ViewAuthorizer authorizer;
        for (const QString& table : std::as_const(m_tables))
            authorizer.readable.insert(table.toLower());
        for (const auto& [name, sql] : std::as_const(waiting))
            authorizer.readable.insert(name.toLower());
        sqlite->sqlite3_set_authorizer(handle, &ViewAuthorizer::Check, &authorizer);
        QHash<QString, QString> reasons;
        QSqlQuery q(db);
        for (bool made = true; made && !waiting.isEmpty();) {
            made = false;
            for (qsizetype i = 0; i < waiting.size();) {
                const QString view = SqlQuoteName(waiting[i].first);
                authorizer.refused.clear();
                bool ran = false;
                {
                    const CSqliteReadBound bound(db, kViewCheckTimeMs, kViewCheckBytes);
                    if (q.exec(QStringLiteral("CREATE VIEW %1 AS %2").arg(view, waiting[i].second))) {
                        ran = q.exec(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(view));
                        if (!ran && authorizer.refused.isEmpty() && (bound.TimedOut() || bound.OutOfMemory()))
                            authorizer.refused = bound.Reason();
                        q.finish();
                        if (!ran)
                            q.exec(QStringLiteral("DROP VIEW %1").arg(view));
                    }
                }
                if (ran) {
                    waiting.removeAt(i);
                    made = true;
                    continue;
                }
                // Refused for what it is, it stays refused: no other view makes it run.
                if (!authorizer.refused.isEmpty()) {
                    reasons.insert(waiting[i].first, authorizer.refused);
                    waiting.removeAt(i);
                    continue;
                }
                ++i;
            }
        }
        q = QSqlQuery();
        sqlite->sqlite3_set_authorizer(handle, nullptr, nullptr);
        if (refused)
            for (const auto& [name, sql] : std::as_const(m_views))
                if (reasons.contains(name))
                    refused->append(QStringLiteral("%1: %2").arg(name, reasons.value(name)));
    }

private:
    QSqlQuery m_query;
    DbError& m_error;
    const TableFates m_fates;
    // Of the last table, the type of each number column that takes numbers
    // as text; 0 for the others.
    std::vector<int> m_numbers;
    QStringList m_tables;
    QList<QPair<QString, QString>> m_views;
};
} // namespace

QString TableReaderPath()
{
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return folder + QStringLiteral("/quorvane-tables");
}

bool RunTableReader(const QString& format, const QString& localPath, CDbTableStreamHandler& handler,
    const QString& readError, DbError& error)
{
    CCheckedFile file;
    return OpenForReader(localPath, file, error) && RunTableReader(format, file, handler, readError, error);
}

bool RunTableReader(const QString& format, const CCheckedFile& file, CDbTableStreamHandler& handler,
    const QString& readError, DbError& error)
{
    QByteArray output;
    return RunReaderProgram(format, file, output, readError, error, TableReaderLimits(file.Size()))
        && HandTableStream(output, handler, readError, error);
}

bool OpenForReader(const QString& localPath, CCheckedFile& file, DbError& error)
{
    const QString absolute = QFileInfo(localPath).absoluteFilePath();
    QString why;
    switch (file.Open(localPath)) {
    case FileRead::Read:
        return true;
    case FileRead::NotOpened:
        why = file.OpenError() == EACCES || file.OpenError() == EPERM ? QStringLiteral("the program may not open it")
                                                                      : QStringLiteral("the program cannot open it");
        break;
    case FileRead::NotRegular:
    case FileRead::TooLarge:
        why = QStringLiteral("it is no regular file");
        break;
    }
    error = { kDbErrFailed, QStringLiteral("The file '%1' cannot be read: %2.").arg(absolute, why) };
    return false;
}

ReaderLimits TableReaderLimits(qint64 fileSize)
{
    // A damaged file must not hold the operator for long nor fill the memory:
    // the reader gets a second of processor time, and output, in proportion to
    // the file. The processor time is what ends a reader that loops inside its
    // library; the clock only stops one that waits for nothing, and is long,
    // because a busy machine may take seconds just to start a program.
#ifdef QUORVANE_ASAN
    const qint64 cpuLimit = 3 * (1000 + fileSize / kMiB * 1000); // sanitized code runs slower
#else
    const qint64 cpuLimit = 1000 + fileSize / kMiB * 1000;
#endif
    return { cpuLimit, 10 * cpuLimit, 64 * kMiB + 64 * fileSize, 1024 * kMiB + 16 * fileSize };
}

bool RunReaderProgram(
    const QString& format, const QString& localPath, QByteArray& output, const QString& readError, DbError& error)
{
    CCheckedFile file;
    return OpenForReader(localPath, file, error)
        && RunReaderProgram(format, file, output, readError, error, TableReaderLimits(file.Size()));
}

bool RunReaderProgram(const QString& format, const QString& localPath, QByteArray& output, const QString& readError,
    DbError& error, const ReaderLimits& limits, ReaderStop* stop, ReaderUse* used)
{
    if (stop)
        *stop = ReaderStop::kNone;
    if (used)
        *used = {};
    CCheckedFile file;
    return OpenForReader(localPath, file, error)
        && RunReaderProgram(format, file, output, readError, error, limits, stop, used);
}

namespace
{
constexpr char kBubblewrap[] = "/usr/bin/bwrap";
// Folders of sockets, other programs' temporary files and the users' own
// files: none of them is the reader's business, so they are hidden behind
// empty ones (the file's own folder and the program's come back into view).
const char* const kHiddenFolders[] = { "/tmp", "/var/tmp", "/run", "/home", "/root", "/media", "/mnt", "/srv" };
// How often the wait looks at the clock and at the session's end.
constexpr int kPollMs = 100;
// After this long the wait shows its window with Cancel.
constexpr int kProgressDelayMs = 500;

// The hidden folders that are folders here (a link to one is shown as the
// link's target is).
QStringList HiddenFolders()
{
    QStringList folders;
    for (const char* folder : kHiddenFolders) {
        const QFileInfo info(QString::fromLatin1(folder));
        if (info.isDir() && !info.isSymLink())
            folders << info.filePath();
    }
    return folders;
}

// The folders above path that bubblewrap makes itself, those beneath a
// hidden folder, from the top down.
QStringList FoldersMadeAbove(const QString& path, const QStringList& hidden)
{
    QStringList made;
    for (QString at = QFileInfo(path).path(); at.size() > 1; at = QFileInfo(at).path()) {
        const auto beneath = [&at](const QString& folder) { return at.startsWith(folder + QLatin1Char('/')); };
        if (std::any_of(hidden.begin(), hidden.end(), beneath))
            made.prepend(at);
    }
    return made;
}

// Whether every user may pass each folder from the root down to and into the
// folder, as the reader sees them: inside the namespaces those beneath a
// hidden folder are made for every user to pass.
bool EveryonePasses(const QString& folder, const QStringList& hidden)
{
    for (QString at = QDir::cleanPath(QDir(folder).absolutePath());; at = QFileInfo(at).path()) {
        const auto beneath = [&at](const QString& h) { return at.startsWith(h + QLatin1Char('/')); };
        struct stat entry {
        };
        if (!std::any_of(hidden.begin(), hidden.end(), beneath)
            && (::stat(QFile::encodeName(at).constData(), &entry) != 0 || (entry.st_mode & S_IXOTH) == 0))
            return false;
        if (at.size() <= 1)
            return true;
    }
}

// The namespaces bubblewrap makes around the reader: no network, no other
// process in sight, the file system read-only but for the run's temporary
// folder, the given files and folders readable, the other users' folders
// hidden. Started by root, the reader gives root up for the run's identity
// itself (tablereader/Confinement.h), which a user namespace would keep from
// it (root would be its only user): it gets none, and of root's capabilities
// only the two that change its identity; without root the kernel refuses it
// whatever not every user may read, in every folder, and the folders that
// bubblewrap makes above its temporary folder are made for every user to
// pass. Started by another user, it keeps that user's identity, and of the
// system's settings what not every user may read is hidden too (a member of
// a group would read that group's keys there): a folder behind an empty one,
// a file behind the null device.
QStringList ContainerArguments(const QList<QPair<QString, QString>>& readable, const QString& writable)
{
    const bool root = ::geteuid() == 0;
    QStringList args { QStringLiteral("--die-with-parent") };
    if (root)
        args << QStringLiteral("--unshare-ipc") << QStringLiteral("--unshare-pid") << QStringLiteral("--unshare-net")
             << QStringLiteral("--unshare-uts") << QStringLiteral("--unshare-cgroup-try")
             << QStringLiteral("--cap-drop") << QStringLiteral("ALL") << QStringLiteral("--cap-add")
             << QStringLiteral("CAP_SETUID") << QStringLiteral("--cap-add") << QStringLiteral("CAP_SETGID");
    else
        args << QStringLiteral("--unshare-all") << QStringLiteral("--cap-drop") << QStringLiteral("ALL");
    args << QStringLiteral("--ro-bind") << QStringLiteral("/") << QStringLiteral("/") << QStringLiteral("--dev")
         << QStringLiteral("/dev") << QStringLiteral("--proc") << QStringLiteral("/proc");
    const QStringList hidden = HiddenFolders();
    for (const QString& folder : hidden)
        args << QStringLiteral("--tmpfs") << folder;
    if (root)
        for (const QString& folder : FoldersMadeAbove(writable, hidden))
            args << QStringLiteral("--perms") << QStringLiteral("0755") << QStringLiteral("--dir") << folder;
    for (const QString& withheld : root ? QStringList() : FindEveryonesFiles(QStringLiteral("/etc")).withheld) {
        if (QFileInfo(withheld).isDir())
            args << QStringLiteral("--tmpfs") << withheld;
        else
            args << QStringLiteral("--ro-bind") << QStringLiteral("/dev/null") << withheld;
    }
    for (const auto& [source, seenAs] : readable)
        args << QStringLiteral("--ro-bind") << source << seenAs;
    // The reader that gives root up enters its folder, the run's identity's,
    // itself.
    args << QStringLiteral("--bind") << writable << writable;
    if (!root)
        args << QStringLiteral("--chdir") << writable;
    return args;
}

// Only what the reader and the programs it starts need: the system's own
// programs first (never one that the operator's PATH finds), the run's
// temporary folder for every temporary file and as the home whose
// configuration the libraries would read.
QProcessEnvironment ReaderEnvironment(const QString& temporaryFolder)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    for (const char* name : { "TMPDIR", "TMP", "TEMP", "HOME" })
        env.insert(QString::fromLatin1(name), temporaryFolder);
    // A sanitized build's reader takes the options of the tests that run it.
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS" })
        if (own.contains(QString::fromLatin1(name)))
            env.insert(QString::fromLatin1(name), own.value(QString::fromLatin1(name)));
    return env;
}

void SetProcessLimits(rlim_t memoryLimit, rlim_t cpuSeconds)
{
    const rlimit none { 0, 0 };
    setrlimit(RLIMIT_CORE, &none);
    const rlimit cpu { cpuSeconds, cpuSeconds + 1 };
    setrlimit(RLIMIT_CPU, &cpu);
#ifndef QUORVANE_ASAN
    // The address sanitizer reserves far more address space than this.
    const rlimit memory { memoryLimit, memoryLimit };
    setrlimit(RLIMIT_AS, &memory);
#else
    (void)memoryLimit;
#endif
}

// In the child that becomes the reader (or bubblewrap around it): every
// descriptor but the standard three and those given closes as it starts,
// whatever the program has open (a log of root's open for writing, a socket
// to a service): the reader and the programs it starts get nothing of the
// program's but what they are meant to. They are marked, not closed, so that
// the starting process's own pipe still tells the program whether the start
// failed. Only what a child of a process of threads may call.
void KeepOnlyDescriptors(std::initializer_list<int> kept)
{
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        // A kernel before 5.11: each number the process may have open.
        rlimit open {};
        const rlim_t end = ::getrlimit(RLIMIT_NOFILE, &open) == 0 ? std::min<rlim_t>(open.rlim_cur, 1 << 20) : 1024;
        for (rlim_t fd = 3; fd < end; ++fd)
            ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
    }
    for (const int fd : kept)
        if (fd >= 0)
            ::fcntl(fd, F_SETFD, 0);
}

// Whether bubblewrap can make its namespaces here (a kernel may refuse them
// to users): asked once, by starting the reader inside them with no file,
// which it answers with its usage status.
bool ContainerWorks(const QString& program)
{
    static const bool works = [&program] {
        if (!QFileInfo(QString::fromLatin1(kBubblewrap)).isExecutable())
            return false;
        const std::unique_ptr<CReaderFolder> folder = MakeReaderFolder(true);
        if (!folder)
            return false;
        QProcess probe;
        probe.setProgram(QString::fromLatin1(kBubblewrap));
        const QString programFolder = QFileInfo(program).absolutePath();
        probe.setArguments(ContainerArguments({ { programFolder, programFolder } }, folder->path())
            << QStringLiteral("--") << program);
        probe.setProcessEnvironment(ReaderEnvironment(folder->path()));
        probe.setStandardInputFile(QProcess::nullDevice());
        probe.setStandardOutputFile(QProcess::nullDevice());
        probe.setStandardErrorFile(QProcess::nullDevice());
        probe.setChildProcessModifier([] { KeepOnlyDescriptors({}); });
        probe.start();
        return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 2;
    }();
    return works;
}

// The pages of the next stretch of the room past the bytes, made at one go
// where the system can, once the bytes come within a megabyte of those made
// before (made: how far they reach). A picture's hundreds of megabytes would
// otherwise take a fault for each page as they are copied in, which on a
// virtual machine costs more than the copy; a stretch at a time, the room
// the doubling leaves unused is never made.
void Prefault(QByteArray& bytes, qsizetype& made)
{
    constexpr qsizetype kAhead = 1 << 20, kStretch = 16 << 20;
    constexpr quintptr kPage = 4096;
    if (bytes.size() + kAhead < made)
        return;
    const qsizetype from = std::max(made, bytes.size());
    const qsizetype to = std::min(bytes.capacity(), bytes.size() + kStretch);
    const auto start = (quintptr(bytes.data() + from) + kPage - 1) & ~(kPage - 1);
    const auto end = quintptr(bytes.data() + to) & ~(kPage - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    made = std::max(made, to);
}

enum class WaitEnd { kFinished, kTooMuch, kTooLong, kCancelled, kProcessorTime };

// Waits for the reader while its output comes. Where the window's event
// loop runs, it goes on meanwhile, and after half a second a progress window
// with Cancel takes the input; elsewhere the wait blocks. A session's end,
// the clock (less the reader's waits for the machine), the processor time of
// the reader and the programs it started, as the kernel counts it, and the
// output bound each end the wait at once.
WaitEnd WaitForReader(
    QProcess& reader, QByteArray& output, const ReaderLimits& limits, const QString& status, CProcessTreeTimes& times)
{
    QCoreApplication* app = QCoreApplication::instance();
    const bool withEvents = app && QThread::currentThread() == app->thread() && ProgressWindowsAvailable();
    std::optional<CProgressDialog> ownProgress;
    // Within a work that shows its window (a label's open), the wait shows
    // its status there, whose Cancel cancels the work, and opens no window
    // of its own over it.
    const CPictureWork* work = CPictureWork::Current();
    CProgressDialog* const workProgress = withEvents && work && limits.cancelled ? work->Progress() : nullptr;
    const bool inWorkWindow = workProgress && workProgress->HasWindow();
    CProgressDialog* progress = nullptr;
    QString statusBefore;
    bool cancelled = false;
    QTimer tick;
    if (inWorkWindow) {
        progress = workProgress;
        statusBefore = progress->Status();
        progress->SetStatus(status);
        tick.start(kPollMs);
    } else if (withEvents) {
        ownProgress.emplace();
        progress = &*ownProgress;
        progress->SetStatus(status);
        progress->SetCancel([&cancelled] { cancelled = true; });
        tick.start(kPollMs);
    }
    const auto restore = qScopeGuard([&] {
        if (inWorkWindow)
            workProgress->SetStatus(statusBefore);
    });
    QElapsedTimer clock;
    clock.start();
    qsizetype made = 0;
    for (;;) {
        const QByteArray more = reader.readAllStandardOutput();
        // The room grows by doubling, in place where it can: a picture's
        // hundreds of megabytes are not copied again and again as they come.
        if (output.capacity() - output.size() < more.size())
            output.reserve(std::max(2 * output.size(), output.size() + more.size()));
        Prefault(output, made);
        output += more;
        if (output.size() > limits.outputBytes)
            return WaitEnd::kTooMuch;
        if (reader.state() == QProcess::NotRunning)
            return WaitEnd::kFinished;
        if (SessionEnd::Requested() || cancelled || (limits.cancelled && *limits.cancelled))
            return WaitEnd::kCancelled;
        times.Look();
        if (times.ProcessorMs() >= limits.cpuMs)
            return WaitEnd::kProcessorTime;
        const qint64 left = limits.wallMs - times.ClockMs();
        if (left <= 0)
            return WaitEnd::kTooLong;
        if (!withEvents) {
            reader.waitForReadyRead(int(std::min<qint64>(left, kPollMs)));
            continue;
        }
        if (!progress->HasWindow() && clock.elapsed() >= kProgressDelayMs && !inWorkWindow)
            progress->Create();
        const QEventLoop::ProcessEventsFlags input
            = progress->HasWindow() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        QThread::currentThread()->eventDispatcher()->processEvents(input | QEventLoop::WaitForMoreEvents);
    }
}
} // namespace

namespace
{
// A run's folder of the reader lies in a folder of the run's own, its
// "quorvane-reader-XXXXXX": where root starts the reader, root's, which every
// user may pass but only root may list, so that no other process finds a
// reader's folder to open, and the reader passes to its own, the run's
// identity's, by a name that no one else learns; otherwise its user's
// alone. The program holds a lock on its "lock" while the run lasts: one
// whose lock nobody holds was left by a program that was killed, and goes,
// with what its reader left in it, at the next program's first run there.
constexpr char kRunFolderPrefix[] = "quorvane-reader-";
constexpr char kRunLock[] = "lock";

// Once in each temporary folder that a run of this program uses.
void RemoveLeftRunFoldersOnce(const QString& base)
{
    static std::mutex mutex;
    static QSet<QString> done;
    const std::lock_guard lock(mutex);
    if (!done.contains(base)) {
        done.insert(base);
        FolderLock::RemoveLeft(base, QLatin1String(kRunFolderPrefix), kRunLock);
    }
}
} // namespace

CReaderFolder::CReaderFolder(std::unique_ptr<QTemporaryDir> above, const QString& path, int lock)
    : m_above(std::move(above))
    , m_path(path)
    , m_lock(lock)
{
}

CReaderFolder::~CReaderFolder()
{
    // What the reader left goes before the lock: a program killed meanwhile
    // leaves a folder that its lock still marks as left.
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
    m_above.reset();
    if (m_lock >= 0)
        ::close(m_lock);
    // What the reader made is gone with the folder: another run may take its
    // identity, once no process of it runs any more.
    m_identity.reset();
}

int CReaderFolder::IdentityHold() const
{
    return m_identity ? m_identity->HoldDescriptor() : -1;
}

void CReaderFolder::LetGoOfIdentityHold()
{
    if (m_identity)
        m_identity->LetGoOfHold();
}

std::unique_ptr<CReaderFolder> MakeReaderFolder(bool inNamespaces, QString* whyNot)
{
    // Where the reader gives root up it must pass to its folder without root:
    // a temporary folder inside one of root's alone is passed over for /tmp.
    const bool root = ::geteuid() == 0;
    const QString temporary = QDir::tempPath();
    const QString base = root && !EveryonePasses(temporary, inNamespaces ? HiddenFolders() : QStringList())
        ? QStringLiteral("/tmp")
        : temporary;
    RemoveLeftRunFoldersOnce(base);
    const auto noFolder = [&]() -> std::unique_ptr<CReaderFolder> {
        if (whyNot)
            *whyNot = QStringLiteral("no temporary folder of its own can be made in %1").arg(base);
        return nullptr;
    };
    auto above = std::make_unique<QTemporaryDir>(
        base + QLatin1Char('/') + QLatin1String(kRunFolderPrefix) + QStringLiteral("XXXXXX"));
    if (!above->isValid())
        return noFolder();
    const int lock = FolderLock::Take(above->path(), kRunLock);
    if (lock < 0)
        return noFolder();
    auto folder = std::make_unique<CReaderFolder>(std::move(above), QString(), lock);
    // A name of 128 random bits: the folder above lists it to no one but its
    // owner, and no one may guess it.
    QString secret;
    for (int i = 0; i < 4; ++i)
        secret += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    const QString path = folder->m_above->filePath(secret);
    const QByteArray name = QFile::encodeName(path);
    // The reader that gives root up takes the identity its folder has, one
    // that no other run holds (ReaderIdentity.h); root removes the folder
    // with all it holds.
    if (root) {
        folder->m_identity = TakeReaderId(whyNot);
        if (!folder->m_identity)
            return nullptr;
    }
    const uid_t identity = root ? folder->m_identity->Id() : 0;
    if ((root && ::chmod(QFile::encodeName(folder->m_above->path()).constData(), 0711) != 0)
        || ::mkdir(name.constData(), 0700) != 0 || (root && ::chown(name.constData(), identity, gid_t(identity)) != 0))
        return noFolder();
    folder->m_path = path;
    return folder;
}

QStringList ReaderContainerArguments(
    const QString& program, const QString& localPath, const QString& temporaryFolder, QString& readerPath)
{
    const QString programFolder = QFileInfo(program).absolutePath();
    QList<QPair<QString, QString>> readable { { programFolder, programFolder } };
    // The file alone, never the folder it lies in, which may be the user's
    // own with all that lies there. None of the readers needs a file beside
    // it: the dBASE library's look for a code page file beside the table
    // finds none, and finds nothing to use. The file is shown where it really
    // lies and, when it is named through a link, under that name too, unless
    // that name leads there inside as well (a link outside the hidden folders).
    const QFileInfo file(localPath);
    const QString real = file.canonicalFilePath();
    readerPath = QDir::cleanPath(file.absoluteFilePath());
    if (!real.isEmpty()) {
        // A name whose ".." passes a link leads elsewhere than its cleaned form.
        if (QFileInfo(readerPath).canonicalFilePath() != real)
            readerPath = real;
        readable.append({ real, real });
        // A name is out of sight inside when it lies in a hidden folder, but
        // not in the program's, which is shown again: a link there is seen
        // and leads to the file, and bubblewrap cannot bind over a link.
        const QStringList hidden = HiddenFolders();
        const auto beneath = [&](const QString& folder) { return readerPath.startsWith(folder + QLatin1Char('/')); };
        const bool nameHidden = std::any_of(hidden.begin(), hidden.end(), beneath) && !beneath(programFolder);
        if (readerPath != real && nameHidden)
            readable.append({ real, readerPath });
    }
    return ContainerArguments(readable, temporaryFolder);
}

namespace
{
// The most digits of a time report: more than any run can use.
constexpr qsizetype kReportDigits = 12;

// What the reader says it used of processor time (DbTableStream.h), in its
// folder: only a regular file of the reader's own identity with no other
// name, of a few decimal digits and nothing else. The report is opened
// without following a link and without waiting (a FIFO opens at once, and is
// refused); anything else is no report (0).
qint64 ReportedProcessorMs(const QString& folder)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return 0;
    // The folder is the reader's identity's (the run's own where root starts
    // it, else the user's): its report is of the same owner.
    struct stat folderInfo {
    };
    if (::fstat(dir, &folderInfo) != 0) {
        ::close(dir);
        return 0;
    }
    const int fd = ::openat(dir, kReaderProcessorUsed, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    ::close(dir);
    if (fd < 0)
        return 0;
    const uid_t reader = folderInfo.st_uid;
    struct stat info {
    };
    char digits[kReportDigits + 1] {};
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == reader && info.st_nlink == 1
        && info.st_size > 0 && info.st_size <= kReportDigits)
        got = ::read(fd, digits, sizeof digits);
    ::close(fd);
    if (got <= 0 || got > kReportDigits)
        return 0;
    qint64 ms = 0;
    for (ssize_t i = 0; i < got; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return 0;
        ms = ms * 10 + (digits[i] - '0');
    }
    return ms;
}

// What a run used (ReaderUse): the kernel's count, and of what the reader
// reported beyond it, only what the count may have cut short of its ticks
// and what its processes could have used since the kernel was last asked:
// that time on every processor. Where the kernel showed nothing and the
// reader said nothing, the run's time on the clock.
ReaderUse UseOfRun(const CProcessTreeTimes& times, qint64 reported)
{
    const qint64 processors = std::max<qint64>(1, ::sysconf(_SC_NPROCESSORS_ONLN));
    const qint64 counted = times.ProcessorMs();
    const qint64 believable = counted + times.CountShortByMs() + times.SinceSeenMs() * processors;
    qint64 used = std::max(counted, std::min(reported, believable));
    if (!times.Seen() && used <= 0)
        used = times.ClockMs();
    return { used, times.ClockMs() };
}
} // namespace

bool RunReaderProgram(const QString& format, const CCheckedFile& opened, QByteArray& output, const QString& readError,
    DbError& error, const ReaderLimits& limits, ReaderStop* stop, ReaderUse* used, const CCheckedFile* beside)
{
    if (stop)
        *stop = ReaderStop::kNone;
    if (used)
        *used = {};
    const rlim_t memoryLimit = rlim_t(limits.memoryBytes);
    const rlim_t cpuSeconds = rlim_t(std::max<qint64>(1, limits.cpuMs / 1000));

    // The run's temporary folder is made and removed here, so that a reader
    // that is killed leaves nothing behind.
    const QString program = TableReaderPath();
    const bool inNamespaces = ContainerWorks(program);
    const QString absolute = QFileInfo(opened.Path()).absoluteFilePath();
    const auto notStarted = [&](const QString& why) {
        error = { kDbErrFailed,
            QStringLiteral("The file '%1' cannot be read: the reader of its kind of file cannot be started (%2).")
                .arg(absolute, why) };
        return false;
    };
    QString whyNot;
    const std::unique_ptr<CReaderFolder> folder = MakeReaderFolder(inNamespaces, &whyNot);
    if (!folder)
        return notStarted(whyNot);
    // The reader reads the file as the program opened and checked it, a
    // descriptor of its own at the file's start, whatever its name names by
    // now and whatever it may open itself once confined (root's reader
    // inside the namespaces keeps no right to open a file of another user's
    // that the program may): under either confinement, and under none, it
    // reads what the program may. Its name is the reader's to tell the file
    // by (its extension, its errors), never to open.
    const int file = opened.Duplicate();
    if (file < 0)
        return notStarted(qt_error_string(errno));
    const auto closeFile = qScopeGuard([file] { ::close(file); });
    QStringList readerArgs { format, absolute, QString::number(file) };
    // The file beside it the same way, a descriptor of its own.
    const int besideFile = beside ? beside->Duplicate() : -1;
    if (beside && besideFile < 0)
        return notStarted(qt_error_string(errno));
    const auto closeBeside = qScopeGuard([besideFile] {
        if (besideFile >= 0)
            ::close(besideFile);
    });
    if (beside)
        readerArgs << QFileInfo(beside->Path()).absoluteFilePath() << QString::number(besideFile);
    QProcess reader;
    if (inNamespaces) {
        const QString programFolder = QFileInfo(program).absolutePath();
        QStringList args = ContainerArguments({ { programFolder, programFolder } }, folder->path());
        args << QStringLiteral("--") << program << readerArgs;
        reader.setProgram(QString::fromLatin1(kBubblewrap));
        reader.setArguments(args);
    } else {
        reader.setProgram(program);
        reader.setArguments(readerArgs);
    }
    reader.setWorkingDirectory(folder->path());
    reader.setProcessEnvironment(ReaderEnvironment(folder->path()));
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    const int hold = folder->IdentityHold();
    reader.setChildProcessModifier([memoryLimit, cpuSeconds, file, besideFile, hold] {
        // A group of its own, which the programs it starts join: ending the
        // group ends them all. Without a terminal, too.
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        SetProcessLimits(memoryLimit, cpuSeconds);
        // Of the program's descriptors, the files and the hold on its
        // identity, which every process of the run keeps.
        KeepOnlyDescriptors({ file, besideFile, hold });
    });
    CProcessTreeTimes times;
    reader.start();
    const bool started = reader.waitForStarted(10000);
    folder->LetGoOfIdentityHold();
    if (!started)
        return notStarted(reader.errorString());
    times.SetRoot(pid_t(reader.processId()));
    times.Look(true);
    output.clear();
    const WaitEnd end = WaitForReader(reader, output, limits, QFileInfo(absolute).fileName(), times);
    if (end == WaitEnd::kFinished) {
        // The group's leader is collected, and its number may name another
        // group now: what is left of its own is ended process by process.
        times.EndLeftInGroup();
        if (used)
            *used = UseOfRun(times, ReportedProcessorMs(folder->path()));
        // A reader whose read used up its processor time leaves its mark:
        // its end alone (a kill, or its library's error) would look like a
        // crash's or a damaged file's.
        if (!QFileInfo::exists(QDir(folder->path()).filePath(QLatin1String(kReaderOutOfProcessorTime))))
            return true;
        if (stop)
            *stop = ReaderStop::kProcessorTime;
        error = { kDbErrFailed, readError };
        return false;
    }
    // The group's leader is not yet collected, so its number still names
    // this group alone. What the group used is counted just before it ends.
    if (reader.state() != QProcess::NotRunning) {
        times.Look(true);
        ::kill(-pid_t(reader.processId()), SIGKILL);
    }
    reader.waitForFinished(5000);
    if (used)
        *used = UseOfRun(times, 0);
    if (stop && end != WaitEnd::kTooMuch)
        *stop = end == WaitEnd::kCancelled   ? ReaderStop::kCancelled
            : end == WaitEnd::kProcessorTime ? ReaderStop::kProcessorTime
                                             : ReaderStop::kClock;
    error = { kDbErrFailed, readError };
    return false;
}

bool HandTableStream(const QByteArray& output, CDbTableStreamHandler& handler, const QString& readError, DbError& error)
{
    QString text;
    switch (ReadDbTableStream(output, handler, text)) {
    case DbStreamResult::kComplete:
        return true;
    case DbStreamResult::kError:
        error = { kDbErrFailed, text.isEmpty() ? readError : text };
        return false;
    case DbStreamResult::kRefused:
        if (!error.IsSet())
            error = { kDbErrFailed, readError };
        return false;
    case DbStreamResult::kDamaged:
        break;
    }
    error = { kDbErrFailed, readError };
    return false;
}

bool StoreTableStream(
    const QByteArray& stream, QSqlDatabase& target, const QString& readError, DbError& error, QStringList* refused)
{
    // The columns are judged on a first reading, since a table is made
    // before its rows come.
    CColumnJudge judge;
    QString ignored;
    ReadDbTableStream(stream, judge, ignored);
    target.transaction();
    CSqlTableStore store(target, error, std::move(judge.m_fates));
    if (!HandTableStream(stream, store, readError, error)) {
        target.rollback();
        return false;
    }
    store.CreateViews(target, refused);
    target.commit();
    return true;
}

bool LoadTablesThroughReader(const QString& format, const QString& localPath, QSqlDatabase& target,
    const QString& readError, DbError& error, QStringList* refused)
{
    CCheckedFile file;
    return OpenForReader(localPath, file, error)
        && LoadTablesThroughReader(format, file, target, readError, error, refused);
}

bool LoadTablesThroughReader(const QString& format, const CCheckedFile& file, QSqlDatabase& target,
    const QString& readError, DbError& error, QStringList* refused, const CCheckedFile* beside)
{
    QByteArray stream;
    // The file beside it counts as much as the file: what the reader reads
    // and writes grows with both.
    return RunReaderProgram(format, file, stream, readError, error,
               TableReaderLimits(file.Size() + (beside ? beside->Size() : 0)), nullptr, nullptr, beside)
        && StoreTableStream(stream, target, readError, error, refused);
}

bool IsSavedQueryFunction(const QString& name)
{
    static const QSet<QString> alike
        = { QStringLiteral("count"), QStringLiteral("sum"), QStringLiteral("avg"), QStringLiteral("min"),
              QStringLiteral("max"), QStringLiteral("abs"), QStringLiteral("iif"), QStringLiteral("replace"),
              QStringLiteral("trim"), QStringLiteral("ltrim"), QStringLiteral("rtrim"), QStringLiteral("like") };
    return alike.contains(name.toLower());
}

sqlite3* SqliteHandle(const QSqlDatabase& db)
{
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

namespace
{
// How many steps of SQLite's machine pass between two looks at a read's
// clock. One step over a text as long as SQLite takes here may last tens of
// milliseconds (two texts compared, a text read as a number), so that a look
// every thousand steps would let a read run on for many seconds past its
// bound; a look every ten costs a few per cent of a read of short values.
constexpr int kStepsBetweenLooks = 10;

// The clock of the bounds, in milliseconds: to a few of them, which costs
// little enough to read at every look.
qint64 BoundClockMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The bounds that hold now, by connection.
struct ActiveBounds {
    std::mutex mutex;
    QHash<sqlite3*, CSqliteReadBound*> of;
};
ActiveBounds& ActiveReadBounds()
{
    static ActiveBounds bounds;
    return bounds;
}
} // namespace

CSqliteReadBound::CSqliteReadBound(const QSqlDatabase& db, qint64 timeMs, qint64 bytes)
    : m_handle(SqliteHandle(db))
    , m_sqlite(SqliteLibrary().Functions())
    , m_timeMs(timeMs)
    , m_bytes(bytes)
{
    if (!m_sqlite)
        m_handle = nullptr;
    if (!m_handle)
        return;
    m_deadlineMs = BoundClockMs() + timeMs;
    m_sqlite->sqlite3_progress_handler(m_handle, kStepsBetweenLooks, &CSqliteReadBound::Progress, this);
    m_previousLength = m_sqlite->sqlite3_limit(m_handle, SQLITE_LIMIT_LENGTH, -1);
    m_sqlite->sqlite3_limit(m_handle, SQLITE_LIMIT_LENGTH, int(std::clamp<qint64>(bytes / 8, 1, m_previousLength)));
    m_previousSoft = m_sqlite->sqlite3_soft_heap_limit64(-1);
    m_previousHard = m_sqlite->sqlite3_hard_heap_limit64(-1);
    m_limit = m_sqlite->sqlite3_memory_used() + bytes;
    if (m_previousHard <= 0 || m_limit < m_previousHard)
        m_sqlite->sqlite3_hard_heap_limit64(m_limit);
    else
        m_limit = m_previousHard;
    const std::lock_guard lock(ActiveReadBounds().mutex);
    ActiveReadBounds().of.insert(m_handle, this);
}

CSqliteReadBound::~CSqliteReadBound()
{
    if (!m_handle)
        return;
    {
        const std::lock_guard lock(ActiveReadBounds().mutex);
        ActiveReadBounds().of.remove(m_handle);
    }
    m_sqlite->sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
    m_sqlite->sqlite3_limit(m_handle, SQLITE_LIMIT_LENGTH, m_previousLength);
    // A lower hard limit lowers the soft one with it: both come back.
    m_sqlite->sqlite3_hard_heap_limit64(m_previousHard);
    m_sqlite->sqlite3_soft_heap_limit64(m_previousSoft);
}

CSqliteReadBound* CSqliteReadBound::Of(sqlite3* handle)
{
    const std::lock_guard lock(ActiveReadBounds().mutex);
    return ActiveReadBounds().of.value(handle);
}

int CSqliteReadBound::Progress(void* bound)
{
    return static_cast<CSqliteReadBound*>(bound)->GoOn() ? 0 : 1;
}

bool CSqliteReadBound::GoOn()
{
    if (!m_timedOut && BoundClockMs() > m_deadlineMs)
        m_timedOut = true;
    return !m_timedOut;
}

bool CSqliteReadBound::Reserve(qint64 bytes)
{
    if (!m_handle)
        return true;
    if (bytes < 0 || bytes > m_limit - m_reserved - m_sqlite->sqlite3_memory_used()) {
        m_refused = true;
        return false;
    }
    m_reserved += bytes;
    m_sqlite->sqlite3_hard_heap_limit64(m_limit - m_reserved);
    return true;
}

void CSqliteReadBound::Release(qint64 bytes)
{
    if (!m_handle)
        return;
    m_reserved -= bytes;
    m_sqlite->sqlite3_hard_heap_limit64(m_limit - m_reserved);
}

bool CSqliteReadBound::Hold(qint64 copied)
{
    m_held += copied;
    return m_held <= m_bytes;
}

bool CSqliteReadBound::OutOfMemory() const
{
    return m_held > m_bytes || m_refused
        || (m_handle
            && (m_sqlite->sqlite3_extended_errcode(m_handle) == SQLITE_NOMEM
                || m_sqlite->sqlite3_errcode(m_handle) == SQLITE_TOOBIG));
}

QString CSqliteReadBound::Reason() const
{
    if (m_timedOut)
        return QStringLiteral("it ran longer than %1 seconds").arg(double(m_timeMs) / 1000.0);
    return QStringLiteral("it needed more than %1 MB of memory").arg(m_bytes / kMiB);
}
