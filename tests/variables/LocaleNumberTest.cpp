#include <QLocale>

#include <gtest/gtest.h>

#include "variables/LocaleNumber.h"
#include "variables/ScriptLocale.h"

namespace
{
class LocaleNumberTest : public ::testing::Test
{
protected:
    void TearDown() override { CScriptLocale::Reset(); }

    const QLocale m_german { QLocale::German, QLocale::Germany };
    const QLocale m_english { QLocale::English, QLocale::UnitedStates };
};

QString Readings(const CLocaleNumber::Leading& number)
{
    return number.readings.join(QLatin1Char('|'));
}
}

// What the operator types into a field that is to hold a number and nothing
// else: the locale's form, the other form where it reads one way, and no
// number at all where it reads two ways (with both readings to show).
TEST_F(LocaleNumberTest, ATypedNumberReadsOneWayOrShowsBothReadings)
{
    const struct {
        QLocale locale;
        const char* typed;
        CLocaleNumber::Reading reading;
        double value;
        const char* readings;
    } cases[] = {
        { QLocale::c(), "5.5", CLocaleNumber::kNumber, 5.5, "" },
        { QLocale::c(), " -5.5 ", CLocaleNumber::kNumber, -5.5, "" },
        { QLocale::c(), "5,5", CLocaleNumber::kNumber, 5.5, "" },
        { QLocale::c(), "5.", CLocaleNumber::kNumber, 5, "" }, // the decimals still to come
        { QLocale::c(), "1e3", CLocaleNumber::kNumber, 1000, "" },
        { QLocale::c(), "1,250.5", CLocaleNumber::kNumber, 1250.5, "" },
        { QLocale::c(), "1,250", CLocaleNumber::kUnclear, 0, "1250|1.25" },
        { QLocale::c(), "-1,250", CLocaleNumber::kUnclear, 0, "-1250|-1.25" },
        { QLocale::c(), "1,2,3", CLocaleNumber::kUnclear, 0, "" },
        { QLocale::c(), "5x", CLocaleNumber::kNoNumber, 0, "" },
        { QLocale::c(), "", CLocaleNumber::kNoNumber, 0, "" },
        { m_german, "5,5", CLocaleNumber::kNumber, 5.5, "" },
        { m_german, "5,", CLocaleNumber::kNumber, 5, "" },
        { m_german, "5.5", CLocaleNumber::kNumber, 5.5, "" },
        { m_german, "0.450", CLocaleNumber::kNumber, 0.45, "" },
        { m_german, "1.250,5", CLocaleNumber::kNumber, 1250.5, "" },
        { m_german, "1,250", CLocaleNumber::kNumber, 1.25, "" },
        { m_german, "1.250", CLocaleNumber::kUnclear, 0, "1250|1,25" },
        { m_german, "1.190", CLocaleNumber::kUnclear, 0, "1190|1,19" },
        { m_german, "12,5 kg", CLocaleNumber::kNoNumber, 0, "" },
        { m_english, "1,250", CLocaleNumber::kUnclear, 0, "1250|1.25" },
        { m_english, "12.90", CLocaleNumber::kNumber, 12.9, "" },
        // Blanks and apostrophes set thousands apart, in every locale; a
        // number not grouped in threes is none, not its first group.
        { QLocale::c(), "1 250,00", CLocaleNumber::kNumber, 1250, "" },
        { m_german, "1 250,00", CLocaleNumber::kNumber, 1250, "" },
        { m_german, "1'250.00", CLocaleNumber::kNumber, 1250, "" },
        { QLocale::c(), "12 500", CLocaleNumber::kNumber, 12500, "" },
        { m_german, "2 675,50", CLocaleNumber::kNumber, 2675.5, "" },
        { QLocale::c(), "12 50", CLocaleNumber::kUnclear, 0, "" },
        { m_german, "1 250.000", CLocaleNumber::kNumber, 1250, "" },
    };
    for (const auto& c : cases) {
        CScriptLocale::Set(c.locale);
        const CLocaleNumber::Leading number = CLocaleNumber::Read(QLatin1String(c.typed));
        const std::string trace = c.locale.name().toStdString() + " \"" + c.typed + "\"";
        EXPECT_EQ(number.reading, c.reading) << trace;
        EXPECT_DOUBLE_EQ(number.value, c.value) << trace;
        EXPECT_EQ(Readings(number), QLatin1String(c.readings)) << trace;
    }
}

