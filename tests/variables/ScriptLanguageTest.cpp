/*
 * Checks the script language against the shared tables and against cases of its own for
 * parameters, dates, locale, nesting, limits and check characters. Many expectations go through
 * Results, which compiles, sets the parameters, runs and turns each outcome into text, so that a
 * compile error or a stopped run shows up in a plain string comparison. The locale and the clock
 * source outlive a script object, so the fixture sets the locale before each of its tests and
 * resets both afterwards.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

#include <climits>

#include "platform/Clock.h"
#include "tests/common/TestSupport.h"
#include "tests/variables/ScriptCases.h"
#include "variables/ScriptCheckChars.h"
#include "variables/ScriptLocale.h"
#include "variables/ScriptObject.h"
#include "variables/ScriptToken.h"

namespace {
QString U(const char* text) { return QString::fromUtf8(text); }

// Writes each token as kind.subtype:text, with blanks between them, up to and including the end
// token. A negative kind adds ERR@ with the token's start position and ends the list.
QString Lex(const QString& source)
{
    QStringList out;
    int position = 0;
    // The bound ends the test even if NextToken stopped moving position forward.
    for (int i = 0; i < 1000; ++i) {
        CScriptToken token;
        const int kind = CScriptObject::NextToken(source, position, token);
        if (kind < 0) {
            out << QStringLiteral("ERR@%1").arg(token.GetStartPosition());
            break;
        }
        QString text = token.GetText();
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        out << QStringLiteral("%1.%2:%3").arg(kind).arg(token.GetSubtype()).arg(text);
        if (kind == kScriptEndOfText)
            break;
    }
    return out.join(QLatin1Char(' '));
}

// "name=value;..." with "$" or "#" after the name for string and float parameters.
void SetParameters(CScriptObject& script, const QString& parameters)
{
    for (const QString& item : parameters.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString name = item.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first '=', so A$=x=y gives A$ the value x=y. A ';' cannot be
        // part of a value, as the list is split there first.
        const QString value = item.section(QLatin1Char('='), 1);
        int type = kScriptIntVariable;
        if (name.endsWith(QLatin1Char('$')))
            type = kScriptStringVariable;
        else if (name.endsWith(QLatin1Char('#')))
            type = kScriptFloatVariable;
        if (type != kScriptIntVariable)
            name.chop(1);
        script.SetSymbolValue(name, type, value);
    }
}

// The result of each run, "|" between them; the error text when the compile fails.
QString Results(CScriptObject& script, const QString& source, const QString& parameters = QString(), int runs = 1)
{
    // The compile comes first because a value is accepted only for a symbol of the compiled
    // script. The parameters are then set once, not again before each run.
    if (!script.Compile(source))
        return QStringLiteral("ERROR: ") + script.GetErrorText();
    SetParameters(script, parameters);
    QStringList results;
    for (int i = 0; i < runs; ++i) {
        script.Run();
        // The result is empty after a stopped run, so the word keeps it apart from a run that
        // returned an empty text.
        results << (script.WasStopped() ? QStringLiteral("STOPPED") : script.GetResult());
    }
    return results.join(QLatin1Char('|'));
}

QString Value(const QString& expression)
{
    CScriptObject script;
    return Results(script, QStringLiteral("RETURN ") + expression);
}

// Built in the local zone, so the date functions see the same day wherever the test runs; noon
// keeps it well away from midnight.
qint64 LocalNoon(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0)).toSecsSinceEpoch();
}

class ScriptLanguageTest : public ::testing::Test {
protected:
    // Float texts are written with '.' whatever the session's locale.
    void SetUp() override { CScriptLocale::Set(QLocale::c()); }
    // Also runs after a failed ASSERT has cut a test short, so a clock or locale set by one test
    // does not reach the next.
    void TearDown() override
    {
        CScriptLocale::Reset();
        SetClockSource({});
    }
};
}

TEST_F(ScriptLanguageTest, LexerReadsTokensByItsTable)
{
    for (const LexCase& c : kLexCases)
        EXPECT_EQ(Lex(U(c.source)), U(c.tokens)) << c.source;
}

TEST_F(ScriptLanguageTest, ExpressionsAndBuiltInsGiveTheirValues)
{
    for (const ValueCase& c : kValueCases)
        EXPECT_EQ(Value(U(c.expression)), U(c.result)) << c.expression;
    for (const ConditionCase& c : kConditionCases) {
        CScriptObject script;
        const QString source = QStringLiteral("IF %1 THEN\nRETURN 1\nENDIF\nRETURN 0").arg(U(c.condition));
        EXPECT_EQ(Results(script, source), U(c.result)) << c.condition;
    }
}

TEST_F(ScriptLanguageTest, StatementsRunInOrderWithTheirJumps)
{
    for (const ScriptCase& c : kScriptCases) {
        CScriptObject script;
        const QString expected = U(c.results);
        // The number of runs comes from the expected text: "a|b|c" has two bars and asks for three
        // runs of the same object. No single result in the table may therefore contain a '|'.
        EXPECT_EQ(Results(script, U(c.source), U(c.parameters), int(expected.count(QLatin1Char('|'))) + 1), expected)
            << c.source;
    }
}

TEST_F(ScriptLanguageTest, CompileErrorsAccumulateWithTheirLines)
{
    for (const ErrorCase& c : kErrorCases) {
        CScriptObject script;
        EXPECT_FALSE(script.Compile(U(c.source))) << c.source;
        EXPECT_EQ(script.GetErrorText(), U(c.errors)) << c.source;
        // A failed compile leaves half-built statements that never run.
        script.Run();
        EXPECT_EQ(script.GetResult(), QString()) << c.source;
        EXPECT_FALSE(script.WasStopped());
    }
}

TEST_F(ScriptLanguageTest, EveryCompileReplacesThePreviousScript)
{
    CScriptObject script;
    ASSERT_TRUE(script.Compile(QStringLiteral("RETURN \"one\"")));
    script.Run();
    EXPECT_EQ(script.GetResult(), QStringLiteral("one"));
    // The source starts with a complete A = 1 and RETURN A, yet the run after the failed compile
    // gives neither 1 nor the "one" of the previous script.
    EXPECT_FALSE(script.Compile(QStringLiteral("A = 1\nRETURN A\nB = 2")));
    script.Run();
    EXPECT_EQ(script.GetResult(), QString());
    ASSERT_TRUE(script.Compile(QStringLiteral("RETURN 2")));
    EXPECT_EQ(script.GetErrorText(), QString());
    script.Run();
    EXPECT_EQ(script.GetResult(), QStringLiteral("2"));
}

TEST_F(ScriptLanguageTest, ParametersAreTheSymbolsNeverAssigned)
{
    CScriptObject script;
    ASSERT_TRUE(script.Compile(QStringLiteral("A = B + 1\nFOR I = 1 TO 2\nNEXT I\nL: X$ = C$\n"
                                              "IF D# > 0.0 THEN GOTO L\nRETURN STR$(A) + A$")));
    QStringList names;
    std::vector<int> types;
    EXPECT_EQ(script.GetParameters(names, types), 4);
    EXPECT_EQ(names, QStringList({QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("A")}));
    EXPECT_EQ(types, (std::vector<int>{37, 39, 40, 39}));
    // A name and type that are no symbol are ignored.
    script.SetSymbolValue(QStringLiteral("I"), kScriptStringVariable, QStringLiteral("x"));
    script.SetSymbolValue(QStringLiteral("Z"), kScriptIntVariable, QStringLiteral("1"));
    script.SetSymbolValue(QStringLiteral("b"), kScriptIntVariable, QStringLiteral(" 41 "));
    script.SetSymbolValue(QStringLiteral("a"), kScriptStringVariable, QStringLiteral("!"));
    script.Run();
    // Names match in either case and the blanks around 41 are ignored, so A is 41 + 1. D# was
    // given no value, so the jump back to L is not taken.
    EXPECT_EQ(script.GetResult(), QStringLiteral("42!"));
}

TEST_F(ScriptLanguageTest, ReservedWordsAreTheLexersWords)
{
    // Case does not matter, and function names are listed without their '$': "left" is reserved
    // while "LEFT$" below is not.
    for (const char* word : {"for", "Label", "END", "instr", "Float", "fval", "and", "mod", "left", "Date", "TRIM", "csum"})
        EXPECT_TRUE(CScriptObject::IsReservedWord(QString::fromLatin1(word))) << word;
    for (const char* word : {"LEFT$", "FORX", "NAME", "A", "DATE$", "LAB", ""})
        EXPECT_FALSE(CScriptObject::IsReservedWord(QString::fromLatin1(word))) << word;
}

TEST_F(ScriptLanguageTest, DatesFollowTheClockAndTheWeekNumber)
{
    // Friday 1 January 2021 belongs to week 53 of 2020.
    const qint64 now = LocalNoon(2021, 1, 1);
    SetClockSource([now] { return now; });
    // The second argument of DATE$ counts days from the clock's date: 3 leads to Monday 4 January,
    // and 1460 to the last day of 2024, since 1095 days reach its first day and 365 more the 366th
    // of a leap year. TIME$ gives 00 for %W where DATE$ gives 53, so the two must not share that
    // replacement.
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"DATE$(\"%W\")", "53"},
        {"DATE$(\"%U/%W %Y\")", "53/53 2021"},
        {"DATE$(\"%Y-%m-%d %W\", 3)", "2021-01-04 01"},
        {"DATE$(\"%d.%m.%Y %W\", 0 - 1)", "31.12.2020 53"},
        {"DATE$(\"%d.%m.%Y %W\", 1460)", "31.12.2024 53"},
        {"TIME$(\"%H:%M %W\")", "12:00 00"},
        {"DATE$(\"\")", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Value(U(c.expression)), U(c.result)) << c.expression;
    CScriptObject script;
    // The format is in a variable here, and %j, the day of the year, gives 001 from each function.
    EXPECT_EQ(Results(script, QStringLiteral("F$ = \"%j\"\nRETURN DATE$(F$) + TIME$(F$)")), QStringLiteral("001001"));
    // At most 127 characters.
    const QString x127(127, QLatin1Char('x'));
    EXPECT_EQ(Value(QStringLiteral("DATE$(\"%1\")").arg(x127)), x127);
    // One character over the limit gives an empty text, not the first 127 characters.
    EXPECT_EQ(Value(QStringLiteral("TIME$(\"%1x\")").arg(x127)), QString());

    // A time without a local date, or one the offset would carry past the
    // clock's range, gives an empty text.
    SetClockSource([] { return qint64(1) << 60; });
    // The "." shows that the script ran to its end and that just the date texts were empty.
    EXPECT_EQ(Value(QStringLiteral("DATE$(\"%Y %W\") + TIME$(\"%Y\") + \".\"")), QStringLiteral("."));
    // Ten seconds before the end of the 64-bit range, the 86400 seconds of one more day would
    // overflow; the lower end is tried the same way below.
    SetClockSource([] { return std::numeric_limits<qint64>::max() - 10; });
    EXPECT_EQ(Value(QStringLiteral("DATE$(\"%Y\", 1) + \".\"")), QStringLiteral("."));
    SetClockSource([] { return std::numeric_limits<qint64>::min() + 10; });
    EXPECT_EQ(Value(QStringLiteral("DATE$(\"%Y\", 0 - 1) + \".\"")), QStringLiteral("."));
}

TEST_F(ScriptLanguageTest, FloatTextsFollowTheLocaleAndLiteralsDoNot)
{
    CScriptLocale::Set(QLocale(QLocale::German, QLocale::Germany));
    // Source literals keep the '.', while results are written with the locale's comma. FVAL reads
    // by the locale too, so "2.5" gives just 2 here, as "2,5" does under the C locale at the end.
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"1.5", "1,500000"},
        {"STR$(1.5)", "1,500000"},
        {"2.5 + 0.25", "2,750000"},
        {"FVAL(\"2,5\")", "2,500000"},
        {"FVAL(\"2.5\")", "2,000000"},
        {"STR$(7 / 2)", "3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Value(U(c.expression)), U(c.result)) << c.expression;
    CScriptObject script;
    // A float parameter's text is also read by the locale: 1,25 doubled is 2,500000.
    EXPECT_EQ(Results(script, QStringLiteral("RETURN P# * 2.0"), QStringLiteral("P#=1,25")), QStringLiteral("2,500000"));

    CScriptLocale::Set(QLocale::c());
    EXPECT_EQ(Value(QStringLiteral("FVAL(\"2,5\")")), QStringLiteral("2.000000"));
}

TEST_F(ScriptLanguageTest, NestingIsBoundedAndFailsWithOneMessage)
{
    // Puts depth copies of open before inner and as many of close after it: a depth of 2 with
    // brackets around 7 gives RETURN ((7)).
    const auto nested = [](int depth, const char* open, const char* inner, const char* close) {
        QString s = QStringLiteral("RETURN ");
        for (int i = 0; i < depth; ++i)
            s += QString::fromLatin1(open);
        s += QString::fromLatin1(inner);
        for (int i = 0; i < depth; ++i)
            s += QString::fromLatin1(close);
        return s;
    };
    CScriptObject script;
    EXPECT_EQ(Results(script, nested(100, "(", "7", ")")), QStringLiteral("7"));
    // Each LEN(STR$( pair takes two levels, so 50 pairs are exactly the 100 allowed. The length of
    // "7" is 1, and so is that of every number further out.
    EXPECT_EQ(Results(script, nested(50, "LEN(STR$(", "7", "))")), QStringLiteral("1"));
    // 101 is the first depth refused. The very deep sources show that the compiler gives up at the
    // bound and does not recurse as far as the source goes, which could exhaust the stack.
    for (const QString& source : {nested(101, "(", "7", ")"), nested(100000, "(", "7", ")"),
                                  nested(5000, "LEN(STR$(", "7", "))"), nested(3000, "MID$(A$, ", "1", ")")}) {
        EXPECT_FALSE(script.Compile(source));
        EXPECT_TRUE(script.GetErrorText().startsWith(QStringLiteral("Brackets or functions nested too deeply\n\n")));
        // Two of the three line breaks belong to the heading compared above; a message for each
        // open bracket would bring many more.
        EXPECT_EQ(script.GetErrorText().count(QLatin1Char('\n')), 3);
    }
    // Unbalanced either way.
    EXPECT_FALSE(script.Compile(nested(5000, "(", "7", "")));
    EXPECT_FALSE(script.Compile(QStringLiteral("RETURN 7") + QString(5000, QLatin1Char(')'))));
}

TEST_F(ScriptLanguageTest, FloatsOutsideTheIntegerRangeConvertSafely)
{
    // 400 nines are beyond the largest double, about 1.8e308, so the literal becomes infinity.
    const QString huge = QString(400, QLatin1Char('9')) + QStringLiteral(".0");
    // Infinity minus infinity is not a number; INT gives the lowest integer.
    EXPECT_EQ(Value(QStringLiteral("INT(%1 - %1)").arg(huge)), QStringLiteral("-2147483648"));
    // The expected text is built from QChar(0) because a C string would end at that character; the
    // "!" shows that the text goes on behind it.
    EXPECT_EQ(Value(QStringLiteral("CHR$(%1) + \"!\"").arg(huge)), QString(QChar(0)) + QLatin1Char('!'));
    EXPECT_EQ(Value(QStringLiteral("STR$(%1)").arg(huge)), QStringLiteral("inf"));
    EXPECT_EQ(Value(QStringLiteral("STR$(FVAL(\"-1e400\"))")), QStringLiteral("-inf"));
    const QString big = Value(QStringLiteral("STR$(FVAL(\"1e300\"))"));
    // 301 digits, the point and six decimals. The digits after the leading zeros are those of the
    // double nearest to 1e300.
    EXPECT_EQ(big.size(), 308);
    EXPECT_TRUE(big.startsWith(QStringLiteral("10000000000000000525")) && big.endsWith(QStringLiteral(".000000")));
}

TEST_F(ScriptLanguageTest, DefaultLimitsStopARunThatNeverEnds)
{
    CScriptObject script;
    ASSERT_TRUE(script.Compile(QStringLiteral("A = 1\nL: A = A + 1\nGOTO L\nRETURN A")));
    script.Run();
    EXPECT_TRUE(script.WasStopped());
    EXPECT_EQ(script.GetResult(), QString());
    // The limits are spent anew by every run.
    ASSERT_TRUE(script.Compile(QStringLiteral("FOR I = 1 TO 200000\nS = S + I MOD 7\nNEXT I\nRETURN S")));
    // 200000 is 28571 full rounds of 7, each adding 21, and then 1 + 2 + 3: 599991 + 6 = 599997.
    // The same sum in all three runs also shows that S starts from 0 each time.
    for (int run = 0; run < 3; ++run) {
        script.Run();
        EXPECT_FALSE(script.WasStopped());
        EXPECT_EQ(script.GetResult(), QStringLiteral("599997"));
    }
    // A run stops at a long string, whatever the step count allows.
    script.SetRunLimits(1000000, 1000000, 100);
    ASSERT_TRUE(script.Compile(QStringLiteral("FOR I = 1 TO 200\nA$ = A$ + \"x\"\nNEXT I\nRETURN A$")));
    script.Run();
    EXPECT_TRUE(script.WasStopped());
    // New limits apply to the next run without another compile, and a string of exactly the
    // limit's length is still allowed.
    script.SetRunLimits(1000000, 1000000, 200);
    script.Run();
    EXPECT_EQ(script.GetResult().size(), 200);
}

TEST(ScriptCheckChars, EachAlgorithmGivesItsCheckCharacters)
{
    // In kind 0 the values of C, O, D, E, 3 and 9 are 12, 24, 13, 14, 3 and 9; their sum 75 leaves
    // 32 modulo 43, which is W. Lower case counts as upper, and text after the closing '*' is
    // ignored. On empty data kinds 5 and 7 answer "0" and "00", while kinds 0, 1, 2 and 4 answer
    // nothing, as do the unknown kinds 8 and -1.
    const struct {
        int k;
        const char* data;
        const char* check;
    } cases[] = {
        {0, "CODE39", "W"},
        {0, "*CODE39*", "W"},
        {0, "code39", "W"},
        {0, "*CODE39*MORE", "W"},
        {0, "-. $/+%", "F"},
        {0, "CODE,39", ""},
        {0, "", ""},
        {1, "501234567890", "0"},
        {1, "1234567", "0"},
        {1, "123 456 7", "0"},
        {1, "12345", "7"},
        {1, "12A", ""},
        {1, "", ""},
        {1, "   ", ""},
        {3, "12345", "7"},
        {2, "1234567", "0"},
        {2, "12A", "4"},
        {2, "", ""},
        {4, "123", "4"},
        {4, "1 2 3", "4"},
        {4, "12x", ""},
        {4, "", ""},
        {5, "2875", "9"},
        {5, "12875", "9"},
        {5, "", "0"},
        {5, "ab", "0"},
        {6, "14685", "6"},
        {6, "1-4-6-8-5", "6"},
        {7, "", "00"},
        {7, "1", "73"},
        {7, "123", "0C"},
        {7, "x", "9F"},
        {7, "A", "9F"},
        {7, "12G", ""},
        {8, "1", ""},
        {-1, "1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcCheckChars(c.k, QString::fromLatin1(c.data)), QString::fromLatin1(c.check))
            << c.k << " " << c.data;
    // The same through the language, with the kind in a variable.
    CScriptObject script;
    // The unknown kind -1 adds an empty text and does not stop the run, so just the 73 of kind 7
    // remains.
    EXPECT_EQ(Results(script, QStringLiteral("K = 0 - 1\nRETURN CSUM$(K, \"1\") + CSUM$(7, \"1\")")), QStringLiteral("73"));
}
