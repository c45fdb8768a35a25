// The value doors' checker against outside meanings: its table of meanings
// (tests/data/value-meanings.tsv) answers every way its sources hold a value
// with exactly one row; the rule's own worked examples mean what the rule
// says through it; and its decimal arithmetic (rounding to a number format's
// decimals and to a sheet's 15 digits, exact sums and products, a double's
// shortest decimal) agrees with Python's decimal module over a generated
// sample.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "tests/common/TestSupport.h"
#include "tests/common/ValueDoors.h"

namespace vd = valuedoors;
using vd::Written;

namespace
{
// The setup most currency examples below share: two decimals and the unit in front, so 1250 prints
// as "EUR 1250,00" in a German session. The space belongs to the unit; without it the expected
// texts would no longer match.
vd::Setup MeaningCurrency()
{
    vd::Setup setup;
    setup.filter = 5;
    setup.format = 1;
    setup.decimals = 2;
    setup.unit = QStringLiteral("EUR ");
    return setup;
}
} // namespace

TEST(ValueMeanings, TheTableAnswersEveryWayASourceHoldsAValueOnce)
{
    const vd::Meanings& table = vd::Meanings::Get();
    // An assertion rather than an expectation: every lookup below reads this table, so a table
    // that did not load would only bury its own error under hundreds of failed matches.
    ASSERT_TRUE(table.Error().isEmpty()) << table.Error().toStdString();
    const QStringList textShows { QStringLiteral("column,"), QStringLiteral("column."), QStringLiteral("column-both"),
        QStringLiteral("table,"), QStringLiteral("table."), QStringLiteral("table-both"), QStringLiteral("none") };
    // Each source kind's columns and how they hold their values.
    struct Way {
        const char* source;
        QStringList columns;
        QStringList held;
        // Set for sources whose columns declare a type. Such a column is tried with every way a
        // text can show its separators whatever it holds, and with two more ways where the
        // declaration itself names the separator.
        bool declares = false;
    };
    const QStringList textTypes { QStringLiteral("untyped"), QStringLiteral("Text"), QStringLiteral("Char"), QStringLiteral("Memo"),
        QStringLiteral("LongChar"), QStringLiteral("Long"), QStringLiteral("Integer"), QStringLiteral("Short"), QStringLiteral("Byte"),
        QStringLiteral("Double"), QStringLiteral("Single"), QStringLiteral("Float"), QStringLiteral("Currency"), QStringLiteral("Decimal") };
    const QStringList sqlTypes { QStringLiteral("TEXT"), QStringLiteral("INTEGER"), QStringLiteral("REAL"), QStringLiteral("NUMERIC"),
        QStringLiteral("none"), QStringLiteral("VARCHAR(40)"), QStringLiteral("DATE") };
    // Each entry is multiplied out, every column with every way of holding, so an entry may only
    // join columns that share all their ways. That is why a source appears several times. SQLite's
    // DATE stands in two entries, yet no case is tried twice: one entry holds integer, real and
    // text, the other date and datetime.
    const std::vector<Way> ways {
        { "text", textTypes, { QStringLiteral("text") }, true },
        { "text", { QStringLiteral("Date") }, { QStringLiteral("date") }, true },
        { "text", { QStringLiteral("DateTime") }, { QStringLiteral("datetime") }, true },
        { "text", { QStringLiteral("Bit") }, { QStringLiteral("truth") }, true },
        { "workbook", { QStringLiteral("sheet") }, { QStringLiteral("cell"), QStringLiteral("text") } },
        { "dbase", { QStringLiteral("C"), QStringLiteral("M") }, { QStringLiteral("text") } },
        { "dbase", { QStringLiteral("N"), QStringLiteral("F") }, { QStringLiteral("digits") } },
        { "sqlite", sqlTypes, { QStringLiteral("integer"), QStringLiteral("real"), QStringLiteral("text") } },
        { "sqlite", { QStringLiteral("DATE"), QStringLiteral("DATETIME"), QStringLiteral("TIMESTAMP") },
            { QStringLiteral("date"), QStringLiteral("datetime") } },
        { "postgres", { QStringLiteral("text") }, { QStringLiteral("text") } },
        { "postgres", { QStringLiteral("numeric"), QStringLiteral("bigint") }, { QStringLiteral("digits") } },
        { "postgres", { QStringLiteral("float8") }, { QStringLiteral("real") } },
        { "postgres", { QStringLiteral("date") }, { QStringLiteral("date") } },
        { "postgres", { QStringLiteral("timestamp") }, { QStringLiteral("datetime") } },
    };
    int cases = 0;
    for (const Way& way : ways)
        for (const QString& column : way.columns)
            for (const QString& held : way.held) {
                // Separators only matter where the value reaches the reader as text. A SQLite
                // integer therefore gets the single show "-", a dBASE C field the seven of
                // textShows, and a text source's Date column those seven and the two declared
                // ones, nine in all.
                const bool text = held == QLatin1String("text") || way.declares;
                QStringList shows = text ? textShows : QStringList { QStringLiteral("-") };
                if (way.declares)
                    shows << QStringLiteral("declared,") << QStringLiteral("declared.");
                // Both sessions are tried with every show, even with "-", so the table has to
                // answer for a number or a date in either language too.
                for (const QString& show : shows)
                    for (const QString& session : { QStringLiteral("C"), QStringLiteral("de") }) {
                        QString why;
                        const auto row = table.Match(QStringLiteral("reads"),
                            { { QStringLiteral("source"), QLatin1String(way.source) }, { QStringLiteral("column"), column },
                                { QStringLiteral("held"), held }, { QStringLiteral("shows"), show }, { QStringLiteral("session"), session } },
                            &why);
                        // An expectation, so one run names every combination the table leaves
                        // unanswered, with the reason that Match gave.
                        EXPECT_TRUE(row.has_value()) << why.toStdString();
                        ++cases;
                    }
            }
    // Guards the loops themselves: an emptied list would otherwise pass without checking anything.
    // The lists now give 516 cases, 306 of them from the text source (17 columns, 9 shows, 2
    // sessions), so taking out a few columns or ways can bring the count under the limit.
    EXPECT_GT(cases, 500);
    for (const char* held : { "text", "digits", "integer", "real", "cell", "date", "datetime", "truth" })
        EXPECT_TRUE(table.Find(QStringLiteral("shown"), QStringLiteral("held"), QLatin1String(held))) << held;
    for (const char* door : { "filter", "format", "calculation", "copies", "gs1" })
        EXPECT_TRUE(table.Find(QStringLiteral("empty"), QStringLiteral("door"), QLatin1String(door))) << door;
    for (const char* reading : { "empty", "no-number", "two-ways", "fraction", "negative", "zero", "whole", "above-most" })
        EXPECT_TRUE(table.Find(QStringLiteral("counts"), QStringLiteral("reading"), QLatin1String(reading))) << reading;
    // The same 17 column types the text entries above use. A type added there needs its row in
    // this section, and its name in this list, as well.
    for (const QString& type : textTypes + QStringList { QStringLiteral("Date"), QStringLiteral("DateTime"), QStringLiteral("Bit") })
        EXPECT_TRUE(table.Find(QStringLiteral("types"), QStringLiteral("type"), type)) << type.toStdString();
    for (const char* held : { "date", "datetime" })
        EXPECT_TRUE(table.Find(QStringLiteral("dates"), QStringLiteral("held"), QLatin1String(held))) << held;
    for (const char* written : { "digits-and-separators", "other" })
        EXPECT_TRUE(table.Find(QStringLiteral("operands"), QStringLiteral("written"), QLatin1String(written))) << written;
    EXPECT_TRUE(table.Find(QStringLiteral("zeros"), QStringLiteral("zero"), QStringLiteral("exact")));
    for (const char* ai : { "00", "01", "17" })
        EXPECT_TRUE(table.Find(QStringLiteral("gs1"), QStringLiteral("ai"), QLatin1String(ai))) << ai;
    // This check runs the other way, from the table to the code: each mode the table names must be
    // one that RoundingNamed knows.
    for (const vd::Meanings::Row& row : table.Section(QStringLiteral("rounding")))
        EXPECT_TRUE(vd::RoundingNamed(row.at(QStringLiteral("mode")))) << row.at(QStringLiteral("mode")).toStdString();
    for (const char* decimal : { ".", "," })
        EXPECT_TRUE(table.Find(QStringLiteral("sessions"), QStringLiteral("decimal"), QLatin1String(decimal))) << decimal;
}

