// GS1 element strings held to GS1's table of application identifiers: the
// strings GS1 allows are encoded and read back by decoders of other makes;
// the ones it does not are refused with the AI and why.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "barcode/Ean128.h"
#include "barcode/GS1DMatrix.h"
#include "barcode/GS1DataBar.h"
#include "barcode/Gs1AiTable.h"
#include "barcode/Gs1Check.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"

namespace {

using Gs1ElementStringTest = BarcodeTest;

using Fields = std::vector<std::pair<const char*, const char*>>;

// The string as a scanner sends it: FNC1 (GS) after each field whose length
// GS1 does not predefine, but the last. As a barcode's data, FNC1 is "%1"
// and a "%" of a field "%%".
QString Sent(const Fields& fields, bool asData = false)
{
    const QString fnc1 = asData ? QStringLiteral("%1") : QStringLiteral("\x1d");
    QString sent;
    for (size_t i = 0; i < fields.size(); ++i) {
        QString field = QLatin1String(fields[i].second);
        if (asData)
            field.replace(QLatin1Char('%'), QStringLiteral("%%"));
        sent += QLatin1String(fields[i].first) + field;
        const tagGS1AI* row = FindGs1Ai(QString::fromLatin1(fields[i].first));
        if (i + 1 < fields.size() && !(row && row->predefinedLength))
            sent += fnc1;
    }
    return sent;
}

QString InParentheses(const Fields& fields)
{
    QString text;
    for (const auto& [ai, field] : fields)
        text += QStringLiteral("(%1)%2").arg(QLatin1String(ai), QLatin1String(field));
    return text;
}

// Strings GS1 allows. 6291041500213 is the GTIN-13 of GS1's own example of
// the check digit, 8904000210037 that of GS1 India's; the other keys carry
// check digits figured the same way.
const struct {
    const char* what;
    Fields fields;
} kValid[] = {
    { "a GTIN-13 as GTIN-14", { { "01", "06291041500213" } } },
    { "GTIN, expiry, batch and serial",
        { { "01", "08904000210037" }, { "17", "261231" }, { "10", "LOT-7/A" }, { "21", "SN42" } } },
    { "an SSCC and a ship-to location", { { "00", "376123450000000016" }, { "410", "6291041500213" } } },
    { "a whole month with DD 00, a weight", { { "01", "06291041500213" }, { "15", "260200" }, { "3103", "001250" } } },
    { "a leap day", { { "02", "06291041500213" }, { "11", "240229" }, { "37", "24" } } },
    { "check digits inside longer fields", { { "253", "6291041500213ABC-1" }, { "8006", "062910415002130102" } } },
    { "a returnable asset with its serial", { { "8003", "06291041500213A1" } } },
    { "shipment and service relation numbers", { { "402", "08904000210000015" }, { "8018", "089040002100000013" } } },
    { "dates with times, a postal code of a country",
        { { "7003", "2612171030" }, { "8008", "26121710" }, { "421", "27612345" } } },
    { "the marks of set 82", { { "01", "06291041500213" }, { "240", "a!\"%&'()*+,-./:;<=>?_z" } } },
};

} // namespace

