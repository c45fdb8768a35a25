// A value reaches the label as its source holds it, through every door: the
// kinds of data file, the column types a file gives its values, the
// character filters and number formats a text is set up with, and the
// session's decimal separator. Each case below is a small file of the kind
// that showed a value turning into another, beside its control (the same
// values where they printed right); every record of each is printed through
// Print All Records into files under every set-up the text's form gives,
// and each job's field is held against what the values' parts say
// (tests/common/ValueDoors.h). The fuzz target fuzz_value_doors runs the same
// harness over files its input makes.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "design/Tab.h"
#include "design/TextView.h"
#include "tests/common/TestSupport.h"
#include "tests/common/ValueDoors.h"
#include "tests/design/DesignTestSupport.h"
#include "tests/printing/RecordJobFixture.h"

namespace vd = valuedoors;

namespace
{
// A number written with these parts.
vd::Value Written(const char* whole, const char* decimals = "", QChar decimal = u'.', QChar group = QChar(), char sign = 0,
    const QString& unit = QString())
{
    vd::NumberParts parts;
    parts.sign = sign;
    parts.whole = whole;
    parts.decimals = decimals;
    parts.decimal = decimal;
    parts.group = group;
    parts.unit = unit;
    return vd::Value::Number(parts);
}

vd::Value WithExponent(const char* whole, char letter, char sign, int exponent)
{
    vd::NumberParts parts;
    parts.whole = whole;
    parts.exponent = true;
    parts.exponentLetter = letter;
    parts.exponentSign = sign;
    parts.exponentValue = exponent;
    return vd::Value::Number(parts);
}

QString LongIngredients()
{
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("Zutat %1, ").arg(i);
    return text + QStringLiteral("Ende");
}

// The doors of a set-up: a text under a character filter, a text under a
// number format, the records' copies, the SSCC of a GS1-128 barcode.
enum Door : int { kFilters = 1, kFormats = 2, kCopies = 4, kGs1 = 8 };

Door DoorOf(const vd::Setup& setup)
{
    return setup.gs1 ? kGs1 : setup.copies ? kCopies : setup.format != 0 ? kFormats : kFilters;
}

struct DoorCase {
    QString name;
    vd::Source source;
    // Records (by their place) that still print otherwise through these
    // doors (a mask of Door): held apart from the check that must pass, and
    // checked with the others by the test of all cases.
    std::map<int, int> waiting = {};
};

vd::Source TextFile(std::vector<vd::Value> values, QChar decimal = u'.', const QString& type = QString())
{
    vd::Source source;
    source.kind = vd::Kind::kText;
    source.values = std::move(values);
    source.decimal = decimal;
    source.columnType = type;
    return source;
}

vd::Source FileOf(vd::Kind kind, std::vector<vd::Value> values, QChar decimal = u'.')
{
    vd::Source source;
    source.kind = kind;
    source.values = std::move(values);
    source.decimal = decimal;
    return source;
}

template <class F> vd::Source Changed(vd::Source source, F change)
{
    change(source);
    return source;
}

// The cases, each beside its control.
std::vector<DoorCase> DoorCases()
{
    const QChar comma = u',';
    const QChar nbsp(vd::kNoBreakSpace);
    const QChar narrow(vd::kNarrowNoBreakSpace);
    const std::vector<vd::Value> codes { Written("00123"), Written("0451"), Written("12", "50", comma) };
    const std::vector<vd::Value> longAndCodes { vd::Value::Text(LongIngredients()), Written("00123"), Written("0451") };
    const std::vector<vd::Value> german { Written("1000", "", comma, u'.', 0, QStringLiteral(" EUR")),
        Written("12", "50", comma), Written("1", "5", comma, QChar(), 0, QStringLiteral(" kg")), Written("1", "25", comma, QChar(), '-') };
    std::vector<DoorCase> cases {
        // A Memo or LongChar column, or a value over 255 characters, keeps
        // its codes' leading zeros, as a Text column does.
        { "a Memo column", TextFile(codes, comma, QStringLiteral("Memo")) },
        { "a LongChar column", TextFile(codes, comma, QStringLiteral("LongChar")) },
        { "control: a Text column", TextFile(codes, comma, QStringLiteral("Text")) },
        { "a column with a value over 255 characters", TextFile(longAndCodes) },
        { "control: a column of short values", TextFile({ Written("00123"), Written("0451") }) },
        { "a workbook's text cells with one over 255 characters", FileOf(vd::Kind::kWorkbook, longAndCodes) },
        { "control: a workbook's short text cells", FileOf(vd::Kind::kWorkbook, { Written("00123"), Written("0451") }) },
        // A header that gained a column before the values.
        { "a header that gained a column", Changed(TextFile(codes, comma, QStringLiteral("Text")), [](vd::Source& s) { s.gainedColumn = true; }) },
        // German numbers with units, signs and group marks, in a file that
        // shows its decimal comma, under every filter and format.
        { "a German price list", Changed(TextFile(german, comma), [](vd::Source& s) { s.evidence = true; }) },
        { "a German price list that declares its comma",
            Changed(TextFile(german, comma), [](vd::Source& s) { s.declareDecimal = true; }) },
        { "blanks and apostrophes between thousands",
            Changed(TextFile({ Written("1250", "00", comma, u' '), Written("2675", "50", comma, nbsp), Written("3500", "", comma, narrow),
                          Written("1250", "5", u'.', u'\'') },
                     comma),
                [](vd::Source& s) { s.evidence = true; }) },
        // SSCCs beside a date, short codes and a wrong check digit, for the
        // GS1-128 barcode of every case.
        { "SSCCs and what is none",
            TextFile({ Written("376123450000000018"), Written("036123450000000019"), vd::Value::Date(QDate(2026, 12, 17), true),
                Written("0123456781234567"), Written("376123450000000017") }) },
        // Long codes and exponents in a text file.
        { "long codes and exponents",
            TextFile({ Written("376123450000000018"), Written("89490200001234567890"), WithExponent("4", 'E', '+', 1),
                WithExponent("1", 'e', 0, 5) }) },
        // A dBASE N(20,0) field holds 20 digits; the control holds the same
        // codes as characters.
        { "a dBASE N field of 20 digits", Changed(FileOf(vd::Kind::kDbase, { Written("89490200001234567890"), Written("376123450000000018"), Written("12") }),
                                               [](vd::Source& s) { s.dbaseType = 'N'; }) },
        { "control: a dBASE C field", FileOf(vd::Kind::kDbase, { Written("89490200001234567890"), Written("376123450000000018"), Written("12") }) },
        { "a dBASE memo field", Changed(FileOf(vd::Kind::kDbase, { vd::Value::Text(LongIngredients()), Written("00123") }), [](vd::Source& s) { s.dbaseType = 'M'; }) },
        { "a dBASE F field", Changed(FileOf(vd::Kind::kDbase, { Written("2", "5"), Written("1250", "75"), Written("1", "25", u'.', QChar(), '-') }),
                                 [](vd::Source& s) { s.dbaseType = 'F'; }) },
        // A workbook's number cells, and its text cells as the control.
        { "a workbook's number cells", FileOf(vd::Kind::kWorkbook, { Written("123456789012345000"), Written("12345"), Written("2", "5") }) },
        { "control: a workbook's text cells",
            Changed(FileOf(vd::Kind::kWorkbook, { Written("123456789012345000"), Written("12345"), Written("2", "5") }),
                [](vd::Source& s) { s.numberCells = false; }) },
        // An SQLite file's text, whole and real columns.
        { "an SQLite text column", Changed(FileOf(vd::Kind::kSqlite, german, comma), [](vd::Source& s) { s.numberCells = false; }) },
        { "an SQLite whole column", Changed(FileOf(vd::Kind::kSqlite, { Written("376123450000000018"), Written("12"), Written("7", "", u'.', QChar(), '-') }),
                                        [](vd::Source& s) { s.sqlType = QStringLiteral("INTEGER"); }) },
        // An SQLite column's type binds none of its values: it keeps a text
        // that is no number or date as that text, and a number without a
        // type.
        { "texts in an SQLite file's columns of numbers and dates",
            Changed(FileOf(vd::Kind::kSqlite, { vd::Value::Text(QStringLiteral("Y13506")), vd::Value::Date(QDate(2026, 12, 17), true),
                                                  Written("0", "75453", comma, QChar(), 0, QStringLiteral(" %")), Written("2", "5") }),
                [](vd::Source& s) { s.sqlType = QStringLiteral("REAL"); }) },
        { "texts in an SQLite file's column of decimals",
            Changed(FileOf(vd::Kind::kSqlite, { vd::Value::Date(QDate(2026, 1, 2), true), Written("0", "75453", comma, QChar(), 0, QStringLiteral(" %")),
                                                  Written("00123"), Written("12", "5") }),
                [](vd::Source& s) { s.sqlType = QStringLiteral("NUMERIC"); }) },
        { "texts and numbers in an SQLite file's column of dates",
            Changed(FileOf(vd::Kind::kSqlite, { vd::Value::Date(QDate(2026, 12, 17), true), vd::Value::Date(QDate(2026, 12, 17), false),
                                                  Written("2", "5"), Written("12") }),
                [](vd::Source& s) { s.sqlType = QStringLiteral("DATE"); }) },
        { "numbers in an SQLite file's column without a type",
            Changed(FileOf(vd::Kind::kSqlite, { Written("1051", "400774"), Written("12"), vd::Value::Text(QStringLiteral("abc")) }),
                [](vd::Source& s) { s.sqlType = QString(); }) },
        // Copies in the first field, written with an exponent, with
        // thousands, with decimals, as no number.
        { "copies in a German file's first field",
            Changed(TextFile({ WithExponent("4", 'E', '+', 1), Written("1000", "", comma, u'.'), Written("12"), Written("2", "5", comma),
                                 Written("0"), vd::Value::Text(QStringLiteral("abc")), vd::Value::Empty(), Written("3", "", comma, QChar(), 0, QStringLiteral(" boxes")) },
                        comma),
                [](vd::Source& s) {
                    s.copiesFirst = true;
                    s.evidence = true;
                }) },
        { "copies in a workbook's first field",
            Changed(FileOf(vd::Kind::kWorkbook, { Written("40"), Written("12"), WithExponent("4", 'E', '+', 1), Written("2", "5") }),
                [](vd::Source& s) { s.copiesFirst = true; }) },
        { "an SQLite real column", Changed(FileOf(vd::Kind::kSqlite, { Written("2", "5"), Written("1250", "75"), Written("12345") }),
                                       [](vd::Source& s) { s.sqlType = QStringLiteral("REAL"); }) },
    };
    // Every type a SCHEMA.INI gives a column, over codes, prices, a word and
    // a date: a value its type cannot hold refuses its record, any other
    // prints as written.
    static const char* const types[] = { "Text", "Char", "Long", "Integer", "Short", "Byte", "Double", "Float", "Single",
        "Currency", "Decimal", "Date", "DateTime", "Bit" };
    for (const char* type : types) {
        cases.push_back({ QStringLiteral("a SCHEMA.INI column of type ") + QLatin1String(type),
            Changed(TextFile({ Written("00123"), Written("12", "50", comma), Written("42"), Written("1", "", comma, QChar(), '-'),
                                 vd::Value::Text(QStringLiteral("abc")), vd::Value::Date(QDate(2026, 12, 17), true) },
                        comma, QLatin1String(type)),
                [](vd::Source& s) { s.evidence = true; }) });
    }

    // What still prints otherwise, record by record (by place) and door:
    // nothing now; a record that waits for a door to be mended is named here.
    static const std::vector<std::pair<const char*, std::map<int, int>>> waiting;
    for (const auto& [name, records] : waiting)
        for (DoorCase& c : cases)
            if (c.name == QLatin1String(name))
                c.waiting = records;
    return cases;
}

class ValueDoors : public RecordJobTest
{
public:
    void TearDown() override
    {
        m_form.reset();
        RecordJobTest::TearDown();
    }

