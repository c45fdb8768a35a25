// The text element's values, number formats, lines and label-file record.
#include "tests/model/TextFixture.h"

#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/StringTable.h"

namespace
{

class TextTest : public TextFixture
{
};

struct NumberCase {
    int format;
    int decimals;
    bool minor;
    const char* value;
    const char* shown; // or, for a long one, before, that many zeros, after
    const char* before = "";
    int zeros = 0;
    const char* after = "";
};

// The record as the label file lays it out, written field by field for the
// given version, independently of the element's own code.
QByteArray RecordFor(CText& t, unsigned version)
{
    CArchive base;
    t.CElement::Serialize(base);
    // Files before 400 end the element part before its element-store flag.
    CArchive ar;
    ar.WriteRaw(version >= 400 ? base.Buffer() : base.Buffer().chopped(4));
    ar.WriteInt32(t.m_origin.x());
    ar.WriteInt32(t.m_origin.y());
    ar.WriteString(t.m_text);
    for (const CRect& r : { t.m_textRect, t.m_box }) {
        ar.WriteInt32(r.left);
        ar.WriteInt32(r.top);
        ar.WriteInt32(r.right);
        ar.WriteInt32(r.bottom);
    }
    ar.WriteInt32(t.m_horzJustify);
    ar.WriteInt32(t.m_vertJustify);
    ar.WriteInt32(t.m_fixedBox);
    if (version >= 410)
        ar.WriteInt32(t.m_fixedSize);
    ar.WriteInt32(t.m_minHeight);
    ar.WriteInt32(t.m_maxHeight);
    ar.WriteInt32(t.m_preserveLineBreaks);
    ar.WriteInt32(t.m_maxLines);
    ar.WriteInt32(t.m_lineSpacingMode);
    ar.WriteInt32(t.m_lineSpacing);
    if (version >= 110) {
        ar.WriteInt32(t.m_numberFormat);
        ar.WriteInt32(t.m_decimals);
        ar.WriteString(t.m_unitSymbol);
        ar.WriteString(t.m_minorUnitSymbol);
        ar.WriteInt32(t.m_useMinorUnit);
    }
    t.m_font.Serialize(ar);
    ar.WriteInt32(int(t.m_lines.size()));
    for (const auto& line : t.m_lines)
        line->Serialize(ar);
    ar.WriteString(t.m_designText);
    return ar.Buffer();
}

} // namespace

TEST_F(TextTest, NewTextTakesThePreferences)
{
    g_HorzJustify = 2;
    g_PreserveLineBreaks = 0;
    CText t;
    EXPECT_EQ(t.m_designText, LoadResString(63322));
    EXPECT_EQ(t.m_text, t.m_designText);
    EXPECT_EQ(t.m_font.m_logFont.lfFaceName, QStringLiteral("Liberation Sans"));
    EXPECT_EQ(t.m_horzJustify, 2);
    EXPECT_FALSE(t.m_preserveLineBreaks);
    EXPECT_EQ(t.m_lines.size(), 1u);
    EXPECT_EQ(t.m_maxLines, -1);
    EXPECT_EQ(t.m_decimals, 2);
    EXPECT_LE(t.m_minHeight, t.m_maxHeight);
    EXPECT_GT(t.m_minHeight, 0);

    // A printer font chosen last is what the next text takes.
    g_LastTextFont.kind = 0;
    g_LastTextFont.name = QStringLiteral("0 : CG Triumvirate");
    g_LastTextFont.size = 200;
    CText next;
    ASSERT_TRUE(next.m_font.IsPrinterFont());
    EXPECT_EQ(next.m_font.m_size, 200);

    // A new label forgets it.
    CSignData doc;
    doc.DeleteContents();
    EXPECT_EQ(g_LastTextFont.kind, -1);
}

