// A read of an Access file's saved query ends within its bounds of time and
// memory whatever the query makes the program's own functions or SQLite do:
// calls of Like or Trim over long texts, many of which come between two
// looks of SQLite's progress handler; SQLite's own steps over long texts;
// long patterns and texts to find, whose work the functions hold beside
// SQLite's heap. Each query is read by a process of its own, which a read
// running on past its bound would take past its processor limit, and which
// measures the peak of its resident memory during the read.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <sys/resource.h>

#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "tests/platform/JetFixture.h"

namespace {
constexpr qint64 kMiB = 1024 * 1024;
// The memory bound of the reads here (SQLite's texts at most 8 MiB), and
// their time bound: one second where the time is to run out, and where the
// memory is, as long as the reading process may take.
constexpr qint64 kReadBytes = 64 * kMiB;
constexpr qint64 kShortReadMs = 1000;
constexpr qint64 kLongReadMs = 30000;
// The processor time of a read: many times what a read stopped by its bound
// takes, which is no more than its time on the clock, and far less than
// what the queries ask for.
constexpr rlim_t kReadCpuSeconds = 5;
constexpr int kChildWaitMs = 300000;
// More rows than a join of seven copies of "Parts" has.
constexpr int kManyRows = 3000;

// A saved select query of the given output columns (expression, name) over
// the source joined with itself so many times in all (as "p1", "p2" and on),
// or over the first row of "Parts" alone; top: only so many rows. Such a
// query over another with top reads that one's rows as it makes them, rather
// than as one statement with a copy of the other's expressions wherever it
// names one of its columns.
jetfixture::SavedQuery SelectColumns(const QString& name, const QList<QPair<QString, QString>>& columns, int tables,
    const QString& source = QStringLiteral("Parts"), int top = 0)
{
    QList<QVariantList> rows { { 0, QVariant(), 1, QVariant(), QVariant() } };
    if (top > 0)
        rows.append({ 3, QVariant(), 0x10, QString::number(top), QVariant() });
    for (int i = 0; i < std::max(tables, 1); ++i)
        rows.append({ 5, QVariant(), 0, source, i == 0 ? QVariant() : QVariant(QStringLiteral("p%1").arg(i)) });
    for (const auto& [expression, column] : columns)
        rows.append({ 6, expression, 0, column, QVariant() });
    if (tables == 0)
        rows.append({ 8, QStringLiteral("[Parts].[Article] = \"A-1\""), 0, QVariant(), QVariant() });
    return { name, rows };
}

// count columns "c1", "c2", ..., each the expression that make gives for its
// number.
QList<QPair<QString, QString>> Columns(int count, const std::function<QString(int)>& make)
{
    QList<QPair<QString, QString>> columns;
    for (int i = 1; i <= count; ++i)
        columns.append({ make(i), QStringLiteral("c%1").arg(i) });
    return columns;
}

// The resident memory of this process, now and at its peak, in kB; the peak
// starts again from now after ResetPeak.
qint64 StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(
        QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}
bool ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

struct ChildRead {
    bool ended = false; // on its own, not killed
    bool read = false;
    qint64 grewKb = -1;
    QString error;
};

// The read of one saved query by a process of its own (this test program,
// running the child test below).
ChildRead ReadInChild(const QString& file, const QString& query, qint64 timeMs)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVANE_TEST_QUERY_FILE"), file);
    env.insert(QStringLiteral("QUORVANE_TEST_QUERY"), query);
    env.insert(QStringLiteral("QUORVANE_TEST_QUERY_MS"), QString::number(timeMs));
    // A sanitized build keeps what it frees for a while: here it frees it at
    // once, so that the process's memory is what the read holds.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
        env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":quarantine_size_mb=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=SavedQueryBoundChild.DISABLED_ReadsOneQuery") });
    ChildRead result;
    if (!child.waitForFinished(kChildWaitMs)) {
        child.kill();
        child.waitForFinished();
        return result;
    }
    result.ended = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    const QRegularExpressionMatch read
        = QRegularExpression(QStringLiteral("^saved-query-read: (\\d) (-?\\d+)$"), QRegularExpression::MultilineOption)
              .match(output);
    result.read = read.hasMatch() && read.captured(1) == QLatin1String("1");
    result.grewKb = read.hasMatch() ? read.captured(2).toLongLong() : -1;
    result.error = QRegularExpression(QStringLiteral("^saved-query-error: (.*)$"), QRegularExpression::MultilineOption)
                       .match(output)
                       .captured(1);
    return result;
}
} // namespace