    // The text set up on its form as the designer sets it up: the format
    // chosen (which sets the filter), its decimals and unit typed; without a
    // format the filter chosen and its allowed characters typed.
    void SetUpOnForm(CText& text, const vd::Setup& setup)
    {
        m_form = std::make_unique<CTextView>();
        OpenForm(m_form.get(), &text);
        m_form->Tab()->setCurrentIndex(1);
        ChooseEntry(m_form->findChild<QComboBox*>(QStringLiteral("1162")), setup.format);
        if (setup.format == 0) {
            ChooseEntry(m_form->findChild<QComboBox*>(QStringLiteral("1076")), setup.filter);
            if (setup.filter == 4)
                TypeOver(m_form->findChild<QLineEdit*>(QStringLiteral("1271")), setup.allowed);
        } else {
            auto* decimals = m_form->findChild<QSpinBox*>(QStringLiteral("1646"));
            TypeOver(decimals, QString::number(setup.decimals));
            QTest::keyClick(decimals, Qt::Key_Return);
            TypeOverOrClear(m_form->findChild<QLineEdit*>(QStringLiteral("1054")), setup.unit);
        }
        m_form.reset();
        EXPECT_EQ(text.m_numberFormat, setup.format);
        EXPECT_EQ(text.m_charFilter, setup.format != 0 ? 5 : setup.filter) << "a number format sets the filter to numbers";
        EXPECT_EQ(text.m_decimals, setup.format != 0 ? setup.decimals : text.m_decimals);
        EXPECT_EQ(text.m_unitSymbol, setup.unit);
        EXPECT_EQ(text.m_allowedChars, setup.allowed);
    }