TEST_F(TextTest, NumberFormats)
{
    const NumberCase cases[] = {
        { 1, 2, true, "0.994", "99c" }, // 0.9989 x 100, truncated
        { 1, 2, true, "0.996", "$1.00" }, // 1.0009 is not below one
        { 1, 2, true, "1.5", "$1.50" },
        { 1, 2, false, "0.57", "$0.57" },
        { 2, 2, true, "0.57", "57c" },
        { 2, 2, true, "12.345 kg", "12.35$" }, // the leading number only
        { 3, 2, true, "0.57", "0.57$" }, // no minor unit in format 3
        { 1, 0, true, "2.5", "$3" },
        { 2, 0, false, "2.49", "2$" },
        { 3, 0, false, "7", "7$" },
        { 4, 3, false, "abc", "Err!" }, // no number is no amount: the error shows
        { 4, 3, false, "", "0.000" }, // nor is no value (an empty design text)
        { 1, 1, false, "-1.26", "$-1.3" },
        { 3, 2, false, "1.996", "2.00$" }, // rounding carries into the units
        { 1, 2, false, "1e2", "$100.00" },
        // Numbers no int holds are shown with all their digits, in the
        // minor unit too; one below nothing keeps its unit.
        { 1, 0, false, "1e300", nullptr, "$1", 300 },
        { 2, 0, false, "-1e300", nullptr, "-1", 300, "$" },
        { 1, 2, true, "-1e300", nullptr, "$-1", 300, ".00" },
        { 2, 99, true, "0.5", nullptr, "5", 98, "c" },
        { 1, 2, true, "-0.5", "$-0.50" },
        { 1, 2, true, "89490200001234567890", "$89490200001234567890.00" },
    };
    for (const NumberCase& c : cases) {
        CText t;
        t.m_numberFormat = c.format;
        t.m_decimals = c.decimals;
        t.m_useMinorUnit = c.minor;
        t.m_unitSymbol = QStringLiteral("$");
        t.m_minorUnitSymbol = QStringLiteral("c");
        t.ApplyValue(QString::fromLatin1(c.value));
        const QString shown = c.shown ? QString::fromLatin1(c.shown)
                                      : QLatin1String(c.before) + QString(c.zeros, QLatin1Char('0')) + QLatin1String(c.after);
        EXPECT_EQ(t.m_text, shown) << c.format << " " << c.decimals << " " << c.value;
        EXPECT_EQ(t.GetValue(), QString::fromLatin1(c.value));
    }
}

// A number format rounds as a shop does: an exact half goes away from zero,
// and so does a value that stands for a half but is stored a hair below it.
TEST_F(TextTest, NumberFormatsRoundHalvesAwayFromZero)
{
    const QString price = QString::number(12.90 * 1.250, 'g', 17);
    const struct {
        QString value;
        int decimals;
        const char* shown;
    } cases[] = {
        { price, 2, "16.13" },
        { QStringLiteral("16.125"), 2, "16.13" },
        { QStringLiteral("-16.125"), 2, "-16.13" },
        { QStringLiteral("2.5"), 0, "3" },
        { QStringLiteral("-2.5"), 0, "-3" },
        { QStringLiteral("2.4999"), 0, "2" },
        { QStringLiteral("1.005"), 2, "1.01" },
        { QStringLiteral("0.125"), 2, "0.13" },
        { QStringLiteral("0.005"), 2, "0.01" },
        { QStringLiteral("0.0049"), 2, "0.00" },
        { QStringLiteral("9.995"), 2, "10.00" },
        { QStringLiteral("0.1"), 20, "0.10000000000000000000" },
        { QStringLiteral("1234567890.125"), 2, "1234567890.13" },
        { QStringLiteral("99999999999.995"), 2, "100000000000.00" },
        { QStringLiteral("1e15"), 2, "1000000000000000.00" },
        { QStringLiteral("1e22"), 1, "10000000000000000000000.0" },
    };
    for (const auto& c : cases) {
        CText t;
        t.m_numberFormat = 4;
        t.m_decimals = c.decimals;
        t.ApplyValue(c.value);
        EXPECT_EQ(t.m_text, QString::fromLatin1(c.shown)) << c.value.toStdString() << " " << c.decimals;
    }
    // The price as the currency format shows it.
    CText t;
    t.m_numberFormat = 1;
    t.m_unitSymbol = QStringLiteral("EUR ");
    t.ApplyValue(price);
    EXPECT_EQ(t.m_text, QStringLiteral("EUR 16.13"));
}