// The child: reads the saved query named in its environment under the test's
// bounds, and writes whether it read, how far its resident memory rose over
// what it held before, and the read's error.
TEST(SavedQueryBoundChild, DISABLED_ReadsOneQuery)
{
    const QString file = qEnvironmentVariable("QUORVANE_TEST_QUERY_FILE");
    const QString query = qEnvironmentVariable("QUORVANE_TEST_QUERY");
    if (file.isEmpty() || query.isEmpty())
        GTEST_SKIP() << "started by SavedQueryBound tests only";
    CDbConnection::SetCopyReadBounds(qEnvironmentVariableIntValue("QUORVANE_TEST_QUERY_MS"), kReadBytes);
    CDbConnection connection;
    ASSERT_TRUE(connection.OpenFile(file, true)) << connection.LastError().description.toStdString();
    // From here on the process may take kReadCpuSeconds more of processor
    // time, and then ends (without a core file).
    rusage usage {};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
    const rlim_t cpu = rlim_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1) + kReadCpuSeconds;
    const rlimit noCore { 0, 0 };
    const rlimit cpuLimit { cpu, cpu };
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
    ASSERT_EQ(setrlimit(RLIMIT_CPU, &cpuLimit), 0);
    ASSERT_TRUE(ResetPeak());
    const qint64 before = StatusKb("VmRSS");
    bool read = false;
    QString error;
    {
        CDbRecordset records;
        read = records.Open(connection, QStringLiteral("SELECT * FROM [%1]").arg(query));
        error = records.LastError().description;
    }
    const qint64 peak = StatusKb("VmHWM");
    std::printf("saved-query-read: %d %lld\nsaved-query-error: %s\n", read ? 1 : 0,
        before < 0 || peak < 0 ? -1LL : (long long)(peak - before), error.simplified().toUtf8().constData());
    std::fflush(stdout);
}