// A number the program stored is written in one form and read the same in
// every locale; one written by an older version under either separator keeps
// the one reading it had, and a lone separator, which the older versions read
// as two numbers, is the decimal one.
TEST_F(LocaleNumberTest, AStoredNumberKeepsItsMeaningInEveryLocale)
{
    const struct {
        const char* stored;
        double value;
    } cases[] = {
        { "1.0", 1.0 },
        { "12.90", 12.9 },
        { "1.190", 1.19 },
        { "2.125", 2.125 },
        { "1,190", 1.19 },
        { "0,450", 0.45 },
        { "1,250.5", 1250.5 },
        { "1.250,5", 1250.5 },
        { "1.250.000", 1250000 },
        { "-0.5", -0.5 },
        { "12", 12 },
        { "abc", 0 },
    };
    for (const QLocale& locale : { QLocale::c(), m_german, m_english }) {
        CScriptLocale::Set(locale);
        for (const auto& c : cases) {
            const CLocaleNumber::Leading number = CLocaleNumber::ReadStored(QLatin1String(c.stored));
            EXPECT_DOUBLE_EQ(number.value, c.value) << locale.name().toStdString() << " " << c.stored;
        }
        // Separators that fit no number still fit none.
        EXPECT_EQ(CLocaleNumber::ReadStored(QStringLiteral("1.2.3")).reading, CLocaleNumber::kUnclear);
    }
}

// Typed in the locale's form, stored in the fixed form, shown again in the
// form of the locale that opens the label: the same number each time.
TEST_F(LocaleNumberTest, NumbersGoBetweenTheLocalesFormAndTheStoredForm)
{
    const struct {
        QLocale locale;
        const char* typed;
        const char* stored;
        const char* shownInC;
        const char* shownInGerman;
    } cases[] = {
        { m_german, "0,450", "0.450", "0.450", "0,450" },
        { m_german, "1,250", "1.250", "1.250", "1,250" },
        { m_german, "1.250,5", "1250.5", "1250.5", "1250,5" },
        { m_german, "-12,90", "-12.90", "-12.90", "-12,90" },
        { m_german, "12", "12", "12", "12" },
        { QLocale::c(), "1.190", "1.190", "1.190", "1,190" },
        { QLocale::c(), "0,5", "0.5", "0.5", "0,5" },
        { m_english, "1,250.5", "1250.5", "1250.5", "1250,5" },
        // What reads two ways, or is no number, stays as typed.
        { m_german, "1.250", "1.250", "1.250", "1,250" },
        { QLocale::c(), "1,250", "1,250", "1.250", "1,250" },
        { m_german, "12,90 EUR", "12,90 EUR", "12,90 EUR", "12,90 EUR" },
    };
    for (const auto& c : cases) {
        const std::string trace = c.locale.name().toStdString() + " \"" + c.typed + "\"";
        CScriptLocale::Set(c.locale);
        const QString stored = CLocaleNumber::ToStoredForm(QLatin1String(c.typed));
        EXPECT_EQ(stored, QLatin1String(c.stored)) << trace;
        CScriptLocale::Set(QLocale::c());
        EXPECT_EQ(CLocaleNumber::StoredToLocaleForm(stored), QLatin1String(c.shownInC)) << trace;
        CScriptLocale::Set(m_german);
        EXPECT_EQ(CLocaleNumber::StoredToLocaleForm(stored), QLatin1String(c.shownInGerman)) << trace;
    }
}