// The rule's own examples, through the sources the harness writes and the
// table: what each value means, as the rule words it.
TEST(ValueMeanings, TheRulesExamplesMeanWhatTheRuleSays)
{
    ASSERT_TRUE(vd::Meanings::Get().Error().isEmpty()) << vd::Meanings::Get().Error().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QChar comma = u',';
    const QChar point = u'.';
    const vd::Setup copies = vd::CopiesSetup();
    struct Example {
        const char* what;
        vd::Source source;
        // Index into the source's values, counted from 0. Reordering or inserting values below
        // shifts what the examples point at.
        int record;
        vd::Setup setup;
        // The decimal separator of the session that prints: a comma stands for German, a point for
        // C.
        QChar session;
        QString prints; // empty: refused
    };
    vd::Source germanDbase;
    germanDbase.kind = vd::Kind::kDbase;
    // The arguments are the whole digits, the decimals, the decimal separator, the grouping
    // separator and the sign. "1250" and "00" with a comma and a point make "1.250,00"; "1000"
    // without decimals shows only its grouping point, "1.000", which must still read as a
    // thousand.
    germanDbase.values = { Written("1250", "00", comma, u'.'), Written("2", "50", comma), Written("1", "25", comma, QChar(), '-'),
        Written("1000", "", comma, u'.') };
    vd::Source typedInC;
    typedInC.kind = vd::Kind::kText;
    // With no decimals the comma is only a grouping mark, so the text is "1,250". Nothing in it
    // tells 1250 from 1.25: the C session has to refuse it, while the German one takes the comma
    // as its decimal separator and prints 1,25.
    typedInC.values = { Written("1250", "", comma, u',') };
    vd::Source ansi;
    ansi.kind = vd::Kind::kText;
    ansi.ansiSchema = true;
    // In UTF-8 the no-break space is the two bytes C2 A0. Read as ANSI they become two characters,
    // so the group no longer looks like a group and the text is refused as a number.
    ansi.values = { Written("1250", "00", comma, QChar(vd::kNoBreakSpace)) };
    vd::Source counts;
    counts.kind = vd::Kind::kText;
    counts.copiesFirst = true;
    // Copies must be a whole count, not merely a text without decimals: "3.00" counts as 3, while
    // "77.777" and a date are refused.
    counts.values = { Written("3", "00"), Written("77", "777"), vd::Value::Date(QDate(2026, 7, 5), false) };
    vd::NumberParts forty;
    forty.whole = "4";
    forty.exponent = true;
    // The exponent's sign is kept apart from its value, which stays positive: 4 with '+' and 1 is
    // 4E+01, which is 40.
    forty.exponentSign = '+';
    forty.exponentValue = 1;
    // Added last, so it is record 3 of this source.
    counts.values.push_back(vd::Value::Number(forty));
    vd::Source reals;
    reals.kind = vd::Kind::kSqlite;
    reals.sqlType = QStringLiteral("REAL");
    vd::NumberParts tiny;
    tiny.whole = "4";
    tiny.decimals = "7";
    tiny.exponent = true;
    tiny.exponentSign = '-';
    // 4.7 times ten to the minus 9. The example expects it written out as 0.0000000047, with no
    // exponent.
    tiny.exponentValue = 9;
    reals.values = { vd::Value::Number(tiny), Written("0", "1234567") };
    for (vd::Value& value : reals.values)
        value.store = vd::Value::kStoreReal;
    vd::Source stamps;
    stamps.kind = vd::Kind::kText;
    stamps.columnType = QStringLiteral("DateTime");
    // The stamp carries an offset of 60, but both examples expect 10:30:00: the offset neither
    // shifts the printed time nor appears in it.
    stamps.values = { vd::Value::Stamp(QDate(2026, 12, 17), QTime(10, 30), true, 60) };
    vd::Source mixed;
    mixed.kind = vd::Kind::kWorkbook;
    // Only the number is printed. The text below it is there to make the column mixed, which must
    // not change how the number cell reads.
    mixed.values = { Written("3", "839", u'.', QChar(), '-'), vd::Value::Text(QStringLiteral("n/a")) };
    vd::Source sscc;
    sscc.kind = vd::Kind::kText;
    // The first number's check digit is right: weighting its first 17 digits by 3 and 1 in turn
    // gives 64, and 6 more make 70. The second ends in 7 and so fails as an SSCC. "261332" read as
    // year, month and day has month 13.
    sscc.values = { Written("376123450000000016"), Written("376123450000000017"), Written("261332") };
    vd::Setup threeDecimals = MeaningCurrency();
    threeDecimals.format = 4;
    threeDecimals.decimals = 3;
    threeDecimals.unit.clear();
    vd::Setup bare;
    // The two calculations on the SSCC have 18 digits, more than a double holds exactly, so they
    // also show that the checker does not go through one.
    const std::vector<Example> examples {
        { "a German dBASE C field: \"1.250,00\"", germanDbase, 0, MeaningCurrency(), comma, QStringLiteral("EUR 1250,00") },
        { "\"2,50\" in C", germanDbase, 1, MeaningCurrency(), point, QStringLiteral("EUR 2.50") },
        { "\"-1,25\"", germanDbase, 2, MeaningCurrency(), comma, QStringLiteral("EUR -1,25") },
        { "\"1.000\" is a thousand", germanDbase, 3, MeaningCurrency(), comma, QStringLiteral("EUR 1000,00") },
        { "\"1,250\" in C with nothing shown reads two ways", typedInC, 0, MeaningCurrency(), point, QString() },
        { "\"1,250\" in German is 1.25", typedInC, 0, MeaningCurrency(), comma, QStringLiteral("EUR 1,25") },
        { "\"1\u00c2\u00a0250,00\" is no number", ansi, 0, MeaningCurrency(), point, QString() },
        { "\"3.00\" copies are 3", counts, 0, copies, point, QStringLiteral("3") },
        { "\"77.777\" copies are no whole count", counts, 1, copies, point, QString() },
        { "\"2026-07-05\" is no count", counts, 2, copies, point, QString() },
        { "\"4E+01\" copies are 40", counts, 3, copies, comma, QStringLiteral("40") },
        { "a REAL 4.7e-9", reals, 0, bare, point, QStringLiteral("0.0000000047") },
        { "a REAL 0.1234567", reals, 1, bare, comma, QStringLiteral("0,1234567") },
        { "a time with its offset in German", stamps, 0, bare, comma, QStringLiteral("17.12.2026 10:30:00") },
        { "a time with its offset in C", stamps, 0, bare, point, QStringLiteral("12/17/2026 10:30:00") },
        { "a number cell beside a text", mixed, 0, threeDecimals, comma, QStringLiteral("-3,839") },
        { "an SSCC + 1", sscc, 0, vd::CalculationSetup('+'), point, QStringLiteral("376123450000000017") },
        { "an SSCC x 2", sscc, 0, vd::CalculationSetup('*'), comma, QStringLiteral("752246900000000032,00") },
        { "a calculation over \"-1,25\" takes no sign", germanDbase, 2, vd::CalculationSetup('+'), comma, QString() },
        { "a calculation over \"1.250,00\"", germanDbase, 0, vd::CalculationSetup('+'), comma, QStringLiteral("1251") },
        { "an SSCC with its check digit", sscc, 0, vd::Gs1Setup(QStringLiteral("00")), point, QStringLiteral("00376123450000000016") },
        { "an SSCC with a wrong check digit", sscc, 1, vd::Gs1Setup(QStringLiteral("00")), point, QString() },
        { "no date 261332", sscc, 2, vd::Gs1Setup(QStringLiteral("17")), point, QString() },
    };
    int n = 0;
    for (const Example& example : examples) {
        // A folder for each example keeps one source's files from replacing another's.
        const QString folder = dir.filePath(QString::number(n++));
        QDir().mkpath(folder);
        std::vector<vd::Held> held;
        QString why;
        // Writing also fills in how each value is really held, and MeaningOf works from that, so
        // it has to come first and has to succeed.
        ASSERT_FALSE(vd::WriteSource(example.source, folder, &why, &held).isEmpty()) << why.toStdString();
        const vd::Meaning meaning = vd::MeaningOf(example.source, held, example.record, example.setup, example.session);
        if (example.prints.isEmpty()) {
            EXPECT_TRUE(meaning.refuse) << example.what << ": " << meaning.prints.join(u' ').toStdString();
        } else {
            // An example with a print must be certain: a meaning that only may refuse fails too.
            EXPECT_FALSE(meaning.refuse || meaning.mayRefuse) << example.what << ": " << meaning.why.toStdString();
            // Comparing the whole list demands exactly one permitted print, not just that the
            // expected one is among several.
            EXPECT_EQ(meaning.prints, QStringList { example.prints }) << example.what << ": " << meaning.why.toStdString();
        }
    }
}