TEST_F(TextTest, ValuesOfANumberFormat)
{
    CText t;
    t.m_numberFormat = 1;
    t.m_unitSymbol = QStringLiteral("EUR ");
    t.m_prefix = QStringLiteral("<");
    t.SetDataSource(kSourceKeyboard, QString());
    // The prefix of the data rules does not hide the number.
    t.ApplyValue(QStringLiteral("12.5"));
    EXPECT_EQ(t.m_text, QStringLiteral("EUR 12.50"));
    EXPECT_EQ(t.GetValue(), QStringLiteral("<12.5"));
    EXPECT_EQ(t.GetBareValue(), QStringLiteral("12.5"));
    // The format writes the number alone: prefix and suffix stay out, as the
    // manual says, with the plain number format as with a unit.
    t.m_numberFormat = 4;
    t.m_suffix = QStringLiteral(" pcs");
    t.ApplyValue(QStringLiteral("7"));
    EXPECT_EQ(t.m_text, QStringLiteral("7.00"));
    t.m_suffix.clear();

    t.m_numberFormat = 0;
    t.ApplyValue(QStringLiteral("a\r\nb"));
    EXPECT_EQ(t.GetValue(), QStringLiteral("<a\nb"));
    // A copy does not carry the raw value over.
    t.m_numberFormat = 1;
    t.ApplyValue(QStringLiteral("3"));
    std::unique_ptr<CElement> copy(t.Clone());
    EXPECT_EQ(copy->GetValue(), QString());
}

// A number format reads and writes the locale's decimal separator, reads a
// number written under the other one where it reads only one way, and shows
// the error where it reads as two, as it does a calculation's error.
TEST_F(TextTest, NumberFormatsUnderEitherDecimalSeparator)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        QLocale locale;
        const char* value;
        const char* shown;
        const char* bare;
    } cases[] = {
        { QLocale::c(), "16.13", "EUR 16.13", "16.13" },
        { QLocale::c(), "80.625", "EUR 80.63", "80.625" },
        { german, "16,13", "EUR 16,13", "16,13" },
        { german, "80,625", "EUR 80,63", "80,625" },
        // Written under the other separator.
        { german, "12.90", "EUR 12,90", "12.90" },
        { german, "0.450", "EUR 0,45", "0.450" },
        { QLocale::c(), "16,13", "EUR 16.13", "16,13" },
        // Thousands: the group separators go, the decimal separator stays.
        { german, "1.250,5 kg", "EUR 1250,50", "1250,5" },
        { german, "1,250.5", "EUR 1250,50", "1250.5" },
        { QLocale::c(), "1,250.5", "EUR 1250.50", "1250.5" },
        { german, "1.250.000", "EUR 1250000,00", "1250000" },
        // Two readings, no reading, and a calculation's error.
        { german, "1.250", "Err!", "1.250" },
        { QLocale::c(), "1,250", "Err!", "1,250" },
        { QLocale::c(), "12.05.2024", "Err!", "12.05.2024" },
        { german, "Err!", "Err!", "" },
        { QLocale::c(), "Err!", "Err!", "" },
        // No number at all is not nothing to pay.
        { german, "abc", "Err!", "" },
        { QLocale::c(), "abc", "Err!", "" },
    };
    for (const auto& c : cases) {
        CScriptLocale::Set(c.locale);
        CText t;
        t.m_numberFormat = 1;
        t.m_unitSymbol = QStringLiteral("EUR ");
        t.SetDataSource(kSourceCalculation, QStringLiteral("Price"));
        t.SetInputValue(QLatin1String(c.value), kSourceCalculation, QStringLiteral("Price"), 1);
        const std::string trace = c.locale.name().toStdString() + " " + c.value;
        EXPECT_EQ(t.m_text, QLatin1String(c.shown)) << trace;
        EXPECT_EQ(Lines(t), QStringList { QLatin1String(c.shown) }) << trace;
        EXPECT_EQ(t.GetValue(), QLatin1String(c.value)) << trace;
        EXPECT_EQ(t.GetBareValue(), QLatin1String(c.bare)) << trace;
    }
}

