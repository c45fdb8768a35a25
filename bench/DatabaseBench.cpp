#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

#include "database/DatabaseLink.h"
#include "tests/common/PostgresTestServer.h"

// The link over 100,000 records: opening, sorting, the navigator's window of
// records and a search that finds nothing. Targets: open < 1 s, sort < 0.3 s,
// window < 5 ms.
namespace {
constexpr int kRecords = 100000;

// An SQLite file of 100,000 parts, made once.
QString SqliteParts()
{
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    path = dir.filePath(QStringLiteral("parts.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("benchfixture"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE parts (Article VARCHAR(20) PRIMARY KEY, Name VARCHAR(60), Qty INTEGER, "
                              "Price DOUBLE)"));
        const QString n = QString::number(kRecords);
        q.exec(QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < ") + n
               + QStringLiteral(") INSERT INTO parts SELECT printf('A%06d', n), printf('Part %d of lot %d', (n * 7919) % ") + n
               + QStringLiteral(", n % 97), (n * 31) % 1000, n / 7.0 FROM c"));
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("benchfixture"));
    return path;
}

// The same records in a database of the test PostgreSQL server; empty when
// the server's packages are missing.
QString PostgresParts()
{
    static bool made = false;
    static QString connection;
    if (made)
        return connection;
    made = true;
    PostgresTestServer* server = PostgresTestServer::Get(nullptr, nullptr);
    if (!server)
        return connection;
    const QString n = QString::number(kRecords);
    const QString sql = QStringLiteral("CREATE TABLE parts (\"Article\" VARCHAR(20) PRIMARY KEY, \"Name\" VARCHAR(60), "
                                       "\"Qty\" INTEGER, \"Price\" DOUBLE PRECISION);"
                                       "INSERT INTO parts SELECT 'A' || lpad(n::text, 6, '0'), 'Part ' || ((n * 7919) % ")
                        + n + QStringLiteral(") || ' of lot ' || (n % 97), (n * 31) % 1000, n / 7.0 FROM generate_series(1, ")
                        + n + QStringLiteral(") AS n;");
    if (server->CreateDatabase(QStringLiteral("bench"), sql))
        connection = server->ConnectionString(QStringLiteral("bench"));
    return connection;
}

std::unique_ptr<CDatabaseLink> Open(bool postgres)
{
    auto link = std::make_unique<CDatabaseLink>();
    const QString source = postgres ? PostgresParts() : SqliteParts();
    if (source.isEmpty())
        return nullptr;
    link->SetKind(postgres ? kSourceKindOleDb : kSourceKindAccess);
    if (!link->Connect(source, true) || !link->OpenTable(QStringLiteral("parts")))
        return nullptr;
    link->m_mode = 0;
    return link;
}

void BM_Open(benchmark::State& state)
{
    const bool postgres = state.range(0) != 0;
    if (!Open(postgres)) {
        state.SkipWithError("no data source");
        return;
    }
    for (auto _ : state) {
        auto link = Open(postgres);
        benchmark::DoNotOptimize(link->OpenRecordset());
    }
}

void BM_Sort(benchmark::State& state)
{
    auto link = Open(state.range(0) != 0);
    if (!link || link->OpenRecordset() != kRecords) {
        state.SkipWithError("no data source");
        return;
    }
    bool byName = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(link->SortByField(byName ? QStringLiteral("Name") : QStringLiteral("Price")));
        byName = !byName;
    }
}

void BM_Window(benchmark::State& state)
{
    auto link = Open(state.range(0) != 0);
    if (!link || link->OpenRecordset() != kRecords || !link->MoveTo(50000)) {
        state.SkipWithError("no data source");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(link->FillRecordCombo(QStringLiteral("Name"), 50));
}

void BM_FindNothing(benchmark::State& state)
{
    auto link = Open(state.range(0) != 0);
    if (!link || link->OpenRecordset() != kRecords) {
        state.SkipWithError("no data source");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(link->FindRecord(QStringLiteral("Name"), QStringLiteral("no such part")));
}
}

// Argument 0: SQLite; 1: PostgreSQL through psqlODBC.
BENCHMARK(BM_Open)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Window)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindNothing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