// The checker's arithmetic against Python's decimal module: numbers rounded
// to decimals and to significant digits in each rounding the table may name,
// sums and products computed exactly, and doubles' shortest decimals (Python's
// repr of a float).
TEST(ValueMeanings, TheCheckersArithmeticAgreesWithPythonsDecimal)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python))
        GTEST_SKIP() << "needs Debian's python3";
    // A fixed seed, so a failing line comes back when the same build runs again.
    std::mt19937_64 random(20261217);
    const auto number = [&]() {
        QByteArray digits;
        // At least one digit, which the replacement of the last one below relies on. Up to 24
        // digits goes well past the 15 that the significant cases round to.
        const int length = 1 + int(random() % 24);
        for (int i = 0; i < length; ++i)
            digits += char('0' + random() % 10);
        // Halves exactly, to see how each rounding takes them.
        if (random() % 4 == 0)
            digits.back() = '5';
        return vd::Decimal::Of(random() % 3 == 0, digits, int(random() % 20));
    };
    QStringList lines;
    const vd::Rounding roundings[] = { vd::Rounding::kHalfUp, vd::Rounding::kHalfEven };
    for (int i = 0; i < 3000; ++i) {
        const vd::Decimal a = number();
        const vd::Decimal b = number();
        const vd::Rounding rounding = roundings[random() % 2];
        const int decimals = int(random() % 9);
        // Each line is the operation, its inputs and the checker's answer, split by tabs; the
        // script reads them by position. The rounding's name is looked up in Python's decimal
        // module, so RoundingName must give that module's own constant names.
        lines << QStringLiteral("fixed\t%1\t%2\t%3\t%4")
                     .arg(a.Plain(u'.'))
                     .arg(decimals)
                     .arg(QLatin1String(vd::RoundingName(rounding)), a.Fixed(decimals, u'.', rounding));
        // The 15 stands twice, in the text for Python and in the call; both must change together.
        lines << QStringLiteral("significant\t%1\t15\t%2\t%3")
                     .arg(a.Plain(u'.'), QLatin1String(vd::RoundingName(rounding)), a.RoundedSignificant(15, rounding).Plain(u'.'));
        lines << QStringLiteral("plus\t%1\t%2\t%3").arg(a.Plain(u'.'), b.Plain(u'.'), a.Plus(b).Plain(u'.'));
        lines << QStringLiteral("times\t%1\t%2\t%3").arg(a.Plain(u'.'), b.Plain(u'.'), a.Times(b).Plain(u'.'));
        // A double of any bits that is a number, and doubles of a program's
        // sums.
        double x = 0;
        // Random bits reach every size of double, from the tiniest to the largest. Infinities and
        // NaN have no decimal, so a number divided by 7, which seldom ends early, takes their
        // place.
        const quint64 bits = random();
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x))
            x = double(bits % 1000000) / 7.0;
        // The second form gives sums that miss the round number: with i at 1 it is 0.1 + 0.2,
        // whose shortest decimal is 0.30000000000000004.
        for (const double y : { x, 0.1 * double(i % 97) + 0.2, 4.7e-9 * double(i % 13 + 1) }) {
            char hex[64];
            // Hexadecimal carries the double's exact bits to Python, so no other decimal
            // conversion comes between the two answers being compared.
            std::snprintf(hex, sizeof hex, "%a", y);
            lines << QStringLiteral("double\t%1\t%2").arg(QLatin1String(hex), vd::Decimal::OfDouble(y).Plain(u'.'));
        }
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cases = dir.filePath(QStringLiteral("cases.tsv"));
    {
        // The block closes the file before Python opens it; otherwise the last lines could still
        // sit in the buffer.
        QFile file(cases);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join(u'\n').toUtf8() + '\n');
    }
    // The precision of 500 keeps Python exact, since products here can have 48 digits and its
    // default of 28 would round them. "fixed" compares text, so 2.5 at two decimals must be
    // "2.50"; the others compare values, where trailing zeros do not count. For 15 digits of
    // 123.456 the step is ten to the minus 12; zero has no leading digit to count from and is
    // taken as it is.
    static const char* const script = R"(
