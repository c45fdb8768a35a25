#include "platform/DbTableReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <sys/resource.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUORVANE_ASAN 1
#endif

namespace {
constexpr qint64 kMiB = 1 << 20;

QString Quoted(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Tables as the reader hands them, written into the SQLite database.
class CSqlTableStore : public CDbTableStreamHandler {
public:
    CSqlTableStore(QSqlDatabase& db, DbError& error) : m_query(db), m_error(error) {}
    bool Table(const QString& name, const QList<DbColumn>& columns, const QStringList& key) override
    {
        QStringList defs;
        QStringList marks;
        for (const DbColumn& c : columns) {
            defs << Quoted(c.name) + QLatin1Char(' ') + DbDeclaredType(c.type, c.size);
            marks << QStringLiteral("?");
        }
        QStringList keys;
        for (const QString& k : key)
            keys << Quoted(k);
        if (!keys.isEmpty())
            defs << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QLatin1Char(',')));
        if (!m_query.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Quoted(name), defs.join(QStringLiteral(", "))))
            || !m_query.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(Quoted(name), marks.join(QLatin1Char(','))))) {
            m_error = {kDbErrFailed, m_query.lastError().text()};
            return false;
        }
        return true;
    }
    bool Row(const QList<QVariant>& values) override
    {
        for (qsizetype i = 0; i < values.size(); ++i)
            m_query.bindValue(int(i), values[i]);
        if (!m_query.exec()) {
            m_error = {kDbErrFailed, m_query.lastError().text()};
            return false;
        }
        return true;
    }
    bool Sheet(const QString&) override { return false; }
    bool Cell(int, int, DbCellKind, const QVariant&) override { return false; }

private:
    QSqlQuery m_query;
    DbError& m_error;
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
    QByteArray output;
    return RunReaderProgram(format, localPath, output, readError, error)
           && HandTableStream(output, handler, readError, error);
}

bool RunReaderProgram(const QString& format, const QString& localPath, QByteArray& output, const QString& readError,
                      DbError& error)
{
    // A damaged file must not hold the operator for long nor fill the memory:
    // the reader gets a second of processor time, and output, in proportion to
    // the file. The processor time is what ends a reader that loops inside its
    // library; the clock only stops one that waits for nothing, and is long,
    // because a busy machine may take seconds just to start a program.
    const qint64 size = QFileInfo(localPath).size();
#ifdef QUORVANE_ASAN
    const qint64 cpuLimit = 3 * (1000 + size / kMiB * 1000); // sanitized code runs slower
#else
    const qint64 cpuLimit = 1000 + size / kMiB * 1000;
#endif
    const qint64 timeLimit = 10 * cpuLimit;
    const qint64 outputLimit = 64 * kMiB + 64 * size;
    const rlim_t memoryLimit = rlim_t(1024 * kMiB + 16 * size);
    const rlim_t cpuSeconds = rlim_t(cpuLimit / 1000);

    QProcess reader;
    reader.setProgram(TableReaderPath());
    reader.setArguments({format, localPath});
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    reader.setChildProcessModifier([memoryLimit, cpuSeconds] {
        const rlimit none {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        const rlimit cpu {cpuSeconds, cpuSeconds + 1};
        setrlimit(RLIMIT_CPU, &cpu);
#ifndef QUORVANE_ASAN
        // The address sanitizer reserves far more address space than this.
        const rlimit memory {memoryLimit, memoryLimit};
        setrlimit(RLIMIT_AS, &memory);
#else
        (void)memoryLimit;
#endif
    });
    reader.start();
    if (!reader.waitForStarted(10000)) {
        error = {kDbErrFailed, QStringLiteral("The reader of this kind of file cannot be started (%1).").arg(reader.errorString())};
        return false;
    }
    output.clear();
    QElapsedTimer clock;
    clock.start();
    bool complete = false;
    for (;;) {
        output += reader.readAllStandardOutput();
        if (output.size() > outputLimit)
            break;
        if (reader.state() == QProcess::NotRunning) {
            complete = true;
            break;
        }
        const qint64 left = timeLimit - clock.elapsed();
        if (left <= 0)
            break;
        reader.waitForReadyRead(int(left));
    }
    if (!complete) {
        reader.kill();
        reader.waitForFinished(5000);
        error = {kDbErrFailed, readError};
        return false;
    }
    return true;
}

bool HandTableStream(const QByteArray& output, CDbTableStreamHandler& handler, const QString& readError, DbError& error)
{
    QString text;
    switch (ReadDbTableStream(output, handler, text)) {
    case DbStreamResult::kComplete:
        return true;
    case DbStreamResult::kError:
        error = {kDbErrFailed, text.isEmpty() ? readError : text};
        return false;
    case DbStreamResult::kRefused:
        if (!error.IsSet())
            error = {kDbErrFailed, readError};
        return false;
    case DbStreamResult::kDamaged:
        break;
    }
    error = {kDbErrFailed, readError};
    return false;
}

bool StoreTableStream(const QByteArray& stream, QSqlDatabase& target, const QString& readError, DbError& error)
{
    target.transaction();
    CSqlTableStore store(target, error);
    if (!HandTableStream(stream, store, readError, error)) {
        target.rollback();
        return false;
    }
    target.commit();
    return true;
}

bool LoadTablesThroughReader(const QString& format, const QString& localPath, QSqlDatabase& target,
                             const QString& readError, DbError& error)
{
    QByteArray stream;
    return RunReaderProgram(format, localPath, stream, readError, error)
           && StoreTableStream(stream, target, readError, error);
}