    // Every case printed under every set-up; what broke the rule, one line
    // each. Without all, records through the doors they still wait at are
    // left out.
    QStringList Broken(bool all)
    {
        const QChar session = QLocale::system().decimalPoint().at(0);
        QStringList broken;
        int n = 0;
        for (const DoorCase& c : DoorCases()) {
            const QString folder = m_dir.filePath(QStringLiteral("case%1").arg(n++));
            QDir().mkpath(folder);
            std::vector<vd::Held> held;
            QString why;
            const QString path = vd::WriteSource(c.source, folder, &why, &held);
            if (path.isEmpty()) {
                broken << QStringLiteral("%1: not written: %2").arg(c.name, why);
                continue;
            }
            const QString linked = vd::LinkSource(c.source, path);
            if (!linked.isEmpty()) {
                broken << QStringLiteral("%1: %2").arg(c.name, linked);
                continue;
            }
            std::vector<vd::Setup> setups = vd::DesignerSetups();
            if (c.source.copiesFirst)
                setups.push_back(vd::CopiesSetup());
            setups.push_back(vd::Gs1Setup());
            for (const vd::Setup& setup : setups) {
                const std::vector<vd::Outcome> outcomes = vd::PrintAllRecords(c.source, setup, m_doc, folder, nullptr,
                    [&](CText& text) { SetUpOnForm(text, setup); });
                for (int r = 0; r < int(outcomes.size()); ++r) {
                    const auto waits = c.waiting.find(r);
                    if (!all && waits != c.waiting.end() && (waits->second & DoorOf(setup)) != 0)
                        continue;
                    const QString wrong = vd::Check(c.source, held, r, setup, session, outcomes[size_t(r)]);
                    if (!wrong.isEmpty())
                        broken << c.name + QStringLiteral(": ") + wrong;
                }
            }
        }
        return broken;
    }

