#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <atomic>

#include <sys/types.h>

#include "platform/CheckedFile.h"
#include "platform/DbTableStream.h"
#include "platform/DbTypes.h"
#include "platform/ReaderIdentity.h"

// Runs the reader program (quorvane-tables, beside the program) on a data
// file of the given format ("access", "dbase", "paradox", "xls") and hands
// what it reads to the handler. The program gets a time and an amount of
// output in proportion to the file; a reader that dies, takes longer or
// writes more, or a stream that does not fit, ends with readError. A reader
// that reports its own error ends with that error, and one that cannot be
// started (or a file that the program cannot open for it) with an error that
// says why: "The file '<path>' cannot be read: <why>."
bool RunTableReader(const QString& format, const QString& localPath, CDbTableStreamHandler& handler,
    const QString& readError, DbError& error);
// The same of a file opened and checked before (CheckedFile.h): the reader
// reads a descriptor of that file, never its name.
bool RunTableReader(const QString& format, const CCheckedFile& file, CDbTableStreamHandler& handler,
    const QString& readError, DbError& error);
// Opens a file for the reader program: false, with an error that says why
// ("The file '<path>' cannot be read: <why>."), where it does not open as a
// regular file.
bool OpenForReader(const QString& localPath, CCheckedFile& file, DbError& error);

// What one run of the reader program may take: processor time, time on the
// clock (less its waits for a processor and its time held in the kernel),
// output and address space.
struct ReaderLimits {
    qint64 cpuMs = 0;
    qint64 wallMs = 0;
    qint64 outputBytes = 0;
    qint64 memoryBytes = 0;
    // A Cancel from elsewhere (a picture work's, PictureWork.h), looked at as
    // the reader's own; none: only the reader's own.
    const std::atomic<bool>* cancelled = nullptr;
};
// A table file's reader: a second of processor time and output in proportion
// to the file.
ReaderLimits TableReaderLimits(qint64 fileSize);

// Why a run of the reader program was ended before the reader ended: the
// operator's Cancel (or the session's end), or the time on the clock; or why
// the reader ended without its result: its read used up the processor time
// (of the reader or of a program it started).
enum class ReaderStop { kNone, kCancelled, kClock, kProcessorTime };

// What one run of the reader program used, in milliseconds: the processor
// time of the reader and of the programs it started, as the kernel counted
// it while they ran (what a reader that ended by itself says beyond that is
// believed only as far as the time since the kernel was last asked allows;
// where the kernel showed nothing, the clock's time); and its time on the
// clock, less the time its processes waited for a processor or were held in
// the kernel.
struct ReaderUse {
    qint64 processorMs = 0;
    qint64 clockMs = 0;
};

// The two halves of RunTableReader: the reader program's whole output, and
// that output handed to the handler. Without limits, a table file's.
bool RunReaderProgram(
    const QString& format, const QString& localPath, QByteArray& output, const QString& readError, DbError& error);
// The limits' processor time bounds the reader and the programs it starts
// together, and their clock counts the clock less their waits for a
// processor and their time held in the kernel (ProcessTimes.h), so that a
// busy machine does not end a read.
// used, when given, gets what the run used, however it ended.
bool RunReaderProgram(const QString& format, const QString& localPath, QByteArray& output, const QString& readError,
    DbError& error, const ReaderLimits& limits, ReaderStop* stop = nullptr, ReaderUse* used = nullptr);
// beside, when given, is a second file the reader reads beside the first (a
// dBASE table's memo file), opened and checked as the first: the reader gets
// a descriptor of it too, and its name.
bool RunReaderProgram(const QString& format, const CCheckedFile& file, QByteArray& output, const QString& readError,
    DbError& error, const ReaderLimits& limits, ReaderStop* stop = nullptr, ReaderUse* used = nullptr,
    const CCheckedFile* beside = nullptr);
bool HandTableStream(
    const QByteArray& output, CDbTableStreamHandler& handler, const QString& readError, DbError& error);
// A table stream's tables written into the given (open) SQLite database: each
// table with its columns' declared types and its primary key, then its saved
// queries as views. refused: the saved queries left out because they call a
// function that is not read here or query themselves over and over, each as
// its name.
bool StoreTableStream(const QByteArray& stream, QSqlDatabase& target, const QString& readError, DbError& error,
    QStringList* refused = nullptr);

// Reads the tables of such a file into the given (open) SQLite database.
bool LoadTablesThroughReader(const QString& format, const QString& localPath, QSqlDatabase& target,
    const QString& readError, DbError& error, QStringList* refused = nullptr);
bool LoadTablesThroughReader(const QString& format, const CCheckedFile& file, QSqlDatabase& target,
    const QString& readError, DbError& error, QStringList* refused = nullptr, const CCheckedFile* beside = nullptr);

// The functions a saved query may call in the SQLite copy of its file: those
// that the file's own engine has with the same meaning, and like, which the
// copy answers as that engine does.
bool IsSavedQueryFunction(const QString& name);