// A number the text holds for the program to read (the default of a number
// keyed in, a number format's text) is stored in the fixed form and shown in
// the form of the locale that opens the label; any other text as typed.
TEST_F(TextTest, NumbersItHoldsAreStoredInOneFormAndShownInTheLocales)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        int source;
        int filter;
        int format;
        const char* typed; // in a German session
        const char* stored;
        const char* shownInC;
        const char* shownInGerman;
    } cases[] = {
        { kSourceKeyboard, 5, 0, "0,450", "0.450", "0.450", "0,450" },
        { kSourceKeyboard, 5, 0, "1,250", "1.250", "1.250", "1,250" },
        { kSourceKeyboard, 5, 0, "1.250,5", "1250.5", "1250.5", "1250,5" },
        { kSourceFixed, 5, 1, "5,81", "5.81", "EUR 5.81", "EUR 5,81" },
        { kSourceCalculation, 5, 1, "5,81", "5.81", "EUR 5.81", "EUR 5,81" },
        // Texts, not numbers: as typed.
        { kSourceKeyboard, 0, 0, "0,450", "0,450", "0,450", "0,450" },
        { kSourceFixed, 5, 0, "0,450", "0,450", "0,450", "0,450" },
        { kSourceKeyboard, 5, 0, "1,5 kg", "1,5 kg", "1,5", "1,5" }, // the filter keeps the number
    };
    for (const auto& c : cases) {
        const std::string trace = std::string(c.typed) + " from source " + std::to_string(c.source);
        CScriptLocale::Set(german);
        CText t;
        t.SetDataSource(c.source, c.source == kSourceCalculation ? QStringLiteral("Price") : QString());
        t.m_charFilter = c.filter;
        t.m_numberFormat = c.format;
        t.m_unitSymbol = QStringLiteral("EUR ");
        t.SetText(nullptr, QLatin1String(c.typed));
        CArchive out;
        t.Serialize(out);
        const QByteArray stored(c.stored);
        EXPECT_TRUE(out.Buffer().endsWith(char(stored.size()) + stored))
            << trace << ": " << Hex(out.Buffer().right(12)).toStdString();

        for (const auto& [locale, shown] :
            { std::pair { QLocale::c(), c.shownInC }, std::pair { german, c.shownInGerman } }) {
            CScriptLocale::Set(locale);
            CText back;
            CArchive in(out.Buffer());
            back.Serialize(in);
            EXPECT_EQ(back.m_text, QLatin1String(shown)) << trace << " in " << locale.name().toStdString();
        }
    }
}