TEST_F(LocaleNumberTest, ShownWithTheLocalesSeparatorAndNoThousandsSeparator)
{
    const struct {
        QLocale locale;
        double value;
        int decimals;
        const char* fixed;
        const char* shortest;
    } cases[] = {
        { QLocale::c(), 1500, 1, "1500.0", "1500" },
        { QLocale::c(), 0.125, 2, "0.12", "0.125" }, // as "%.2f" rounds the binary value
        { m_german, 1500, 1, "1500,0", "1500" },
        { m_german, -12.34, 2, "-12,34", "-12,34" },
        { m_german, 0.1, 1, "0,1", "0,1" },
        { m_english, 1234.5, 2, "1234.50", "1234.5" },
    };
    for (const auto& c : cases) {
        CScriptLocale::Set(c.locale);
        EXPECT_EQ(CLocaleNumber::FormatFixed(c.value, c.decimals), QLatin1String(c.fixed)) << c.value;
        EXPECT_EQ(CLocaleNumber::FormatShortest(c.value), QLatin1String(c.shortest)) << c.value;
    }
}

// A number that a source brought is read by the way that source writes its
// decimals, whatever the locale: a file written with decimal commas in an
// English session, one with decimal points in a German one. Where a source
// takes neither separator, a number that reads two ways is refused with
// both readings, the locale's own first.
TEST_F(LocaleNumberTest, ASourcesNumberReadsByItsOwnSeparator)
{
    using NumberForms::NumberSource;
    const struct {
        QLocale locale;
        const char* text;
        NumberSource source;
        CLocaleNumber::Reading reading;
        double value;
        const char* readings;
    } cases[] = {
        { m_english, "1.000", NumberSource::Written(QLatin1Char(',')), CLocaleNumber::kNumber, 1000, "" },
        { m_english, "4,20", NumberSource::Written(QLatin1Char(',')), CLocaleNumber::kNumber, 4.2, "" },
        { QLocale::c(), "1.250,5 EUR", NumberSource::Written(QLatin1Char(',')), CLocaleNumber::kNumber, 1250.5, "" },
        { m_german, "1,000", NumberSource::Written(QLatin1Char('.')), CLocaleNumber::kNumber, 1000, "" },
        { m_german, "1.250", NumberSource::Written(QLatin1Char('.')), CLocaleNumber::kNumber, 1.25, "" },
        { m_german, "1,5", NumberSource::Written(QLatin1Char('.')), CLocaleNumber::kUnclear, 0, "" },
        { m_german, "1.250", NumberSource::Undecided(), CLocaleNumber::kUnclear, 0, "1250|1,25" },
        { QLocale::c(), "1.250", NumberSource::Undecided(), CLocaleNumber::kUnclear, 0, "1.25|1250" },
        { QLocale::c(), "4,20", NumberSource::Undecided(), CLocaleNumber::kNumber, 4.2, "" },
        { QLocale::c(), "1.250", NumberSource::Session(), CLocaleNumber::kNumber, 1.25, "" },
        // A size field's unit after a blank is no group: "12 pt" is 12.
        { m_german, "12 pt", NumberSource::Session(), CLocaleNumber::kNumber, 12, "" },
        { QLocale::c(), "10 (0.25 mm)", NumberSource::Session(), CLocaleNumber::kNumber, 10, "" },
    };
    for (const auto& c : cases) {
        CScriptLocale::Set(c.locale);
        const CLocaleNumber::Leading number = CLocaleNumber::ReadLeading(QLatin1String(c.text), c.source);
        const std::string trace = c.locale.name().toStdString() + " \"" + c.text + "\"";
        EXPECT_EQ(number.reading, c.reading) << trace;
        EXPECT_DOUBLE_EQ(number.value, c.value) << trace;
        EXPECT_EQ(Readings(number), QLatin1String(c.readings)) << trace;
    }
}
