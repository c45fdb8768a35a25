// Values as the label's data sources hold them reach a label as they are
// held, or as the number they mean (a number format, a calculation, the
// records' copies, a GS1 field), or the label of their record is refused with
// a message that names the record; which, is what the table of meanings
// (tests/data/value-meanings.tsv) says for the values' parts and for what the
// file holds, never what the program reads. The input chooses a kind of data
// file (a delimited text file with its SCHEMA.INI, a workbook, a dBASE table,
// an SQLite database), how it is laid out and its values, made from their
// parts (codes with leading zeros, long codes, GS1 codes with right and wrong
// check digits, signs, exponents, decimals and group marks in either form,
// units with and without digits, doubles, long texts, dates and times with
// offsets, nothing) and how each is stored (a number, a text, a whole number,
// a double); the file is written, linked as the label's data source and each
// record's value is checked at a text set up in every way the designer sets
// one up, and for one set-up (or the records' copies, a GS1 field, a
// calculation) printed over all records through the print run, and where the
// input asks each record printed alone as well. The print run needs a
// printer: a private scheduler with one raw queue starts with the target
// (without the scheduler installed only the texts are checked); every job
// goes to files.
//
// The session's decimal separator is the process's: run the target in a
// session of each kind (LANG=C.UTF-8 and LANG=de_DE.UTF-8).
#include "fuzz/FuzzSupport.h"
#include "model/SignData.h"
#include "platform/ProcessLocale.h"
#include "printing/Printer.h"
#include "tests/common/ValueDoors.h"
#include "tests/printing/CupsTestServer.h"

#include <QDir>
#include <QLocale>

#include <cstdio>
#include <memory>

namespace
{
std::unique_ptr<CSignData> g_document;
std::unique_ptr<CupsTestServer> g_scheduler;
QString g_folder;
QString g_jobs;

// Every record that printed otherwise, at every door the input went
// through, then the source that made them: one finding says all it saw.
void Report(const QStringList& broken, const valuedoors::Source& source)
{
    for (const QString& line : broken.mid(0, 60))
        std::fprintf(stderr, "%s\n", qPrintable(line));
    if (broken.size() > 60)
        std::fprintf(stderr, "... and %lld more\n", static_cast<long long>(broken.size() - 60));
    QStringList values;
    for (const valuedoors::Value& value : source.values)
        values << QLatin1Char('"') + value.written + QLatin1Char('"') + QStringLiteral("/%1").arg(int(value.store));
    std::fprintf(stderr, "values (as written/store): %s\n", qPrintable(values.join(QStringLiteral(", "))));
    std::fprintf(stderr,
        "layout: kind %s decimal %s header %d delimiter %d type '%s' declared %d gained %d evidence '%s' ansi %d cells %d "
        "dbase %c sql '%s' copiesFirst %d\n",
        valuedoors::KindWord(source.kind), qPrintable(QString(source.decimal)), source.header, source.delimiter,
        qPrintable(source.columnType), source.declareDecimal, source.gainedColumn, qPrintable(QString(source.evidence)),
        source.ansiSchema, source.numberCells, source.dbaseType, qPrintable(source.sqlType), source.copiesFirst);
    Require(false, "a value reaches the label as its source holds it");
}
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeProgram(argc, argv);
    SetProgramLocale();
    if (!valuedoors::Meanings::Get().Error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(valuedoors::Meanings::Get().Error()));
        std::exit(1);
    }
    g_document = std::make_unique<CSignData>();
    const QString home = QFileInfo(WriteInput(nullptr, 0, QStringLiteral("marker"))).absolutePath();
    g_folder = home + QStringLiteral("/doors");
    g_jobs = home + QStringLiteral("/jobs");
    QDir().mkpath(g_folder);
    QDir().mkpath(g_jobs);
    if (CupsTestServer::Installed()) {
        g_scheduler = std::make_unique<CupsTestServer>();
        if (!g_scheduler->Start({ { QStringLiteral("LabelQueue"), UnusedPort() } })
            || !g_Printer.SetPrinterName(QStringLiteral("LabelQueue")) || !g_Printer.OpenPrinter()) {
            std::fprintf(stderr, "The private scheduler did not start: %s\n", qPrintable(g_scheduler->Error()));
            std::exit(1);
        }
    } else {
        std::fprintf(stderr, "No CUPS scheduler installed: the texts alone are checked.\n");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace valuedoors;
    int chosen = 0;
    bool single = false;
    const Source source = SourceFromBytes(data, size, &chosen, &single);
    QDir folder(g_folder);
    for (const QString& old : folder.entryList(QDir::Files))
        folder.remove(old);
    std::vector<Held> held;
    QString why;
    const QString path = WriteSource(source, g_folder, &why, &held);
    if (path.isEmpty()) {
        std::fprintf(stderr, "not written: %s\n", qPrintable(why));
        Require(false, "the harness writes its source");
    }
    const QChar session = QLocale::system().decimalPoint().at(0);
    const QString linked = LinkSource(source, path);
    if (!linked.isEmpty())
        Report({ QStringLiteral("%1: %2").arg(QLatin1String(KindName(source.kind)), linked) }, source);

    QStringList broken;
    const std::vector<Setup> setups = DesignerSetups();
    for (int r = 0; r < int(source.values.size()); ++r) {
        const std::vector<Outcome> outcomes = ElementOutcomes(source, setups, r);
        for (size_t s = 0; s < setups.size(); ++s) {
            const QString wrong = Check(source, held, r, setups[s], session, outcomes[s]);
            if (!wrong.isEmpty())
                broken << QStringLiteral("at the element: ") + wrong;
        }
    }
    if (g_scheduler) {
        const Setup setup = SetupAt(chosen);
        const std::vector<Outcome> printed = PrintAllRecords(source, setup, *g_document, g_jobs, nullptr);
        for (int r = 0; r < int(source.values.size()); ++r) {
            const QString wrong = Check(source, held, r, setup, session, printed[size_t(r)]);
            if (!wrong.isEmpty())
                broken << QStringLiteral("printed over all records: ") + wrong;
        }
        if (single) {
            const std::vector<Outcome> alone = PrintEachRecord(source, setup, *g_document, g_jobs, nullptr);
            for (int r = 0; r < int(source.values.size()); ++r) {
                const QString wrong = Check(source, held, r, setup, session, alone[size_t(r)]);
                if (!wrong.isEmpty())
                    broken << QStringLiteral("printed alone: ") + wrong;
            }
        }
    }
    if (!broken.isEmpty())
        Report(broken, source);
    ResetProgramState();
    return 0;
}