// A number format that cannot read its value stops the label with a message
// that names the element and shows how to type the number; a calculation's
// error is left to the calculation, which says what it could not read.
TEST_F(TextTest, ANumberFormatThatCannotReadItsValueStopsTheLabel)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const int keyboard = kSourceKeyboard;
    const struct {
        QLocale locale;
        const char* value;
        int message; // 0: the label goes
        const char* text;
        int source = keyboard;
    } cases[] = {
        { QLocale::c(), "12.50", 0, "" },
        { german, "12,50", 0, "" },
        { german, "Err!", 0, "", kSourceCalculation },
        // No value prints nothing: the empty value hides the text.
        { QLocale::c(), "", 0, "" },
        { german, "   ", 0, "" },
        { QLocale::c(), "abc", 64209,
            "The label was not printed: \"abc\", the value of the element Total, is not a number that its format can "
            "show.\nCorrect the value and print again." },
        { german, "Err!", 64209,
            "The label was not printed: \"Err!\", the value of the element Total, is not a number that its format can "
            "show.\nCorrect the value and print again." },
        { QLocale::c(), "1,250", 64208,
            "The label was not printed: \"1,250\", the value of the element Total, can be read as 1250 or as 1.25.\n"
            "Type 1250 or 1.25, whichever is meant, and print again." },
        { german, "1.250", 64208,
            "The label was not printed: \"1.250\", the value of the element Total, can be read as 1250 or as 1,25.\n"
            "Type 1250 or 1,25, whichever is meant, and print again." },
        { QLocale::c(), "1.2.3", 64209,
            "The label was not printed: \"1.2.3\", the value of the element Total, is not a number that its format can "
            "show.\nCorrect the value and print again." },
    };
    for (const auto& c : cases) {
        CScriptLocale::Set(c.locale);
        CText t;
        t.SetName(QStringLiteral("Total"));
        t.m_numberFormat = 1;
        t.m_unitSymbol = QStringLiteral("EUR ");
        t.SetDataSource(c.source, QString());
        t.SetInputValue(QLatin1String(c.value), c.source, QString(), 1);
        MessageRecorder messages;
        EXPECT_EQ(t.PrepareLabel(), c.message == 0) << c.value;
        if (c.message == 0) {
            EXPECT_TRUE(messages.Empty()) << c.value;
            continue;
        }
        ASSERT_EQ(messages.Ids(), std::vector<int> { c.message }) << c.value;
        EXPECT_EQ(messages.Messages()[0].text, QLatin1String(c.text));
        // Not printed, it stops nothing.
        t.SetNoPrint(true);
        EXPECT_TRUE(t.PrepareLabel()) << c.value;
        // The next record's empty value is no value: neither the refused one
        // before it nor anything else reaches what reads the element.
        t.SetNoPrint(false);
        t.SetInputValue(QString(), c.source, QString(), 1);
        EXPECT_TRUE(t.PrepareLabel()) << c.value;
        EXPECT_EQ(t.GetValue(), QString()) << c.value;
        EXPECT_TRUE(t.m_text.isEmpty()) << c.value;
    }
}

TEST_F(TextTest, CuttingIntoLines)
{
    struct Case {
        bool fixedBox;
        bool preserve;
        int maxLines;
        const char* value;
        QStringList lines;
    } cases[] = {
        { false, true, -1, "a\r\nb\n\rc\vd\fe\r\rf", { "a", "b", "c", "d", "e", "", "f" } },
        { false, true, 1, "first\r\nsecond", { "first" } }, { false, true, 2, "1\n2\n3", { "1", "2" } },
        { false, true, -1, "end\n", { "end", "" } }, { true, false, 1, "one\r\ntwo\nthree", { "one two three" } },
        { true, true, 1, "one\r\ntwo", { "one", "two" } }, // a box does not cut at the line limit
    };
    for (const Case& c : cases) {
        CText t;
        t.m_fixedBox = c.fixedBox;
        t.m_preserveLineBreaks = c.preserve;
        t.m_maxLines = c.maxLines;
        t.ApplyValue(QString::fromLatin1(c.value));
        EXPECT_EQ(Lines(t), c.lines) << c.value;
        EXPECT_EQ(t.m_text, c.lines.join(QLatin1Char('\n'))) << c.value;
    }
}

TEST_F(TextTest, DataRulesAndTransforms)
{
    CText t;
    t.m_textTransform = 1;
    t.ApplyValue(QStringLiteral("abc"));
    EXPECT_EQ(t.m_text, QStringLiteral("ABC"));
    EXPECT_FALSE(t.IsIngredientText());

    t.SetDataSource(kSourceKeyboard, QString());
    t.m_charFilter = 2;
    t.m_prefix = QStringLiteral("#");
    t.ApplyValue(QStringLiteral("a1b2"));
    EXPECT_EQ(t.m_text, QStringLiteral("#12"));

    t.m_textTransform = 5;
    EXPECT_TRUE(t.IsIngredientText());
    CText face;
    face.m_font.m_logFont.lfFaceName = QStringLiteral("quorvane ingred ev");
    EXPECT_TRUE(face.IsIngredientText());
}