// Every valid string is taken as it stands and reads back, whole, from each
// GS1 symbol in a decoder of another make.
TEST_F(Gs1ElementStringTest, WhatGs1AllowsPrintsAndReadsBack)
{
    for (const auto& c : kValid) {
        SCOPED_TRACE(c.what);
        const QString sent = Sent(c.fields);
        const QString data = Sent(c.fields, true);
        EXPECT_FALSE(CheckGs1ElementString(sent, false));
        // In parentheses a "(" of a field would open an AI.
        if (!sent.contains(QLatin1Char('('))) {
            EXPECT_FALSE(CheckGs1ElementString(InParentheses(c.fields), true));
        }

        CEan128 linear;
        linear.SetName("Code");
        linear.m_data = linear.m_designValue = data;
        linear.Rebuild();
        MessageRecorder messages;
        ASSERT_TRUE(linear.PrepareLabel()) << messages.Messages()[0].text.toStdString();
        bool gs1 = false;
        EXPECT_EQ(DecodeWithZbar(linear.GetSymbolImage(), nullptr, &gs1), sent);
        EXPECT_TRUE(gs1);

        CGS1DMatrix matrix;
        matrix.SetName("Code");
        matrix.m_data = matrix.m_designValue = data;
        matrix.Rebuild();
        ASSERT_TRUE(matrix.PrepareLabel());
        QString identifier;
        EXPECT_EQ(ReadWithZxing(matrix.GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix, &identifier), sent);
        EXPECT_EQ(identifier, "]d2");

        // This reader splits the AIs itself and gives them in parentheses;
        // it finds no DataBar Expanded of a GTIN alone, which the other reads.
        CGS1DataBar bar;
        bar.SetName("Code");
        bar.m_params[0] = CGS1DataBar::kExpanded;
        bar.m_data = bar.m_designValue = data;
        bar.Rebuild();
        ASSERT_TRUE(bar.PrepareLabel());
        const QString split = ReadWithZxing(bar.GetSymbolImage(), ZXing::BarcodeFormat::DataBarExpanded);
        if (c.fields.size() == 1 && QByteArray(c.fields[0].first) == "01") {
            EXPECT_EQ(DecodeWithZbar(bar.GetSymbolImage()), sent);
        } else {
            EXPECT_EQ(split, InParentheses(c.fields));
        }
        EXPECT_TRUE(messages.Empty());
    }
}

