/*
 * Feeds randomly damaged scripts to the compiler and runs those that still compile, under limits
 * that stop a run without end. Seeds takes whole sources from the tables; Mutator cuts one into
 * pieces, edits the list and joins it again; the test checks what the script object answers. One
 * engine with a fixed seed picks the source, the edits and the parameter values, so a new table
 * row or an added draw changes the scripts that follow.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <random>

#include "tests/variables/ScriptCases.h"
#include "variables/ScriptObject.h"
#include "variables/ScriptToken.h"

namespace {
// The sources of every row of the language's tables.
QStringList Seeds()
{
    QStringList seeds;
    for (const LexCase& c : kLexCases)
        seeds << QString::fromUtf8(c.source);
    for (const ValueCase& c : kValueCases)
        seeds << QStringLiteral("RETURN ") + QString::fromUtf8(c.expression);
    for (const ConditionCase& c : kConditionCases)
        seeds << QStringLiteral("IF %1 THEN\nRETURN 1\nENDIF\nRETURN 0").arg(QString::fromUtf8(c.condition));
    for (const ScriptCase& c : kScriptCases)
        seeds << QString::fromUtf8(c.source);
    for (const ErrorCase& c : kErrorCases)
        seeds << QString::fromUtf8(c.source);
    return seeds;
}

// The signs count as word characters so that S9$, 1.5 and the label L9: each stay one piece, to be
// dropped or doubled whole.
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || QStringLiteral("_$#:.").contains(c); }

// Words, literals, blanks and single other characters, in order.
QStringList Pieces(const QString& source)
{
    QStringList pieces;
    qsizetype i = 0;
    while (i < source.size()) {
        // Starting one past i makes every pass take at least one character, so the loop ends and
        // the joined pieces give back the source.
        qsizetype j = i + 1;
        const QChar c = source.at(i);
        if (c == QLatin1Char('"')) {
            while (j < source.size() && source.at(j) != QLatin1Char('"'))
                ++j;
            // Takes in the closing quote. For an unterminated "ab, three characters long, j stops
            // at 3 and the minimum keeps it there.
            j = qMin(j + 1, source.size());
        } else if (IsWordChar(c)) {
            while (j < source.size() && IsWordChar(source.at(j)))
                ++j;
        } else if (c.isSpace()) {
            while (j < source.size() && source.at(j).isSpace())
                ++j;
        }
        pieces << source.mid(i, j - i);
        i = j;
    }
    return pieces;
}

class Mutator {
public:
    explicit Mutator(unsigned seed) : m_engine(seed) {}

    // Gives 0 to n - 1, and 0 without a draw when n is 0. The plain remainder gives the same
    // numbers with every standard library, which std::uniform_int_distribution does not promise.
    unsigned Below(unsigned n) { return n == 0 ? 0 : unsigned(m_engine() % n); }

    QString Mutate(const QString& source)
    {
        QStringList pieces = Pieces(source);
        const unsigned count = 1 + Below(3);
        for (unsigned i = 0; i < count; ++i)
            MutateOnce(pieces);
        return pieces.join(QString());
    }

private:
    void MutateOnce(QStringList& p)
    {
        // May be one past the last piece, so that an insertion can append; the cases that read or
        // remove a piece must test it against the size first.
        const int at = int(Below(unsigned(p.size() + 1)));
        const auto insert = [&](const QString& text) { p.insert(at, text); };
        switch (Below(12)) {
        case 0: // a token dropped
            if (at < p.size())
                p.removeAt(at);
            break;
        case 1: // doubled
            if (at < p.size())
                p.insert(at, p.at(at));
            break;
        case 2: // two swapped
            if (p.size() > 1)
                p.swapItemsAt(int(Below(unsigned(p.size()))), int(Below(unsigned(p.size()))));
            break;
        case 3: // a random byte, 0 and the characters above 127 among them
            insert(QString(QChar(char16_t(Below(256)))));
            break;
        case 4: // a long literal
            insert(QStringLiteral("\"") + QString(int(Below(20000)), QLatin1Char('x')) + QStringLiteral("\""));
            break;
        case 5: { // deep brackets, balanced or not
            // Depths of 0 to 159 fall on both sides of the 100 levels that the language test
            // accepts.
            const int depth = int(Below(160));
            insert(QString(depth, QLatin1Char('(')) + QStringLiteral("1")
                   + QString(Below(2) ? depth : int(Below(unsigned(depth + 1))), QLatin1Char(')')));
            break;
        }
        case 6: // an unterminated literal
            insert(QStringLiteral("\""));
            break;
        case 7: { // an endless loop
            static const char* const loops[] = {"L9: GOTO L9\n", "FOR Z9 = 1 TO 5 STEP 0\nNEXT Z9\n",
                                                "FOR Z9 = 1 TO 5 STEP 0 - 1\nNEXT Z9\n",
                                                "L7: IF 1 = 1 THEN GOTO L7\n"};
            // Goes in front because a loop placed further on could sit behind a RETURN and not be
            // reached. The 4 must follow the number of rows.
            p.prepend(QString::fromLatin1(loops[Below(4)]));
            break;
        }
        case 8: { // a string doubled in a loop
            static const char* const growth[] = {"S9$ = \"ab\"\nL8: S9$ = S9$ + S9$\nGOTO L8\n",
                                                 "FOR Z8 = 1 TO 40\nS8$ = S8$ + UCASE$(S8$) + \"x\"\nNEXT Z8\n"};
            // Both outgrow the string limit of 100000 that the test sets: the first has 2
            // characters and 131072 after 16 doublings, the second 2^k - 1 after k passes, 131071
            // after 17.
            p.prepend(QString::fromLatin1(growth[Below(2)]));
            break;
        }
        case 9: { // a word of the language
            static const char* const words[] = {
                "FOR ", "TO ", "STEP ", "NEXT ", "IF ", "THEN ", "ELSE\n", "ENDIF\n", "GOTO ", "RETURN ", "END ",
                "LABEL ", "ASC(", "LEN(", "VAL(", "INSTR(", "INT(", "CHR$(", "DATE$(", "LEFT$(", "MID$(",
                "RIGHT$(", "STR$(", "TIME$(", "UCASE$(", "LCASE$(", "CSUM$(", "LTRIM$(", "RTRIM$(", "TRIM$(",
                "FLOAT(", "FVAL(", " AND ", " OR ", " MOD ", "A$", "B#", "C", "L:", "\"%c %W %U\"",
                "DATE$(\"%Y %W\", 2147483647)", "DATE$(F$, 0 - 2147483647 - 1)", "INSTR(A$, B$, 0 - 99)"};
            insert(QString::fromLatin1(words[Below(sizeof words / sizeof words[0])]));
            break;
        }
        case 10: { // punctuation
            static const char punctuation[] = "+-*/=<>,():\n'\"\\#$.";
            insert(QString(QLatin1Char(punctuation[Below(sizeof punctuation - 1)])));
            break;
        }
        default: { // an extreme number
            static const char* const numbers[] = {"2147483647", "99999999999999", "0", "0.0", "1.5",
                                                  "9999999999999999999999999999999.9"};
            if (at < p.size() && !p.at(at).isEmpty() && p.at(at).at(0).isDigit())
                p[at] = QString::fromLatin1(numbers[Below(6)]);
            break;
        }
        }
    }

    std::mt19937 m_engine;
};
}