import decimal, sys
from decimal import Decimal
ctx = decimal.getcontext()
ctx.prec = 500
ctx.Emax = 999999
ctx.Emin = -999999
wrong = 0
for line in open(sys.argv[1]):
    f = line.rstrip('\n').split('\t')
    op = f[0]
    if op == 'fixed':
        want = format(Decimal(f[1]).quantize(Decimal(1).scaleb(-int(f[2])), rounding=getattr(decimal, f[3])), 'f')
        ok = f[4] == want
    elif op == 'significant':
        d = Decimal(f[1])
        want = d if d == 0 else d.quantize(Decimal(1).scaleb(d.adjusted() - int(f[2]) + 1), rounding=getattr(decimal, f[3]))
        ok = Decimal(f[4]) == want
    elif op == 'plus':
        want = Decimal(f[1]) + Decimal(f[2])
        ok = Decimal(f[3]) == want
    elif op == 'times':
        want = Decimal(f[1]) * Decimal(f[2])
        ok = Decimal(f[3]) == want
    else:
        want = Decimal(repr(float.fromhex(f[1])))
        ok = Decimal(f[2]) == want
    if not ok:
        wrong += 1
        if wrong <= 20:
            print('%s: Python says %s' % (line.rstrip('\n'), want))
print('checked', sum(1 for _ in open(sys.argv[1])))
)";
    QProcess process;
    // Merged, so a Python traceback ends up in the output that the failures below print.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(python, { QStringLiteral("-c"), QString::fromLatin1(script), cases });
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString out = QString::fromUtf8(process.readAll());
    // Wrong answers do not change the exit code; this catches a script that broke off. Mismatches
    // are caught by the comparison after it.
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString();
    // The output must be this one line. A mismatch prints lines of its own before it, and the
    // count, 7 for each of the 3000 rounds and so 21000, shows that Python saw the whole sample.
    EXPECT_EQ(out.trimmed(), QStringLiteral("checked %1").arg(lines.size())) << out.toStdString();
}