TEST_F(TextTest, EmptySourceValueHidesTheTextAndKeepsItsRuns)
{
    CText t;
    t.SetDataSource(kSourceKeyboard, QString());
    t.SetInputValue(QStringLiteral("one\ntwo"), kSourceKeyboard, QString(), 1);
    ASSERT_EQ(Lines(t), QStringList({ "one", "two" }));
    const CRect bounds = t.GetBounds();

    t.SetInputValue(QString(), kSourceKeyboard, QString(), 1);
    EXPECT_TRUE(t.m_text.isEmpty());
    t.SetStateFlags(kStatePrintAppearance);
    EXPECT_EQ(Lines(t), QStringList({ "one", "two" }));
    EXPECT_TRUE(Ink(t).isEmpty());

    t.SetInputValue(QStringLiteral("three"), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(Lines(t), QStringList({ "three" }));
    EXPECT_LT(t.GetBounds().Height(), bounds.Height());
    EXPECT_FALSE(Ink(t).isEmpty());

    // Leaving print mode shows the design text again.
    t.m_designText = QStringLiteral("design");
    t.LeavePrintMode();
    EXPECT_EQ(t.m_text, QStringLiteral("design"));
}

TEST_F(TextTest, CopyDrawsOnItsOwnFont)
{
    auto* t = new CText;
    t->SetText(nullptr, QStringLiteral("a\nb"));
    std::unique_ptr<CElement> copy(t->Clone());
    auto* c = static_cast<CText*>(copy.get());
    delete t;
    ASSERT_EQ(c->m_lines.size(), 2u);
    for (const auto& line : c->m_lines)
        EXPECT_EQ(line->GetFont(), &c->m_font);
    EXPECT_EQ(Lines(*c), QStringList({ "a", "b" }));
    EXPECT_FALSE(Ink(*c).isEmpty());
}

TEST_F(TextTest, RecordOfTheCurrentVersionRoundTrips)
{
    CText t;
    t.SetName(QStringLiteral("Price"));
    t.m_origin = QPoint(120, 80);
    t.m_numberFormat = 2;
    t.m_decimals = 1;
    t.m_unitSymbol = QStringLiteral("kg");
    t.m_minorUnitSymbol = QStringLiteral("g");
    t.m_useMinorUnit = true;
    t.m_fixedSize = true;
    t.m_lineSpacingMode = 1;
    t.m_lineSpacing = 120;
    t.m_maxLines = 3;
    t.SetText(nullptr, QStringLiteral("4.26"));
    ASSERT_EQ(t.m_text, QStringLiteral("4.3kg"));

    CArchive out;
    t.Serialize(out);
    EXPECT_EQ(Hex(out.Buffer()), Hex(RecordFor(t, kCurrentFileVersion)));

    g_FileVersion = kCurrentFileVersion;
    CText back;
    CArchive in(out.Buffer());
    back.Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0);
    EXPECT_EQ(g_LoadState, 0);
    EXPECT_EQ(back.GetName(), QStringLiteral("Price"));
    EXPECT_EQ(back.m_origin, QPoint(120, 80));
    EXPECT_EQ(back.m_text, QStringLiteral("4.3kg"));
    EXPECT_EQ(back.m_designText, QStringLiteral("4.26"));
    EXPECT_TRUE(back.m_fixedSize);
    EXPECT_EQ(back.m_numberFormat, 2);
    EXPECT_EQ(back.m_minorUnitSymbol, QStringLiteral("g"));
    EXPECT_EQ(back.m_textRect, t.m_textRect);
    CArchive again;
    back.Serialize(again);
    EXPECT_EQ(Hex(again.Buffer()), Hex(out.Buffer()));
}