// Each shape ends in its bound's error, named for its query, and the reading
// process's memory rises by no more than the read's bound and the little the
// program's own reading takes beside it; none runs on past the bound until
// its process's processor limit ends it.
TEST(SavedQueryBound, HostileShapesEndInTheirBoundWithinItsMemory)
{
    using namespace jetfixture;
    const Table parts { QStringLiteral("Parts"), { { QStringLiteral("Article"), kText, 20 } }, {},
        { { QStringLiteral("A-1") }, { QStringLiteral("B-2") }, { QStringLiteral("C-3") } } };
    // Each call's arguments but the long texts are the row's own, so that
    // SQLite makes the long texts once and calls the function for each row.
    const auto row
        = [](const QString& text) { return QStringLiteral("Replace(\"%1\", \"x\", [Parts].[Article])").arg(text); };
    const auto one = [](const QString& expression) {
        return QList<QPair<QString, QString>> { { expression, QStringLiteral("r") } };
    };
    // 8 MiB of "a", the longest text of the read; 4 MiB of "a"; a pattern
    // of 4 MiB of "a" and "b" between '%'; 6 MiB of "a" and then "b".
    const QString longest = DoubledText(QStringLiteral("a"), 23);
    const auto text = [](int i) { return DoubledText(QStringLiteral("a%1").arg(i), 22); };
    const QString pattern = DoubledText(QStringLiteral("%ab%"), 22);
    const QString find = QStringLiteral("Replace(%1, \"aa\", \"aaa\")").arg(DoubledText(QStringLiteral("ab"), 22));
    // 8 MiB of "\u023A", whose case folded letter takes three bytes to its
    // two, and a pattern of 6 MiB of them between '%': the call's own memory
    // alone comes to more than the read's bound.
    const QString letter = QStringLiteral("\u023A");
    const QString folded = QStringLiteral("%1 Like Replace(%2, \"%3%3\", \"%3%3%3\")")
                               .arg(DoubledText(letter, 22, letter[0]),
                                   DoubledText(QStringLiteral("%%1b%").arg(letter), 21, letter[0]), letter);
    // Texts that SQLite holds through the read, beside the text and the text
    // to find of a Replace; the row keeps none of them, whose copies would
    // count too.
    const auto held = [&](const QString& what) {
        return Columns(5, [&](int i) {
            const QString kept
                = i < 5 ? text(i) : QStringLiteral("Replace(%1, %2, %3)").arg(text(i), what, row(QStringLiteral("c")));
            return QStringLiteral("Trim(%1, %2)").arg(kept, row(QStringLiteral("a%1").arg(i)));
        });
    };
    // A sum of "T" three times for each row of "Digits", which holds 8 MiB
    // of "1" in each of its 2,187 rows: SQLite copies the text for each of
    // the three and reads it as a number.
    const QString sum = QStringLiteral("[Digits].[T] + [Digits].[T] + [Digits].[T]");

    const char* const kTime = "it ran longer than 1 seconds";
    const char* const kMemory = "it needed more than 64 MB of memory";
    const struct {
        SavedQuery query;
        const char* reason; // null: the query reads
        qint64 timeMs;
    } cases[] = {
        // A call for each of 2,187 rows, over the longest text.
        { SelectColumns(QStringLiteral("ManyLikes"),
              one(QStringLiteral("%1 Like %2").arg(longest, row(QStringLiteral("%b%")))), 7),
            kTime, kShortReadMs },
        { SelectColumns(QStringLiteral("ManyTrims"),
              one(QStringLiteral("Trim(%1, %2)").arg(longest, row(QStringLiteral("a")))), 7),
            kTime, kShortReadMs },
        { SelectColumns(QStringLiteral("LongPatterns"),
              one(QStringLiteral("%1 Like Replace(%2, \"x\", [Parts].[Article])").arg(text(0), pattern)), 7),
            kTime, kShortReadMs },
        // SQLite's own steps, each over the longest text.
        { SelectColumns(QStringLiteral("ManySums"), one(sum), 1, QStringLiteral("Digits"), kManyRows), kTime,
            kShortReadMs },
        { SelectColumns(QStringLiteral("FoldedLike"), one(folded), 0), kMemory, kLongReadMs },
        { SelectColumns(QStringLiteral("HeldReplace"), held(find), 0), kMemory, kLongReadMs },
        // The same without the text to find: SQLite's own part fits.
        { SelectColumns(QStringLiteral("HeldReplaceShort"), held(QStringLiteral("\"b\"")), 0), nullptr, kLongReadMs },
    };
    QList<SavedQuery> queries { SelectColumns(QStringLiteral("Digits"),
        { { DoubledText(QStringLiteral("1"), 23, QLatin1Char('1')), QStringLiteral("T") } }, 7, QStringLiteral("Parts"),
        kManyRows) };
    for (const auto& c : cases)
        queries << c.query;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queries.mdb"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(BuildJet4File({ parts }, queries));
    file.close();
    {
        CDbConnection connection;
        ASSERT_TRUE(connection.OpenFile(path, true));
        EXPECT_TRUE(connection.RefusedQueries().isEmpty())
            << connection.RefusedQueries().join(QLatin1Char('\n')).toStdString();
    }

    for (const auto& c : cases) {
        const QString name = c.query.name;
        SCOPED_TRACE(name.toStdString());
        const ChildRead read = ReadInChild(path, name, c.timeMs);
        EXPECT_TRUE(read.ended);
        if (!read.ended)
            continue;
        EXPECT_EQ(read.read, !c.reason) << read.error.toStdString();
        if (c.reason) {
            EXPECT_TRUE(read.error.contains(QString::fromLatin1(c.reason))) << read.error.toStdString();
            EXPECT_TRUE(read.error.contains(QStringLiteral("\"%1\"").arg(name))) << read.error.toStdString();
        }
        EXPECT_GE(read.grewKb, 0);
        EXPECT_LT(read.grewKb, (kReadBytes + 16 * kMiB) / 1024);
    }
}
