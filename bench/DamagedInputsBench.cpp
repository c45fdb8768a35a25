// How long a damaged file takes to end in its reader's error, and the most
// memory the program (and the reader program) took meanwhile.
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <vector>

#include <sys/resource.h>
#include <zlib.h>

#include "model/SignData.h"
#include "platform/Bitmap.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/ThumbnailReader.h"
#include "printing/Printer.h"
#include "printing/PrinterFont.h"
#include "tests/common/PngChunk.h"
#include "tests/platform/JetFixture.h"

namespace {
QString Fixture(const char* name) { return QStringLiteral(QUORVANE_TEST_DATA "/damaged/") + QLatin1String(name); }

// The largest resident size so far of this process and of the largest
// reader program it started, in megabytes.
void CountMemory(benchmark::State& state)
{
    rusage self {};
    rusage children {};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    state.counters["peak_mb"] = double(self.ru_maxrss) / 1024.0;
    state.counters["reader_peak_mb"] = double(children.ru_maxrss) / 1024.0;
}

void DamagedLabel(benchmark::State& state, const char* name)
{
    if (g_Printer.GetModels().empty()) {
        g_Printer.LoadPrinterDefinitions(QString(), false);
        g_Printer.LoadFonts();
    }
    const QString path = Fixture(name);
    for (auto _ : state) {
        CSignData doc;
        benchmark::DoNotOptimize(doc.OnOpenDocument(path));
        doc.DeleteContents();
    }
    CountMemory(state);
}

void DamagedSource(benchmark::State& state, const char* name, int format)
{
    const QString path = Fixture(name);
    for (auto _ : state) {
        CDbConnection connection;
        benchmark::DoNotOptimize(format < 0 ? connection.OpenFile(path, true)
                                            : connection.OpenTableFile(CDbConnection::FileFormat(format), path));
    }
    CountMemory(state);
}

void DamagedDefinitions(benchmark::State& state)
{
    for (auto _ : state) {
        CPrinter printer;
        benchmark::DoNotOptimize(printer.LoadPrinterDefinitions(Fixture("printers-def-fontset.def"), false));
        std::vector<tagPRINTERFONT> fonts;
        std::vector<tagEXTRAFONT> extra;
        ReadFontList(Fixture("fonts-def-size.def"), 203, fonts, extra);
    }
    CountMemory(state);
}

// An Access file of a table of three rows with the given saved queries;
// with one saved query "Q" that reads column from where over the given
// number of copies of that table.
QByteArray SavedQueryFile(const QList<jetfixture::SavedQuery>& queries)
{
    using namespace jetfixture;
    const Table parts { QStringLiteral("Parts"), { { QStringLiteral("Article"), kText, 20 } }, {},
        { { QStringLiteral("A-1") }, { QStringLiteral("B-2") }, { QStringLiteral("C-3") } } };
    return BuildJet4File({ parts }, queries);
}
QByteArray SavedQueryFile(const QString& column, const QString& where, int tables)
{
    return SavedQueryFile({ jetfixture::SelectFromParts(QStringLiteral("Q"), column, where, tables) });
}

// "Digits", 32 MiB of "1" in each of the first 3,000 rows of a join of seven
// copies of the table, and "Q", which sums it three times for each of them.
QByteArray SumsFile()
{
    const auto top = [](const QString& name, const QString& source, const QString& column, int tables) {
        QList<QVariantList> rows { { 0, QVariant(), 1, QVariant(), QVariant() },
            { 3, QVariant(), 0x10, QStringLiteral("3000"), QVariant() } };
        for (int i = 0; i < tables; ++i)
            rows.append({ 5, QVariant(), 0, source, i == 0 ? QVariant() : QVariant(QStringLiteral("p%1").arg(i)) });
        rows.append({ 6, column, 0, QStringLiteral("T"), QVariant() });
        return jetfixture::SavedQuery { name, rows };
    };
    return SavedQueryFile({ top(QStringLiteral("Digits"), QStringLiteral("Parts"),
                                jetfixture::DoubledText(QStringLiteral("1"), 25, QLatin1Char('1')), 7),
        top(QStringLiteral("Q"), QStringLiteral("Digits"), QStringLiteral("[Digits].[T] + [Digits].[T] + [Digits].[T]"),
            1) });
}

// One read of a hostile saved query under the copy's own bounds (10 s, 256
// MB): the time until it ends, in its rows or in its bound's error (the
// label). Each query is one call over texts of millions of characters, a
// call or SQLite's own sums over a text as long as SQLite takes here for
// each row of a join, or a join that copies a text of 8 million characters
// into every row.
void HostileSavedQuery(benchmark::State& state, int shape)
{
    const QString article = QStringLiteral("Parts.Article");
    QByteArray file;
    switch (shape) {
    case 0: // Trim of 131,072 characters by a set of 131,073 that holds them last
        file = SavedQueryFile(article,
            QStringLiteral("Parts.Article <> Trim(%1, %2)")
                .arg(jetfixture::DoubledText(QStringLiteral("a"), 17),
                    jetfixture::DoubledText(QStringLiteral("ba"), 17, QLatin1Char('b'))),
            1);
        break;
    case 1: // Replace in 8,388,608 characters of one of 1,048,577
        file = SavedQueryFile(article,
            QStringLiteral("Parts.Article <> Replace(%1, %2, \"c\")")
                .arg(jetfixture::DoubledText(QStringLiteral("a"), 23),
                    jetfixture::DoubledText(QStringLiteral("ab"), 20)),
            1);
        break;
    case 2: // Like of 4,194,304 characters with a run of 1,048,577
        file = SavedQueryFile(article,
            QStringLiteral("Parts.Article <> (%1 Like %2)")
                .arg(jetfixture::DoubledText(QStringLiteral("a"), 22),
                    jetfixture::DoubledText(QStringLiteral("%ab%"), 20)),
            1);
        break;
    case 3: // the same with '_' for each "a" of the run
        file = SavedQueryFile(article,
            QStringLiteral("Parts.Article <> (%1 Like Replace(%2, \"a\", \"_\"))")
                .arg(jetfixture::DoubledText(QStringLiteral("a"), 22),
                    jetfixture::DoubledText(QStringLiteral("%ab%"), 20)),
            1);
        break;
    case 4: // 729 rows of a text of 8,388,608 characters
        file = SavedQueryFile(jetfixture::DoubledText(QStringLiteral("a"), 23), QString(), 6);
        break;
    case 5: // Like of 33,554,432 characters for each of 2,187 rows
        file = SavedQueryFile(QStringLiteral("%1 Like Replace(\"%b%\", \"x\", Parts.Article)")
                                  .arg(jetfixture::DoubledText(QStringLiteral("a"), 25)),
            QString(), 7);
        break;
    case 6: // the same with a pattern of one run of 25,165,825 characters
        file = SavedQueryFile(QStringLiteral("%1 Like Replace(%2, \"x\", Parts.Article)")
                                  .arg(jetfixture::DoubledText(QStringLiteral("a"), 25),
                                      QStringLiteral("Replace(%1, \"aa\", \"aaa\")")
                                          .arg(jetfixture::DoubledText(QStringLiteral("%ab%"), 24))),
            QString(), 7);
        break;
    default: // three sums of a text of 33,554,432 digits for each of 2,187 rows
        file = SumsFile();
        break;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queries.mdb"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    out.close();
    CDbConnection connection;
    if (!connection.OpenFile(path, true)) {
        state.SkipWithError("the file does not open");
        return;
    }
    bool read = false;
    QString error;
    for (auto _ : state) {
        CDbRecordset records;
        read = records.Open(connection, QStringLiteral("SELECT * FROM [Q]"));
        error = records.LastError().description;
    }
    state.counters["read"] = read ? 1 : 0;
    state.SetLabel(error.toStdString());
    CountMemory(state);
}

// The worst picture a ".cmp" can hold: 8000 x 8000 white pixels with alpha,
// as many as the picture readers take (256 MB decoded), in a file of 260 KB.
// Compressed a row at a time, so that making it costs no memory.
QByteArray HugeThumbnailPng()
{
    constexpr int kSide = 8000;
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(kSide, header.data());
    qToBigEndian<quint32>(kSide, header.data() + 4);
    header[8] = 8; // bits a channel
    header[9] = 6; // colour with alpha
    const std::vector<Bytef> row = [] {
        std::vector<Bytef> r(1 + size_t(kSide) * 4, 0xFF);
        r[0] = 0; // no filter
        return r;
    }();
    z_stream z {};
    deflateInit(&z, Z_BEST_COMPRESSION);
    QByteArray data;
    Bytef out[65536];
    for (int y = 0; y < kSide; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == kSide ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            deflate(&z, flush);
            data.append(reinterpret_cast<const char*>(out), int(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", data)
        + PngChunk("IEND", QByteArray());
}

// A label whose thumbnail is such a picture, as the label browser reads it.
void HugeThumbnail(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString label = dir.filePath(QStringLiteral("huge.labz"));
    for (const auto& [path, bytes] :
        { std::pair { label, QByteArray("label") }, std::pair { LabelThumbnailPath(label), HugeThumbnailPng() } }) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("the label cannot be written");
            return;
        }
    }
    for (auto _ : state) {
        CBitmap picture;
        benchmark::DoNotOptimize(ReadLabelThumbnail(label, picture));
    }
    CountMemory(state);
}
} // namespace

BENCHMARK_CAPTURE(HostileSavedQuery, trim, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HostileSavedQuery, replace, 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HostileSavedQuery, like, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HostileSavedQuery, like_any_one, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HostileSavedQuery, six_way_join, 4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HostileSavedQuery, many_likes, 5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HostileSavedQuery, long_pattern, 6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HostileSavedQuery, many_sums, 7)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(HugeThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedLabel, huge_bitmap, "label-huge-bitmap.labz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedLabel, slow_bitmap, "label-slow-bitmap.labz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedLabel, barcode_height, "label-barcode-height.labz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedLabel, pad_length, "label-pad-length.labz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedLabel, font_height, "label-font-height.labz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedLabel, stock_name, "label-stock-name.labz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedSource, access_1, "access-1.mdb", -1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedSource, access_3, "access-3.mdb", -1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedSource, dbase_100000, "dbase-count-100000.dbf", CDbConnection::kFormatDbase)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedSource, dbase_max, "dbase-count-max.dbf", CDbConnection::kFormatDbase)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedSource, xls_heap, "xls-heap.xls", CDbConnection::kFormatXls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DamagedSource, xls_iconv, "xls-iconv.xls", CDbConnection::kFormatXls)->Unit(benchmark::kMillisecond);
BENCHMARK(DamagedDefinitions)->Unit(benchmark::kMillisecond);