    std::unique_ptr<CTextView> m_form;
};
} // namespace

TEST_F(ValueDoors, DISABLED_InTheSession)
{
    const QStringList broken = Broken(false);
    EXPECT_TRUE(broken.isEmpty()) << broken.size() << " records printed otherwise:\n"
                                  << broken.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ValueDoors, DISABLED_AllInTheSession)
{
    const QStringList broken = Broken(true);
    EXPECT_TRUE(broken.isEmpty()) << broken.size() << " records printed otherwise:\n"
                                  << broken.join(QLatin1Char('\n')).toStdString();
}

// The cases in sessions whose locales come from LANG: the tests above run in
// a child of their own.
TEST(ValueDoorsTest, InACSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("C.UTF-8"), QStringLiteral("ValueDoors.DISABLED_InTheSession")));
}

TEST(ValueDoorsTest, InAGermanSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("de_DE.UTF-8"), QStringLiteral("ValueDoors.DISABLED_InTheSession")));
}

// The records that still print otherwise as well.
TEST(ValueDoorsTest, DISABLED_AllInACSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("C.UTF-8"), QStringLiteral("ValueDoors.DISABLED_AllInTheSession")));
}

TEST(ValueDoorsTest, DISABLED_AllInAGermanSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("de_DE.UTF-8"), QStringLiteral("ValueDoors.DISABLED_AllInTheSession")));
}
