/*
 * Exercises the global allergen list: how entries become word, prefix, suffix, contained and
 * phrase rules, how these put ingredient text into capitals, and how the list is edited, saved and
 * loaded. The tests share the one g_AllergenList, so the fixture empties it before and after each
 * of them. Text is marked through an element's text transform, while single words are put to the
 * matcher directly. The file tests compare exact bytes, because order, letter case and line ends
 * are part of what is kept.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

#include "app/core/Quorvane.h"
#include "model/AllergenList.h"
#include "model/Element.h"
#include "tests/common/TestSupport.h"

namespace
{

class AllergenListTest : public ::testing::Test
{
protected:
    void SetUp() override { g_AllergenList.RemoveAll(); }
    void TearDown() override { g_AllergenList.RemoveAll(); }

    // The bytes are read as Latin-1, so "\xb5" arrives as U+00B5. A failed assertion leaves this
    // helper only; the calling test runs on.
    static void Add(std::initializer_list<const char*> entries)
    {
        for (const char* e : entries)
            ASSERT_TRUE(g_AllergenList.AddAllergen(QString::fromLatin1(e))) << e;
    }
    // The ingredient text as allergen marking leaves it.
    static QString Mark(const QString& text)
    {
        CElement element;
        element.m_textTransform = 5;
        // The transform rewrites the string it is given, so it works on a copy and the caller's
        // text stays as it was.
        QString out = text;
        element.ApplyTextTransform(out);
        return out;
    }
    // A negative rule means no match. On a match the range has to cover the whole word and not
    // just the part that fits the entry: PEANUTBUTTER found through PEANUT* gives start 0 and
    // length 12. Starting both at -1 shows up a match that leaves them unset.
    static bool Matches(const char* word)
    {
        int start = -1;
        int length = -1;
        const int rule = g_AllergenList.MatchWord(QString::fromLatin1(word), start, length);
        if (rule >= 0) {
            EXPECT_EQ(start, 0);
            EXPECT_EQ(length, int(qstrlen(word)));
        }
        return rule >= 0;
    }
};

} // namespace

TEST_F(AllergenListTest, EntryFormsAndWordMatching)
{
    Add({ "peanut*", "*nut", "egg", "oats" });
    // Entries are stored in capitals and a new one goes to the front, so "peanut*", added first,
    // stands last. The checks below show that the word lists hold the text without its star.
    EXPECT_EQ(g_AllergenList.m_entries, QStringList({ "OATS", "EGG", "*NUT", "PEANUT*" }));
    EXPECT_EQ(g_AllergenList.m_prefixWords, QStringList { "PEANUT" });
    EXPECT_EQ(g_AllergenList.m_suffixWords, QStringList { "NUT" });

    // PEANUT* also takes the bare word PEANUT, but *NUT needs something in front, so NUT alone
    // fails. One more S is accepted as a plural, even after a suffix (WALNUTS) or an entry that
    // ends in S itself (OATSS). No S is taken away, so OAT does not meet OATS.
    struct Case {
        const char* word;
        bool matches;
    } cases[] = { { "PEANUTS", true }, { "PEANUTBUTTER", true }, { "PEANUT", true }, { "WALNUT", true },
        { "WALNUTS", true }, { "NUT", false }, { "NUTNUT", false }, { "EGG", true }, { "EGGS", true }, { "OATS", true },
        { "OATSS", true }, { "OAT", false }, { "BREAD", false } };
    for (const Case& c : cases)
        EXPECT_EQ(Matches(c.word), c.matches) << c.word;
    // A word that matched is remembered in m_foundWords; removing entries has to empty it again,
    // as RefusalsAndRemovals checks.
    EXPECT_TRUE(g_AllergenList.m_foundWords.contains(QStringLiteral("EGG")));
}

TEST_F(AllergenListTest, PluralEntryDoesNotMatchItsSingular)
{
    Add({ "eggs" });
    EXPECT_TRUE(Matches("EGGS"));
    EXPECT_FALSE(Matches("EGG"));
}

TEST_F(AllergenListTest, ContainedEntryMatchesWordsThatHoldIt)
{
    Add({ "*soy*" });
    // A star at both ends makes a third kind of rule, which unlike *NUT also takes the bare word.
    EXPECT_EQ(g_AllergenList.m_containedWords, QStringList { "SOY" });
    EXPECT_TRUE(Matches("SOY"));
    EXPECT_TRUE(Matches("SOYBEAN"));
    EXPECT_TRUE(Matches("HYDROSOYLATE"));
    EXPECT_FALSE(Matches("SOLE"));
    // The whole word goes to capitals, not only the "soy" in it, and the capital S of the input
    // plays no part in the match.
    EXPECT_EQ(Mark(QStringLiteral("Soybean oil, rice")), QStringLiteral("SOYBEAN oil, rice"));
}

TEST_F(AllergenListTest, MarkingKeepsTheTextApartFromCase)
{
    Add({ "sesame seed", "milk", "nut*" });
    // An entry with a blank in it is kept as a phrase, apart from the word rules.
    ASSERT_EQ(g_AllergenList.m_phrases.size(), 1u);
    EXPECT_EQ(Mark(QStringLiteral("toasted sesame seed oil")), QStringLiteral("toasted SESAME SEED oil"));
    // No blank slips in after a phrase that ends inside a word.
    EXPECT_EQ(Mark(QStringLiteral("sesame seeds")), QStringLiteral("SESAME SEEDs"));
    // Capitals in the input count for nothing: "Sugar" is lowered and "milk" raised. Brackets,
    // commas and the full stop neither hide a word nor get lost, and the blank at the end stays.
    EXPECT_EQ(Mark(QStringLiteral("Sugar, Skimmed MILK powder (milk), nuts. ")),
        QStringLiteral("sugar, skimmed MILK powder (MILK), NUTS. "));
    // Characters left out of the key keep their place and go to small letters.
    EXPECT_EQ(Mark(QStringLiteral("nut-oil")), QStringLiteral("NUT-OIL"));
    // With the hyphen left out the key is MILKFAT, which is neither MILK nor its plural. NUTOIL
    // above does begin with NUT and is therefore marked.
    EXPECT_EQ(Mark(QStringLiteral("milk-fat")), QStringLiteral("milk-fat"));
    // A line break, be it "\r\n" or "\n", becomes one blank, and a run of two blanks shrinks to
    // one.
    EXPECT_EQ(Mark(QStringLiteral("a\r\nb\nc  d")), QStringLiteral("a b c d"));
}

TEST_F(AllergenListTest, ExceptionsAreNotMarked)
{
    Add({ "nut*" });
    // "nutmeg" begins with "nut" and would be marked by nut*; the exception wins over the rule for
    // that word, while "nuts" is still marked.
    ASSERT_TRUE(g_AllergenList.AddException(QStringLiteral("nutmeg")));
    EXPECT_EQ(Mark(QStringLiteral("nutmeg and nuts")), QStringLiteral("nutmeg and NUTS"));
}

TEST_F(AllergenListTest, WithoutWordRulesTheTextIsOnlyLowered)
{
    Add({ "sesame seed" });
    // A phrase alone does not switch marking on. In the tests above the same phrase is marked
    // because a word entry such as "milk" stands beside it.
    EXPECT_EQ(Mark(QStringLiteral("Sesame Seed OIL")), QStringLiteral("sesame seed oil"));
}

TEST_F(AllergenListTest, OverlongWordIsNoAllergen)
{
    Add({ "nut*" });
    // 3 + 300 letters make a word of 303 that begins with "nut" and so fits nut*. It is all small
    // letters already, so coming back unchanged means it was not marked.
    const QString longWord = QStringLiteral("nut") + QString(300, QLatin1Char('a'));
    EXPECT_EQ(Mark(longWord), longWord);
}

TEST_F(AllergenListTest, RefusalsAndRemovals)
{
    Add({ "milk", "sesame seed" });
    ASSERT_TRUE(g_AllergenList.AddException(QStringLiteral("cocoa butter")));
    // Duplicates are found whatever their case, and the two lists shut each other out: a text held
    // as an exception cannot become an allergen, nor the other way round.
    EXPECT_FALSE(g_AllergenList.AddAllergen(QStringLiteral("Milk")));
    EXPECT_FALSE(g_AllergenList.AddAllergen(QStringLiteral("COCOA BUTTER")));
    EXPECT_FALSE(g_AllergenList.AddException(QStringLiteral("milk")));
    EXPECT_FALSE(g_AllergenList.AddException(QStringLiteral("Cocoa Butter")));
    // Without its stars this entry has no text left to match.
    EXPECT_FALSE(g_AllergenList.AddAllergen(QStringLiteral("**")));

    // The entry is found although it is stored in capitals and asked for in small letters. Its
    // phrase has to go with it, or the text below would still be marked.
    EXPECT_TRUE(g_AllergenList.RemoveAllergen(QStringLiteral("sesame seed")));
    EXPECT_TRUE(g_AllergenList.m_phrases.empty());
    EXPECT_EQ(Mark(QStringLiteral("sesame seed milk")), QStringLiteral("sesame seed MILK"));
    EXPECT_FALSE(g_AllergenList.RemoveAllergen(QStringLiteral("sesame seed")));
    EXPECT_TRUE(g_AllergenList.RemoveAllergen(QStringLiteral("milk")));
    EXPECT_TRUE(g_AllergenList.m_foundWords.isEmpty());
    EXPECT_FALSE(g_AllergenList.RemoveException(QStringLiteral("cocoa butter"))); // exact text only
    EXPECT_TRUE(g_AllergenList.RemoveException(QStringLiteral("COCOA BUTTER")));
}

TEST_F(AllergenListTest, FileRoundTripKeepsCommentsAndReversesEntries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Allergens.def"));
    {
        // The inner block closes the file, so its bytes are on disk before Load reads them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("// Our allergens\r\n\r\nignored before any section\r\n[allergen]\r\nA\r\nB\r\n[OTHER]\r\nC\r\n"
                "[EXCEPTION]\r\nkeep Me\r\n");
    }
    g_AllergenList.Load(path);
    EXPECT_EQ(g_AllergenList.m_headerComments, QStringList { "// Our allergens" });
    // Section names are read in any case, and a section the list does not know does not end the
    // current one, so C still counts as an allergen. Each entry goes in front of the last: A, then
    // B A, then C B A.
    EXPECT_EQ(g_AllergenList.m_entries, QStringList({ "C", "B", "A" }));
    // An exception read from the file keeps its own case, while one added through AddException is
    // put into capitals, as NEW shows below.
    EXPECT_TRUE(g_AllergenList.IsException(QStringLiteral("keep Me")));

    // Unchanged lists are not written.
    g_AllergenList.Save(path);
    // The blank line is the proof that nothing was written: a written file has [ALLERGEN] straight
    // after the header comments.
    EXPECT_TRUE(ReadFileBytes(path).startsWith("// Our allergens\r\n\r\n"));

    ASSERT_TRUE(g_AllergenList.AddException(QStringLiteral("new")));
    g_AllergenList.Save(path);
    // A rewrite keeps the header comments but drops the blank line, the stray text and the unknown
    // section name. The new exception stands before the older one.
    EXPECT_EQ(ReadFileBytes(path),
        QByteArray("// Our allergens\r\n[ALLERGEN]\r\nC\r\nB\r\nA\r\n[EXCEPTION]\r\nNEW\r\nkeep Me\r\n"));

    // Removing has to count as a change too, or Save would skip the file and NEW would come back
    // with the next Load. Loading C, B, A to the front one by one turns the order round to A, B,
    // C.
    ASSERT_TRUE(g_AllergenList.RemoveException(QStringLiteral("NEW")));
    g_AllergenList.Save(path);
    g_AllergenList.RemoveAll();
    g_AllergenList.Load(path);
    EXPECT_FALSE(g_AllergenList.IsException(QStringLiteral("NEW")));
    EXPECT_EQ(g_AllergenList.m_entries, QStringList({ "A", "B", "C" }));
}

TEST_F(AllergenListTest, AListThatCannotBeWrittenIsReportedAndKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Allergens.def"));
    Add({ "milk" });
    ASSERT_TRUE(g_AllergenList.Save(path));
    const QByteArray before = ReadFileBytes(path);
    // This edit gives Save something to write; an unchanged list would not touch the disk and
    // could not fail.
    Add({ "egg" });
    // A folder whose name a file has taken cannot be written, not even by root.
    const QString taken = dir.filePath(QStringLiteral("taken"));
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* what;
        QString path;
        bool fullDisk;
    };
    const Case cases[] = {
        { "full disk", path, true },
        { "folder taken by a file", taken + QStringLiteral("/Allergens.def"), false },
    };
    for (const Case& c : cases) {
        MessageRecorder messages;
        {
            // The optional lets one loop body serve both cases. The inner block ends the full disk
            // before the folder is looked at and before the next case.
            std::optional<FullDisk> full;
            if (c.fullDisk)
                full.emplace();
            EXPECT_FALSE(g_AllergenList.Save(c.path)) << c.what;
        }
        ASSERT_EQ(messages.Ids(), std::vector<int> { 63976 }) << c.what;
        EXPECT_TRUE(messages.Messages()[0].text.contains(QDir::toNativeSeparators(c.path))) << c.what;
        // The old file stays whole, and nothing is left beside it.
        EXPECT_EQ(ReadFileBytes(path), before) << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
            QStringList({ QStringLiteral("Allergens.def"), QStringLiteral("taken") }))
            << c.what;
    }
    // The edit is still there to be written once the disk has room.
    MessageRecorder messages;
    // A failed Save must leave the list marked as changed, or this call would write nothing and
    // EGG would be missing from the file.
    ASSERT_TRUE(g_AllergenList.Save(path));
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[ALLERGEN]\r\nEGG\r\nMILK\r\n[EXCEPTION]\r\n"));
}

TEST_F(AllergenListTest, LettersWhoseCapitalTheCodePageLacksStayAsTheyAre)
{
    // The capital of "µ" is Greek and "ß" has none of its own: written to the
    // list file through the code page they would come back as "?".
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Allergens.def"));
    // The literal is split after "\xdf" because a hex escape takes every hex digit that follows,
    // and the "e" would become part of it. A "g" is no hex digit, so the other two need no split.
    Add({ "\xb5g", "stra\xdf" "e*", "\xffgg" });
    g_AllergenList.Save(path);
    // "ÿ" does have a capital in the code page, "Ÿ" at byte 9F, so it is raised, while B5 and DF
    // are written as they came in.
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[ALLERGEN]\r\n\x9fGG\r\nSTRA\xdf" "E*\r\n\xb5G\r\n[EXCEPTION]\r\n"));
    g_AllergenList.RemoveAll();
    g_AllergenList.Load(path);
    EXPECT_EQ(g_AllergenList.m_entries, QStringList({ QStringLiteral("\u00b5G"), QStringLiteral("STRA\u00dfE*"), QStringLiteral("\u0178GG") }));
    // The label shows the marked words the same way.
    EXPECT_EQ(Mark(QStringLiteral("Milk, \u00b5g, Stra\u00dfenmehl")), QStringLiteral("milk, \u00b5G, STRA\u00dfENMEHL"));
}

TEST_F(AllergenListTest, MissingFileGivesEmptyLists)
{
    // A missing file is no error for the caller: the lists are empty and marking just lowers the
    // text.
    g_AllergenList.Load(QStringLiteral("/nonexistent/Allergens.def"));
    EXPECT_TRUE(g_AllergenList.m_entries.isEmpty());
    EXPECT_EQ(Mark(QStringLiteral("Milk")), QStringLiteral("milk"));
}

TEST_F(AllergenListTest, ShippedListMarksTheCommonAllergens)
{
    // Load without a path reads the program's own list, which has to be put in place first.
    ASSERT_TRUE(CQuorvane::InstallDataFiles());
    g_AllergenList.Load();
    EXPECT_GE(g_AllergenList.m_entries.size(), 14);
    // Covers a plain word, a plural, a phrase and compounds. "cocoa butter" must stay small
    // although "buttermilk" in the same text is marked.
    EXPECT_EQ(Mark(QStringLiteral("Wheat flour, cocoa butter, eggs, sesame seed, hazelnuts, buttermilk")),
        QStringLiteral("WHEAT flour, cocoa butter, EGGS, SESAME SEED, HAZELNUTS, BUTTERMILK"));
}