// What GS1 does not allow, with the AI it names and why.
TEST_F(Gs1ElementStringTest, WhatGs1ForbidsIsRefusedWithTheAIAndWhy)
{
    using K = Gs1Fault::Kind;
    const struct {
        const char* what;
        const char* string; // FNC1 written GS
        bool parentheses;
        K kind;
        const char* ai;
        char expected; // the check digit GS1 figures
    } cases[] = {
        { "(17) 261332: there is no 13th month", "010629104150021317261332", false, K::kDate, "17", 0 },
        { "(17) 260231: there is no 31 February", "010629104150021317260231", false, K::kDate, "17", 0 },
        { "(11) 250229: 2025 is no leap year", "11250229", false, K::kDate, "11", 0 },
        { "(7006) takes no DD 00", "7006260200", false, K::kDate, "7006", 0 },
        { "(8008) the hour of no day", "800826131710", false, K::kDate, "8008", 0 },
        { "an SSCC whose check digit is wrong", "00376123450000000017", false, K::kCheckDigit, "00", '6' },
        { "a GTIN whose check digit is wrong", "0106291041500214", false, K::kCheckDigit, "01", '3' },
        { "(02)", "0206291041500210", false, K::kCheckDigit, "02", '3' },
        { "(03)", "0306291041500219", false, K::kCheckDigit, "03", '3' },
        { "(410)", "4106291041500210", false, K::kCheckDigit, "410", '3' },
        { "(414)", "4146291041500219", false, K::kCheckDigit, "414", '3' },
        { "(417)", "4176291041500211", false, K::kCheckDigit, "417", '3' },
        { "(402)", "40208904000210000010", false, K::kCheckDigit, "402", '5' },
        { "(8017)", "8017089040002100000012", false, K::kCheckDigit, "8017", '3' },
        { "(8018)", "8018089040002100000012", false, K::kCheckDigit, "8018", '3' },
        { "(253) with its serial", "2536291041500210ABC", false, K::kCheckDigit, "253", '3' },
        { "(255) with its serial", "2556291041500210123", false, K::kCheckDigit, "255", '3' },
        { "(8003) with its serial", "800306291041500210A1", false, K::kCheckDigit, "8003", '3' },
        { "(8006) with its pieces", "8006062910415002100102", false, K::kCheckDigit, "8006", '3' },
        { "(8026) with its pieces", "8026062910415002100102", false, K::kCheckDigit, "8026", '3' },
        { "(01) fed 20 digits: the rest reads as an AI 56", "0112345678901231567890", false, K::kNoAi, "56", 0 },
        { "(3106): weights take no more than 5 decimals", "3106001250", false, K::kNoAi, "3106", 0 },
        { "(8100): withdrawn by GS1", "8100123456", false, K::kNoAi, "8100", 0 },
        { "data that begin with no AI", "ABC", false, K::kNoAi, "AB", 0 },
        { "an AI in parentheses that GS1 does not define", "(01)06291041500213(56)7890", true, K::kNoAi, "56", 0 },
        { "(10) of 21 characters", "10ABCDEFGHIJKLMNOPQRSTU", false, K::kForm, "10", 0 },
        { "(10) with a blank, outside set 82", "10ABC 123", false, K::kForm, "10", 0 },
        { "(21) with a \"#\", outside set 82", "0106291041500213" "21AB#1", false, K::kForm, "21", 0 },
        { "(8010) with small letters, outside set 39", "8010ab-1", false, K::kForm, "8010", 0 },
        { "(11) cut short where the string ends", "2012110101", false, K::kForm, "11", 0 },
        { "(3103) with a letter", "310312A456", false, K::kForm, "3103", 0 },
        { "(422) of four digits: FNC1 ends it, not its length", "4220400", false, K::kForm, "422", 0 },
        { "(00) without its field", "00", false, K::kForm, "00", 0 },
        { "(01) cut short in parentheses", "(01)0629104150021(10)A", true, K::kForm, "01", 0 },
        { "a field after FNC1 alone", "10ABC\x1d\x1d" "17", false, K::kForm, "17", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Gs1Fault fault = CheckGs1ElementString(QString::fromLatin1(c.string), c.parentheses);
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(fault.ai, QLatin1String(c.ai));
        if (c.kind == K::kCheckDigit) {
            EXPECT_EQ(fault.expected, QChar::fromLatin1(c.expected));
        }
        // The words name the AI and the field.
        const QString words = Gs1FaultText(fault);
        EXPECT_TRUE(words.contains(QStringLiteral("(%1)").arg(QLatin1String(c.ai)))) << words.toStdString();
        EXPECT_TRUE(words.contains(QLatin1Char('"') + fault.field.section(QLatin1Char('\x1d'), 0, 0).left(60)))
            << words.toStdString();
    }
}

// The table is GS1's: its AIs once each and in order (the look-up halves
// it), and all the AIs that begin with the same two digits of one length,
// which is how a reader knows where an AI ends.
TEST_F(Gs1ElementStringTest, TheTableHoldsEachAIOnceInOrder)
{
    ASSERT_GT(kGs1AiCount, 500);
    for (int i = 0; i < kGs1AiCount; ++i) {
        const tagGS1AI& row = g_Gs1AiTable[i];
        SCOPED_TRACE(row.ai);
        if (i > 0) {
            EXPECT_LT(std::strcmp(g_Gs1AiTable[i - 1].ai, row.ai), 0);
        }
        EXPECT_EQ(FindGs1Ai(QString::fromLatin1(row.ai)), &row);
        EXPECT_EQ(Gs1AiDigits(QString::fromLatin1(row.ai).left(2)), int(std::strlen(row.ai)));
        EXPECT_FALSE(Gs1FormText(row).isEmpty());
    }
    EXPECT_EQ(Gs1FormText(*FindGs1Ai(u"00")), "18 digits, the last the check digit");
    EXPECT_EQ(Gs1FormText(*FindGs1Ai(u"17")), "6 digits, a date YYMMDD (DD 00 for a whole month)");
    EXPECT_EQ(Gs1FieldLength(*FindGs1Ai(u"8003")), 30);
    for (const char* none : { "04", "14", "19", "23", "3106", "3376", "8100", "9" })
        EXPECT_EQ(FindGs1Ai(QString::fromLatin1(none)), nullptr) << none;
}