TEST_F(TextTest, RecordsOfOlderVersions)
{
    CText t;
    t.m_maxLines = 2;
    t.m_designText = QStringLiteral("12.5");
    t.ApplyValue(QStringLiteral("shown"));
    t.Layout(nullptr, false);
    t.m_numberFormat = 1;
    t.m_decimals = 4;
    t.m_unitSymbol = QStringLiteral("$");
    t.m_useMinorUnit = true;
    t.m_fixedSize = true;

    for (unsigned version : { 100u, 400u }) {
        g_FileVersion = version;
        CText back;
        const QByteArray bytes = RecordFor(t, version);
        CArchive in(bytes);
        back.Serialize(in);
        EXPECT_EQ(in.BytesLeft(), 0) << version;
        EXPECT_FALSE(back.m_fixedSize) << version;
        EXPECT_EQ(back.m_maxLines, 2) << version;
        EXPECT_EQ(back.m_designText, QStringLiteral("12.5")) << version;
        // A number format shows the design text's number anew, in the
        // session's form; a text without one shows what was stored.
        EXPECT_EQ(back.m_text, version < 110 ? QStringLiteral("shown") : QStringLiteral("$12.5000")) << version;
        if (version < 110) {
            EXPECT_EQ(back.m_numberFormat, 0);
            EXPECT_EQ(back.m_decimals, 2);
            EXPECT_TRUE(back.m_unitSymbol.isEmpty());
            EXPECT_FALSE(back.m_useMinorUnit);
        } else {
            EXPECT_EQ(back.m_numberFormat, 1);
            EXPECT_EQ(back.m_decimals, 4);
        }
    }
}

TEST_F(TextTest, ReadingRaisesTheLoadStateForAMissingFaceAndMarksAllergensAgain)
{
    CText t;
    t.m_font.m_logFont.lfFaceName = QStringLiteral("No Such Face Anywhere");
    t.SetText(nullptr, QStringLiteral("Milk"));
    CArchive out;
    t.Serialize(out);

    g_LoadState.Reset();
    CText back;
    CArchive in(out.Buffer());
    back.Serialize(in);
    EXPECT_EQ(g_LoadState, 6);
    EXPECT_EQ(back.m_designText, QStringLiteral("Milk"));

    // A common Windows face drawn by its metric-compatible stand-in is there.
    g_LoadState.Reset();
    CText arial;
    arial.SetFont(nullptr, Face(QStringLiteral("Arial"), 47));
    CArchive arialOut;
    arial.Serialize(arialOut);
    CText arialBack;
    CArchive arialIn(arialOut.Buffer());
    arialBack.Serialize(arialIn);
    EXPECT_EQ(g_LoadState, 0);
    EXPECT_EQ(arialBack.m_font.m_logFont.lfFaceName, QStringLiteral("Arial"));

    // A truncated record is an archive error.
    CText cut;
    CArchive shortIn(out.Buffer().left(out.Buffer().size() - 3));
    EXPECT_THROW(cut.Serialize(shortIn), CArchiveException);

    // A transform is applied again when the label is read, from the design
    // text: the prefix is not doubled and a formatted number stays.
    g_LoadState.Reset();
    CText upper;
    upper.SetDataSource(kSourceKeyboard, QString());
    upper.m_prefix = QStringLiteral("<");
    upper.m_textTransform = 1;
    upper.SetText(nullptr, QStringLiteral("milk"));
    ASSERT_EQ(upper.m_text, QStringLiteral("<MILK"));
    CText price;
    price.m_textTransform = 1;
    price.m_numberFormat = 1;
    price.m_unitSymbol = QStringLiteral("$");
    price.SetText(nullptr, QStringLiteral("2.5"));
    ASSERT_EQ(price.m_text, QStringLiteral("$2.50"));
    for (CText* t : { &upper, &price }) {
        CArchive out2;
        t->Serialize(out2);
        CText read;
        CArchive in2(out2.Buffer());
        read.Serialize(in2);
        EXPECT_EQ(read.m_text, t->m_text);
    }
    EXPECT_EQ(g_LoadState, 0);
}