// Mutated sources are compiled and, when they compile, run: every compile
// answers, a failed one with a reason; every run ends. A crash fails the
// test executable and a hang its time-out.
TEST(ScriptFuzz, MutatedScriptsCompileOrFailAndEveryRunEnds)
{
    const QStringList seeds = Seeds();
    Mutator mutator(20240521u);
    static const char* const values[] = {"7", "-3", "2.5", "abc", "99999999999", "", "1e400"};
    CScriptObject reused;
    int compiled = 0;
    int failed = 0;
    int stopped = 0;
    for (int n = 0; n < 20000; ++n) {
        const QString source = mutator.Mutate(seeds.at(int(mutator.Below(unsigned(seeds.size())))));
        SCOPED_TRACE(source.left(300).toStdString());
        CScriptObject fresh;
        // Odd rounds compile into the object that still holds an earlier script, so leftovers of a
        // former compile or run are tested too.
        CScriptObject& script = n % 2 ? reused : fresh;
        script.SetRunLimits(100000, 2000000, 100000);
        if (!script.Compile(source)) {
            ++failed;
            EXPECT_FALSE(script.GetErrorText().isEmpty());
            // A run after a failed compile must leave no result, not even that of the script the
            // reused object held before.
            script.Run();
            EXPECT_TRUE(script.GetResult().isEmpty());
            continue;
        }
        ++compiled;
        QStringList names;
        std::vector<int> types;
        for (int i = 0; i < script.GetParameters(names, types); ++i)
            script.SetSymbolValue(names.at(i), types.at(size_t(i)),
                                  QString::fromLatin1(values[mutator.Below(sizeof values / sizeof values[0])]));
        for (int run = 0; run < 2; ++run) {
            script.Run();
            if (script.WasStopped()) {
                ++stopped;
                EXPECT_TRUE(script.GetResult().isEmpty());
            }
        }
    }
    // The mutations reach every outcome.
    EXPECT_GT(compiled, 1000);
    // Without these floors the test would pass even if no source compiled and the checks on runs
    // were skipped. Stops are counted per run, so 201 of them take at least 101 scripts.
    EXPECT_GT(failed, 1000);
    EXPECT_GT(stopped, 200);
}