struct sqlite3;
struct SqliteFunctions;
// The SQLite connection under a Qt SQL connection; null for another driver.
sqlite3* SqliteHandle(const QSqlDatabase& db);

// Bounds the reads of an SQLite copy of a data file while it lives: a
// statement of that connection that runs longer than timeMs is stopped, and
// SQLite refuses any allocation that would take its heap more than bytes
// beyond what it held when the bound began, and any text or row longer than
// an eighth of bytes. SQLite's heap limit holds for the whole process, so it
// is set only for the length of the bound (the reads of the program's one
// interface thread) and the limits before it come back at its end. Bounds on
// one connection do not nest.
//
// The progress handler that stops a statement looks at the clock every few
// steps of SQLite's machine, and never inside one call of a function: the
// program's own functions look at the bound themselves (Of), at their start
// and as they work, and the memory they take beside SQLite's heap counts
// against the same limit.
class CSqliteReadBound
{
public:
    CSqliteReadBound(const QSqlDatabase& db, qint64 timeMs, qint64 bytes);
    ~CSqliteReadBound();
    CSqliteReadBound(const CSqliteReadBound&) = delete;
    CSqliteReadBound& operator=(const CSqliteReadBound&) = delete;
    // The bound that holds for that connection's reads now; null for none.
    static CSqliteReadBound* Of(sqlite3* handle);
    // Counts what a reader copies out of the read (rows it keeps): false
    // once that comes to more than bytes.
    bool Hold(qint64 copied);
    // Whether the read's time is not yet up; once it is, TimedOut.
    bool GoOn();
    // Whether memory of the program's own may be taken beside SQLite's heap:
    // while it is held, SQLite's limit is that much lower. Each Reserve that
    // answered true is given back by one Release of the same bytes.
    bool Reserve(qint64 bytes);
    void Release(qint64 bytes);
    // Whether a statement was stopped for its time, or refused memory.
    bool TimedOut() const { return m_timedOut; }
    bool OutOfMemory() const;
    // The reason in words, for the error of the read that was stopped.
    QString Reason() const;

private:
    static int Progress(void* bound);

    sqlite3* m_handle = nullptr;
    const SqliteFunctions* m_sqlite = nullptr;
    qint64 m_timeMs = 0;
    qint64 m_deadlineMs = 0;
    qint64 m_bytes = 0;
    qint64 m_held = 0;
    // SQLite's hard heap limit while the bound lives, and the program's own
    // memory reserved under it.
    qint64 m_limit = 0;
    qint64 m_reserved = 0;
    bool m_refused = false;
    qint64 m_previousHard = 0;
    qint64 m_previousSoft = 0;
    int m_previousLength = 0;
    bool m_timedOut = false;
};

// The reader program's path.
QString TableReaderPath();

// The folder of one run of the reader program (MakeReaderFolder), removed
// with the object together with the folder of the run's own above it.
class CReaderFolder
{
public:
    CReaderFolder(std::unique_ptr<QTemporaryDir> above, const QString& path, int lock);
    ~CReaderFolder();
    CReaderFolder(const CReaderFolder&) = delete;
    CReaderFolder& operator=(const CReaderFolder&) = delete;
    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }
    // The descriptor of the run's hold on its identity (ReaderIdentity.h),
    // which the reader inherits; -1 where it takes none.
    int IdentityHold() const;
    // The reader holds its identity now, or never will: the program lets go
    // of its own hold, so that what the run leaves running holds it alone.
    void LetGoOfIdentityHold();

private:
    friend std::unique_ptr<CReaderFolder> MakeReaderFolder(bool inNamespaces, QString* whyNot);
    std::unique_ptr<QTemporaryDir> m_above;
    QString m_path;
    int m_lock = -1;
    // The identity the reader takes where root starts it, claimed for the run.
    std::unique_ptr<CReaderIdClaim> m_identity;
};

// A new folder for one run of the reader program, removed with the object: in
// the temporary folder, within a folder of the run's own; where root starts
// the reader, which then gives root up for the identity of its folder
// (tablereader/Confinement.h), that of a user and group of one number that
// no account, no group and no other run has, claimed for the run
// (ReaderIdentity.h), and where every user may pass to it by its name,
// inside the namespaces or without them, but no one else finds it: its name
// is secret, and the folder above it is root's, which no one else may list.
// What the readers of programs that were killed left in the temporary folder
// goes at the first run there. Null where none can be made, whyNot then
// saying why, as the operator's message gives it.
std::unique_ptr<CReaderFolder> MakeReaderFolder(bool inNamespaces, QString* whyNot = nullptr);

// The bubblewrap arguments, up to its "--", that confine one run of the reader
// program on the file at localPath: the system read-only, the users' and
// temporary folders hidden, of these only the file itself in sight (never its
// folder) and the run's temporary folder writable. readerPath: the name the
// reader opens the file by inside.
QStringList ReaderContainerArguments(
    const QString& program, const QString& localPath, const QString& temporaryFolder, QString& readerPath);