TEST_F(TextTest, ApplyingPropertiesRemembersTheFont)
{
    CText t;
    CLogFont serif;
    serif.SetWindowsFont(Face(QStringLiteral("Liberation Serif"), 0), 16.0);
    t.SetFont(nullptr, serif);
    t.SetText(nullptr, QStringLiteral("Boxed"));
    const int height = t.m_font.m_logFont.lfHeight;
    // Boxed at its own size: the box is the text's extent so far.
    t.m_fixedSize = true;
    t.m_fixedBox = true;
    t.ApplyProperties();
    EXPECT_EQ(t.m_minHeight, height);
    EXPECT_EQ(t.m_maxHeight, height);
    EXPECT_EQ(t.m_font.m_logFont.lfHeight, height);
    EXPECT_FALSE(t.m_box.IsRectEmpty());
    EXPECT_EQ(Lines(t), QStringList({ "Boxed" }));
    ASSERT_EQ(g_LastTextFont.kind, 1);
    EXPECT_EQ(g_LastTextFont.logFont.lfFaceName, QStringLiteral("Liberation Serif"));
    CText next;
    EXPECT_EQ(next.m_font.m_logFont.lfFaceName, QStringLiteral("Liberation Serif"));

    // Ingredient text remembers the preference font rather than its own face.
    t.m_textTransform = 5;
    t.ApplyProperties();
    EXPECT_EQ(g_LastTextFont.logFont, g_TextLogFont);
}

TEST_F(TextTest, PrintModeShowsTheSourceValueAndThenTheDesignTextAgain)
{
    CText t;
    t.SetDataSource(kSourceDatabase, QStringLiteral("Name"));
    t.SetText(nullptr, QStringLiteral("Sample"));
    ASSERT_EQ(t.m_text, QStringLiteral("Sample"));
    // No record is open: the field is empty and the text prints nothing.
    t.EnterPrintMode();
    EXPECT_TRUE(t.m_text.isEmpty());
    EXPECT_TRUE(Ink(t).isEmpty());
    t.LeavePrintMode();
    EXPECT_EQ(t.m_text, QStringLiteral("Sample"));
    EXPECT_EQ(Lines(t), QStringList({ "Sample" }));
}

// A value from the data source that the number format cannot read is put
// right in the data source: the message says so instead of asking to type it.
TEST_F(TextTest, ANumberOfTheDataSourceThatCannotBeReadIsCorrectedThere)
{
    const struct {
        const char* value;
        int message;
        const char* text;
    } cases[] = {
        { "1,250", 65321,
            "The label was not printed: \"1,250\", the value of the element Total, can be read as 1250 or as 1.25.\n"
            "The value comes from the data source: correct it there to 1250 or 1.25, whichever is meant, then print "
            "again." },
        { "1.2.3", 65322,
            "The label was not printed: \"1.2.3\", the value of the element Total, is not a number that its format can "
            "show.\nThe value comes from the data source: correct it there, then print again." },
    };
    CScriptLocale::Set(QLocale::c());
    for (const auto& c : cases) {
        CText t;
        t.SetName(QStringLiteral("Total"));
        t.m_numberFormat = 1;
        t.SetDataSource(kSourceDatabase, QStringLiteral("Price"));
        t.SetInputValue(QLatin1String(c.value), kSourceDatabase, QStringLiteral("Price"), 1);
        MessageRecorder messages;
        EXPECT_FALSE(t.PrepareLabel()) << c.value;
        ASSERT_EQ(messages.Ids(), std::vector<int> { c.message }) << c.value;
        EXPECT_EQ(messages.Messages()[0].text, QLatin1String(c.text));
    }
}
