#include <QDir>
#include <QLocale>
#include <QRegularExpression>

#include "database/DatabaseLink.h"
#include "printing/PrintRun.h"
#include "tests/common/PriceFiles.h"
#include "tests/common/TestSupport.h"
#include "tests/printing/RecordJobFixture.h"
#include "variables/DataTree.h"
#include "variables/VariableList.h"

namespace
{
// The zone the sessions run in: far from the offsets the sources write, so
// that a time moved into it shows.
constexpr char kZone[] = "America/New_York";

// A number the source holds as one, as the session writes it.
QString Held(QString number)
{
    return number.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

// The values of a data source as a label's elements print them, one label a
// record, in a session whose locale and zone the test that starts it sets.
class SourceNumbersPrint : public RecordJobTest
{
public:
    // One line a record: what the field gives the elements, then what its
    // texts printed, or the refusal. The elements: the field as it comes;
    // with amount, a text of it under a currency format, set up as the
    // designer sets one (its filter of numbers); with twice, a calculation
    // that doubles it, two decimals, printed by a text.
    QStringList PrintEachRecord(int kind, const QString& path, const QString& table, const QString& field,
        bool amount = true, bool twice = true)
    {
        g_ElementList.DeleteAll();
        g_VariableList.DeleteAll();
        AddPrinterText(100, kSourceDatabase, QStringLiteral("Field"), field);
        if (amount) {
            CText* price = AddPrinterText(300, kSourceDatabase, QStringLiteral("Amount"), field);
            price->m_numberFormat = 1;
            price->m_unitSymbol = QStringLiteral("EUR ");
            price->m_decimals = 2;
            price->m_charFilter = 5;
            if (twice) {
                AddTwice(QStringLiteral("Twice"), QStringLiteral("Amount"))->m_decimals = 2;
                AddPrinterText(500, kSourceCalculation, QStringLiteral("Doubled"), QStringLiteral("Twice"));
            }
        }
        g_DataTree.Rebuild();

        CDatabaseLink& link = g_DatabaseLink;
        link.Close();
        link.SetKind(kind);
        link.m_header = true;
        link.m_fieldSchema.clear();
        QStringList lines;
        MessageRecorder connecting;
        if (!link.Connect(path, true) || !link.OpenTable(table)) {
            ADD_FAILURE() << "not linked: "
                          << (connecting.Empty() ? QString() : connecting.Messages()[0].text).toStdString();
            return lines;
        }
        link.m_mode = 0;
        const int records = link.OpenRecordset();
        RecordFieldsHost host;
        host.m_fileOutput = true;
        CPrintRun run(&m_doc, &host);
        run.EnterPrintMode();
        for (int record = 1; record <= records; ++record) {
            MessageRecorder messages;
            QByteArray job;
            const bool printed = PrintRecord(run, host, record, job);
            QString line = link.GetFieldText(field) + QStringLiteral(" -> ");
            if (printed && messages.Empty()) {
                line += JobFields(job).join(QStringLiteral(" ∣ "));
            } else {
                EXPECT_TRUE(job.isEmpty()) << "a refused record sends nothing: " << job.constData();
                static const QRegularExpression readings(QStringLiteral("can be read as (\\S+) or as (\\S+)\\.\\n"));
                const QString text = messages.Empty() ? QString() : messages.Messages()[0].text;
                const auto match = readings.match(text);
                line += match.hasMatch() ? QStringLiteral("refused: %1 or %2").arg(match.captured(1), match.captured(2))
                    : messages.Empty()   ? QStringLiteral("refused without a message")
                                         : QStringLiteral("refused: %1").arg(RecordRefusalId(messages.Messages()[0]));
                // A refusal names its record.
                if (!messages.Empty()) {
                    EXPECT_TRUE(text.contains(QStringLiteral("P%1").arg(record)) || text.contains(QString::number(record)))
                        << text.toStdString();
                }
            }
            lines << line;
        }
        run.LeavePrintMode();
        return lines;
    }
};
}

// German prices in a dBASE table's character field and memo field read as
// the column's texts show them, whatever the session; its number field by
// its decimal point, "1.000" being one.
TEST_F(SourceNumbersPrint, DISABLED_DbaseTextAndNumberFields)
{
    const QString path = m_dir.filePath(QStringLiteral("prices.dbf"));
    QV_PRICE_FILE_OR_SKIP("dbase", path);
    const QStringList german = AmountsInSession({ "1.250,00 -> 1.250,00 ∣ EUR 1250.00 ∣ 2500.00",
        "2,50 -> 2,50 ∣ EUR 2.50 ∣ 5.00", "19,99 -> 19,99 ∣ EUR 19.99 ∣ 39.98", "-1,25 -> refused: 65320",
        "1.000 -> 1.000 ∣ EUR 1000.00 ∣ 2000.00" });
    for (const char* field : { "PRICE", "NOTE" }) {
        SCOPED_TRACE(field);
        EXPECT_EQ(PrintEachRecord(1, path, QStringLiteral("prices"), QLatin1String(field)), german);
        // The negative price itself, without the calculation, which computes
        // with unsigned numbers only.
        EXPECT_EQ(PrintEachRecord(1, path, QStringLiteral("prices"), QLatin1String(field), true, false).at(3),
            AmountsInSession({ "-1,25 -> -1,25 ∣ EUR -1.25" }).at(0));
    }
    EXPECT_EQ(PrintEachRecord(1, path, QStringLiteral("prices"), QStringLiteral("AMOUNT"), true, false),
        AmountsInSession({ "1250.000 -> 1250.000 ∣ EUR 1250.00", "2.500 -> 2.500 ∣ EUR 2.50", "19.990 -> 19.990 ∣ EUR 19.99",
            "-1.250 -> -1.250 ∣ EUR -1.25", "1.000 -> 1.000 ∣ EUR 1.00" }));
}

// An SQLite column holds each value in its own storage class: a REAL and an
// INTEGER read as the numbers they are, in the session's form with all
// their digits, the texts beside them as their texts show.
TEST_F(SourceNumbersPrint, DISABLED_SqliteStorageClassesOfOneColumn)
{
    const QString path = m_dir.filePath(QStringLiteral("prices.db"));
    QV_PRICE_FILE_OR_SKIP("sqlite", path);
    EXPECT_EQ(PrintEachRecord(kSourceKindAccess, path, QStringLiteral("prices"), QStringLiteral("Price")),
        AmountsInSession({ Held("2.5") + " -> " + Held("2.5") + " ∣ EUR 2.50 ∣ 5.00", "3 -> 3 ∣ EUR 3.00 ∣ 6.00",
            "1.250,00 -> 1.250,00 ∣ EUR 1250.00 ∣ 2500.00", "2,50 -> 2,50 ∣ EUR 2.50 ∣ 5.00",
            Held("0.0000000047") + " -> " + Held("0.0000000047") + " ∣ EUR 0.00 ∣ 0.00",
            Held("0.1234567") + " -> " + Held("0.1234567") + " ∣ EUR 0.12 ∣ 0.25" }));
}

// A workbook's column of number cells and a text cell: each number cell is
// the number the sheet shows, in every session; the text cell is no price.
TEST_F(SourceNumbersPrint, DISABLED_WorkbookColumnOfNumbersAndAText)
{
    const QString path = m_dir.filePath(QStringLiteral("prices.xlsx"));
    QV_PRICE_FILE_OR_SKIP("xlsx", path);
    EXPECT_EQ(PrintEachRecord(kSourceKindExcel, path, QStringLiteral("Prices$"), QStringLiteral("Price"), true, false),
        AmountsInSession({ Held("-3.839") + " -> " + Held("-3.839") + " ∣ EUR -3.84", "n/a -> refused: 65322",
            Held("1250.5") + " -> " + Held("1250.5") + " ∣ EUR 1250.50",
            Held("0.123456789012346") + " -> " + Held("0.123456789012346") + " ∣ EUR 0.12" }));
}

// A UTF-8 file read as ANSI, as its SCHEMA.INI says: the no-break blank of
// "1 250,00" reads as "Â" and a blank. A digit after the number makes it no
// number: refused as a price, printed as it stands by a text.
TEST_F(SourceNumbersPrint, DISABLED_ADigitAfterTheNumberMakesItNone)
{
    const QString folder = m_dir.filePath(QStringLiteral("ansi"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = WriteFileBytes(folder, QStringLiteral("prices.csv"),
        "Name;Price\r\nP1;1\xc2\xa0" "250,00\r\nP2;2,50\r\nP3;4,20 EUR\r\n");
    WriteFileBytes(folder, QStringLiteral("SCHEMA.INI"),
        "[prices.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nCharacterSet=ANSI\r\n");
    const QString misread = QStringLiteral("1\u00c2\u00a0250,00");
    EXPECT_EQ(PrintEachRecord(kSourceKindText, path, QStringLiteral("prices#csv"), QStringLiteral("Price"), true, false),
        AmountsInSession({ misread + QStringLiteral(" -> refused: 65322"), "2,50 -> 2,50 ∣ EUR 2.50",
            "4,20 EUR -> 4,20 EUR ∣ EUR 4.20" }));
    EXPECT_EQ(PrintEachRecord(kSourceKindText, path, QStringLiteral("prices#csv"), QStringLiteral("Price"), false).at(0),
        misread + QStringLiteral(" -> ") + PrintedField(misread));
}

// Dates and times of a source print the day and the time it gives, in the
// session's short date form with a four-digit year and the time with its
// seconds: one written with an offset at its own time, never moved into the
// machine's zone, and without a zone's name.
TEST_F(SourceNumbersPrint, DISABLED_DatesAtTheirOwnTime)
{
    ASSERT_EQ(qEnvironmentVariable("TZ"), QLatin1String(kZone));
    const QString path = m_dir.filePath(QStringLiteral("prices.db"));
    QV_PRICE_FILE_OR_SKIP("sqlite", path);
    const bool german = QLocale::system().decimalPoint() == QLatin1String(",");
    const QString day = german ? QStringLiteral("17.12.2026") : QStringLiteral("12/17/2026");
    QStringList expected;
    for (const QString& shown : { day + QStringLiteral(" 10:30:00"), day + QStringLiteral(" 10:30:00"), day,
             day + QStringLiteral(" 23:30:00") })
        expected << shown + QStringLiteral(" -> ") + shown;
    expected << QStringLiteral(" -> ") << QStringLiteral(" -> ");
    EXPECT_EQ(PrintEachRecord(kSourceKindAccess, path, QStringLiteral("prices"), QStringLiteral("Stamp"), false),
        expected);
}

namespace
{
// The children's zone, set while a test starts them.
class ZoneOfChildren
{
public:
    ZoneOfChildren() : m_had(qEnvironmentVariableIsSet("TZ")), m_before(qgetenv("TZ")) { qputenv("TZ", kZone); }
    ~ZoneOfChildren()
    {
        if (m_had)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
    }

private:
    bool m_had;
    QByteArray m_before;
};
}

// In sessions whose locales come from LANG, each in a child of its own, in
// a zone of its own.
TEST(SourceNumbersPrintTest, InACSession)
{
    const ZoneOfChildren zone;
    EXPECT_TRUE(PassInSession(QStringLiteral("C.UTF-8"), QStringLiteral("SourceNumbersPrint.DISABLED_*")));
}

TEST(SourceNumbersPrintTest, InAGermanSession)
{
    const ZoneOfChildren zone;
    EXPECT_TRUE(PassInSession(QStringLiteral("de_DE.UTF-8"), QStringLiteral("SourceNumbersPrint.DISABLED_*")));
}
