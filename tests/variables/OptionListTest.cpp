/*
 * Checks COptionList, a variable whose value is picked by key from typed options or from a
 * database table, through lookup, printing, copying, storing and loading a label. The helpers
 * build small SQLite files in a temporary directory and connect a list's own m_link to them. Some
 * tests drive the list directly; others go through g_VariableList and g_DataTree, where a change
 * of the list travels on to a text element. Those tests call Rebuild after creating variables and
 * elements and before printing. The globals outlive a test, so the fixture resets them before and
 * after it.
 */
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "database/DatabaseLink.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "platform/Archive.h"
#include "platform/DbConnection.h"
#include "model/Helpers.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"
#include "variables/DataTree.h"
#include "variables/OptionList.h"
#include "variables/VariableList.h"

namespace {
// A database file with the sizes of a product: the operator picks the label,
// the option gives the grams; the code orders them.
QString MakeSizes(const QString& path, const char* table = "Sizes")
{
    {
        // The connection and its query live in this inner block so that both are destroyed before
        // removeDatabase runs. Qt requires that no open query or database object still uses a
        // connection when its name is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("optionfixture"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE %1 (Code VARCHAR(4) PRIMARY KEY, Label VARCHAR(20), Grams VARCHAR(8))")
                               .arg(QLatin1String(table))));
        // The rows go in as S, M, L, while the order by Code is L, M, S. A first record of Large
        // with 1000 therefore proves that the order field was used and not the order of insertion.
        for (const char* row : {"('S', 'Small', '250')", "('M', 'Medium', '500')", "('L', 'Large', '1000')"})
            EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO %1 VALUES %2").arg(QLatin1String(table), QLatin1String(row))));
        db.close();
    }
    // Frees the connection name, which the next call and DropTable use again.
    QSqlDatabase::removeDatabase(QStringLiteral("optionfixture"));
    return path;
}

// Removes the table but leaves the database file in place, so that a missing table can be tested
// apart from a missing file.
void DropTable(const QString& path, const char* table)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("optionfixture"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("optionfixture"));
}

// Connects the option list's own link to the sizes, ordered by code, keys
// from the label field and values from the grams.
bool ConnectSizes(COptionList& list, const QString& path)
{
    list.m_link.SetKind(kSourceKindAccess);
    list.m_link.m_mode = 0;
    // A failure of either step returns false before any field name is set. Callers wrap the call
    // in ASSERT_TRUE, so a test does not go on with a half-connected list.
    if (!list.m_link.Connect(path, true) || !list.m_link.OpenTable(QStringLiteral("Sizes")))
        return false;
    // The link and the list each have an m_keyField, and the two differ here: the link's orders
    // the records by Code, the list's is the field in which a chosen key such as "Medium" is
    // looked up.
    list.m_link.m_keyField = QStringLiteral("Code");
    list.m_keyField = QStringLiteral("Label");
    list.m_valueField = QStringLiteral("Grams");
    list.m_separateValues = 1;
    return true;
}

// Takes any CObject because the round-trip test also stores a bare link with it, to find those
// bytes inside the record of the whole list. A CArchive built without data is written to; one
// built from bytes is read.
QByteArray StoreOptionList(CObject& object)
{
    CArchive ar;
    object.Serialize(ar);
    return ar.Buffer();
}

// The text refers to its source by kind and name, not by pointer. Each caller rebuilds g_DataTree
// afterwards, before it relies on values reaching the text.
CText* AddOptionText(const QString& name, int kind, const QString& source)
{
    auto* t = new CText;
    t->SetName(name);
    t->SetDataSource(kind, source);
    g_ElementList.AddElement(t);
    return t;
}

// Gives each test its own directory and a reset global state, so the same file names and the same
// variable name "Size" can be used in several tests.
class OptionListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        CDatabaseLink::SetFileSearch(nullptr);
    }
    void TearDown() override
    {
        COptionList::SetPropertySheet(nullptr);
        CDatabaseLink::SetFileSearch(nullptr);
        ResetLabelState();
    }
    QString Path(const char* name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(name); }
    // Destroyed with the fixture, after TearDown, so the label state is reset before the directory
    // and its database files are deleted.
    QTemporaryDir m_dir;
};
}

// Uses the list alone, without graph or database, so SetInputValue is called on it directly.
TEST_F(OptionListTest, ATypedListPicksByTheExactKeyAndTheLastEqualKeyWins)
{
    COptionList list;
    EXPECT_EQ(list.GetType(), 8);
    EXPECT_EQ(list.GetTypeName(), QStringLiteral("Option List"));
    EXPECT_EQ(list.GetPrompt(), LoadResString(63270));
    EXPECT_FALSE(LoadResString(63270).isEmpty());
    EXPECT_TRUE(list.IsKeyboardInput());
    EXPECT_EQ(list.GetSerializeCount(), 1);
    std::vector<int> kinds;
    QStringList names;
    EXPECT_EQ(list.GetInputSources(kinds, names), 1);
    EXPECT_EQ(kinds, std::vector<int>{kSourceKeyboard});
    EXPECT_EQ(names, QStringList{QString()});

    // Each case: keys, values, then the keys chosen in turn and the value after each.
    struct Case {
        QStringList keys;
        QStringList values;
        std::vector<std::pair<const char*, const char*>> picks;
    } cases[] = {
        {{"A", "B"}, {"1", "2"}, {{"B", "2"}, {"b", "2"}, {"C", "2"}, {"A", "1"}}},
        {{"A", "B", "A"}, {"1", "2", "3"}, {{"A", "3"}}},
        {{"Red", "Blue"}, {"Red", "Blue"}, {{"Blue", "Blue"}}}, // flag 0: the key is the value
    };
    // The picks of a case build on each other. In the first case "B" gives 2, "b" and "C" equal no
    // key and leave the 2, then "A" gives 1. With keys A, B, A and values 1, 2, 3, the key "A"
    // gives 3. One list serves all the cases, so its value is cleared before each.
    for (const Case& c : cases) {
        list.m_keys = c.keys;
        list.m_values = c.values;
        list.m_value.clear();
        for (const auto& [key, value] : c.picks) {
            list.SetInputValue(QLatin1String(key), kSourceKeyboard, QString(), 1);
            EXPECT_EQ(list.GetValue(), QLatin1String(value)) << key;
        }
    }

    // The key of the current value: the first option that has it.
    list.m_keys = QStringList{"A", "B", "C"};
    // The value 2 belongs to both B and C, and B is the answer. This is the opposite of the search
    // by key, where the last match wins.
    list.m_values = QStringList{"1", "2", "2"};
    list.m_value = QStringLiteral("2");
    EXPECT_EQ(list.GetSelectedKey(), QStringLiteral("B"));
    list.m_value = QStringLiteral("9");
    EXPECT_EQ(list.GetSelectedKey(), QString());
}

TEST_F(OptionListTest, PrintingStartsFromTheFirstOptionAndKeepsTheChoice)
{
    // 8 is the type code that GetType reports for an option list, which is what makes the
    // static_cast valid.
    auto* list = static_cast<COptionList*>(g_VariableList.CreateVariable(8, QStringLiteral("Size")));
    list->m_keys = QStringList{"Small", "Large"};
    list->m_values = QStringList{"250", "1000"};
    list->m_separateValues = 1;
    CText* text = AddOptionText(QStringLiteral("Weight"), kSourceOptionList, QStringLiteral("Size"));
    ASSERT_TRUE(g_DataTree.Rebuild());

    g_VariableList.BeginPrint();
    EXPECT_EQ(list->GetValue(), QStringLiteral("250"));
    EXPECT_EQ(text->GetValue(), QStringLiteral("250"));

    // The choice goes in through the graph and not through the list's own SetInputValue, so that
    // the text is brought up to date along with the list.
    g_DataTree.SetInputValue(list, QStringLiteral("Large"), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(text->GetValue(), QStringLiteral("1000"));
    // There is no BeginPrint between the two rounds, so all six labels belong to one print and
    // must keep the chosen 1000. PrepareLabel and AdvanceLabel may not fall back to the first
    // option.
    for (int run = 0; run < 2; ++run) {
        for (int label = 0; label < 3; ++label) {
            ASSERT_TRUE(g_VariableList.PrepareLabel());
            EXPECT_EQ(text->GetValue(), QStringLiteral("1000")) << run << " " << label;
            g_VariableList.AdvanceLabel();
        }
    }
    g_VariableList.EndPrint();
    EXPECT_EQ(list->GetValue(), QStringLiteral("1000"));

    // Printing restarted begins from the first option again; no options give nothing.
    g_VariableList.BeginPrint();
    EXPECT_EQ(text->GetValue(), QStringLiteral("250"));
    // Both lists are emptied together, since keys and values are paired by position.
    list->m_keys.clear();
    list->m_values.clear();
    g_VariableList.BeginPrint();
    EXPECT_EQ(list->GetValue(), QString());
}

TEST_F(OptionListTest, ADatabaseSourceLooksUpItsOwnTable)
{
    const QString file = MakeSizes(Path("sizes.mdb"));
    auto* list = static_cast<COptionList*>(g_VariableList.CreateVariable(8, QStringLiteral("Size")));
    ASSERT_TRUE(ConnectSizes(*list, file));
    CText* text = AddOptionText(QStringLiteral("Weight"), kSourceOptionList, QStringLiteral("Size"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    // Created after the set-up, so it records just what the lookups and the print report; the last
    // check requires that to be nothing.
    MessageRecorder messages;

    EXPECT_TRUE(list->HasDatabaseSource());
    EXPECT_FALSE(g_DatabaseLink.IsConnected()) << "the label's own link is not involved";
    EXPECT_EQ(list->GetSerializeCount(), 2);
    std::vector<int> kinds;
    QStringList names;
    list->GetInputSources(kinds, names);
    EXPECT_EQ(kinds, std::vector<int>{kSourceDatabase});
    EXPECT_EQ(names, QStringList{QStringLiteral("Grams")});
    // GetInputSources names the database field, yet the node in the graph has no source: the list
    // fetches its values through its own link.
    EXPECT_TRUE(g_DataTree.FindVariableNode(list)->GetSources().empty()) << "never linked in the graph";

    // Print start: the first record by the order field (L before M and S).
    g_VariableList.BeginPrint();
    EXPECT_EQ(list->GetValue(), QStringLiteral("1000"));
    EXPECT_EQ(text->GetValue(), QStringLiteral("1000"));
    EXPECT_EQ(list->GetSelectedKey(), QStringLiteral("Large"));

    // The lookup ignores case; a key of no record changes nothing.
    g_DataTree.SetInputValue(list, QStringLiteral("mEDIUM"), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(text->GetValue(), QStringLiteral("500"));
    EXPECT_EQ(list->GetSelectedKey(), QStringLiteral("Medium"));
    list->SetInputValue(QStringLiteral("Huge"), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(list->GetValue(), QStringLiteral("500"));
    // Sets a value that no record has, past the lookup, to show that the search for its key then
    // gives an empty string.
    list->m_value = QStringLiteral("7");
    EXPECT_EQ(list->GetSelectedKey(), QString());

    g_VariableList.EndPrint();
    // The recordset lasts for one print, while the connection outlasts it.
    EXPECT_FALSE(list->m_link.HasRecordset());
    EXPECT_TRUE(list->HasDatabaseSource()) << "the link stays connected";
    EXPECT_TRUE(messages.Empty());
}

TEST_F(OptionListTest, ACopyConnectsItsOwnLinkReadOnlyToTheSameTable)
{
    const QString file = MakeSizes(Path("sizes.mdb"));
    COptionList list;
    list.SetName(QStringLiteral("Size"));
    list.SetPrompt(QStringLiteral("Which size?"));
    ASSERT_TRUE(ConnectSizes(list, file));
    // Set only so that its absence from the copy can be checked below.
    list.m_link.m_sql = QStringLiteral("SELECT * FROM Sizes WHERE Code <> 'S'");
    list.m_value = QStringLiteral("500");

    COptionList copy(list);
    EXPECT_EQ(copy.GetName(), QStringLiteral("Size"));
    EXPECT_EQ(copy.GetPrompt(), QStringLiteral("Which size?"));
    EXPECT_EQ(copy.m_value, QStringLiteral("500"));
    EXPECT_EQ(copy.m_valueField, QStringLiteral("Grams"));
    ASSERT_TRUE(copy.HasDatabaseSource());
    // The two links hold different catalogs, so the assignment further down can close the copy's
    // link without touching the original's.
    EXPECT_NE(copy.m_link.GetCatalog(), list.m_link.GetCatalog());
    EXPECT_TRUE(copy.m_link.GetCatalog()->IsReadOnly());
    EXPECT_EQ(copy.m_link.m_fileName, file);
    EXPECT_EQ(copy.m_link.m_mode, 0);
    EXPECT_EQ(copy.m_link.GetCurrentTable(), QStringLiteral("Sizes"));
    EXPECT_EQ(copy.m_link.m_keyField, QStringLiteral("Code"));
    EXPECT_TRUE(copy.m_link.m_sql.isEmpty()) << "nothing else of the link is copied";

    // Assigning a typed list closes the own link.
    COptionList typed;
    typed.m_keys = QStringList{"A"};
    typed.m_values = QStringList{"1"};
    copy = typed;
    EXPECT_FALSE(copy.HasDatabaseSource());
    // Mode -1 is the state of a link without a source; a connected one has 0 in these tests.
    EXPECT_EQ(copy.m_link.m_mode, -1);
    EXPECT_EQ(copy.m_keys, QStringList{"A"});

    // A source that has gone is reported by the link; the copy is a typed list.
    ASSERT_TRUE(QFile::remove(file));
    MessageRecorder messages;
    // A copy opens the file anew by its name instead of sharing the connection of the original, so
    // with the file removed it ends up without a source and one message is reported.
    COptionList orphan(list);
    EXPECT_FALSE(orphan.HasDatabaseSource());
    EXPECT_EQ(orphan.GetSerializeCount(), 1);
    EXPECT_EQ(messages.Messages().size(), 1u);
}

TEST_F(OptionListTest, RecordsRoundTripByteForByte)
{
    // A typed list: the link writes its single 0.
    COptionList typed;
    typed.SetName(QStringLiteral("L"));
    typed.SetPrompt(QString());
    typed.m_keys = QStringList{"A", "B"};
    typed.m_values = QStringList{"1", "22"};
    typed.m_separateValues = 1;
    // Set to show that the current value is left out of the record: the list read back has an
    // empty one.
    typed.m_value = QStringLiteral("not stored");
    const QByteArray bytes = StoreOptionList(typed);
    // After the part of the base class come the keys, the flag, the values, the link and the two
    // field names, the same order in which the damaged-file test writes them by hand. Any change
    // of this order or of a field's width makes stored labels unreadable.
    EXPECT_EQ(Hex(bytes), Hex(QByteArray::fromHex("014c" "00" "00000000" "01000000"
                                                  "0200" "0141" "0142" "01000000" "0200" "0131" "023232"
                                                  "00000000" "00" "00")));
    COptionList read;
    CArchive in(bytes);
    read.Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0);
    EXPECT_EQ(read.m_values, (QStringList{"1", "22"}));
    EXPECT_EQ(read.GetValue(), QString());
    // Storing the list again also covers the fields that are not compared one by one.
    EXPECT_EQ(StoreOptionList(read), bytes);

    // A database source: the link's own part between the values and the fields.
    const QString file = MakeSizes(Path("sizes.mdb"));
    COptionList db;
    db.SetName(QStringLiteral("D"));
    ASSERT_TRUE(ConnectSizes(db, file));
    const QByteArray stored = StoreOptionList(db);
    const QByteArray linkPart = StoreOptionList(db.m_link);
    ASSERT_TRUE(stored.contains(linkPart));
    // Each \x05 is the length byte of a five-letter name. The escapes end where they should
    // because L and G are not hexadecimal digits.
    EXPECT_TRUE(stored.endsWith(linkPart + QByteArray("\x05Label\x05Grams")));

    MessageRecorder messages;
    COptionList back;
    CArchive in2(stored);
    // Reading connects the link again from the stored bytes, so the database file must still exist
    // at this point.
    back.Serialize(in2);
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(in2.BytesLeft(), 0);
    EXPECT_TRUE(back.HasDatabaseSource());
    EXPECT_EQ(back.m_link.GetCurrentTable(), QStringLiteral("Sizes"));
    EXPECT_EQ(back.m_keyField, QStringLiteral("Label"));
    EXPECT_EQ(back.m_separateValues, 1);
    EXPECT_EQ(StoreOptionList(back), stored);
    EXPECT_EQ(g_LoadState, 0);
}

TEST_F(OptionListTest, KeysAndValuesOfUnequalLengthAreADamagedFile)
{
    CArchive out;
    COptionList base;
    base.SetName(QStringLiteral("L"));
    // The qualified call writes the base part alone. The rest of the record then follows by hand,
    // which allows two keys but only one value.
    base.CVariable::Serialize(out);
    out.WriteCount(2);
    out.WriteString(QStringLiteral("A"));
    out.WriteString(QStringLiteral("B"));
    out.WriteInt32(1);
    out.WriteCount(1);
    out.WriteString(QStringLiteral("1"));
    out.WriteUInt32(0);
    out.WriteString(QString());
    out.WriteString(QString());
    CArchive in(out.Buffer());
    COptionList read;
    EXPECT_THROW(read.Serialize(in), CArchiveException);

    // A count beyond the file ends the read as well.
    QByteArray cut = out.Buffer().left(out.Buffer().size() - 8);
    CArchive short_(cut);
    EXPECT_THROW(read.Serialize(short_), CArchiveException);
}

TEST_F(OptionListTest, ALabelWhoseOptionTableIsGoneOpensWithATypedList)
{
    tagPAPERINFO stock = CPaper::BuiltInStock();
    g_Paper.Add(stock);
    g_Paper.Select(stock.name);
    CSignData doc;
    doc.OnNewDocument();

    // The label's own link reads the parts; the option list its sizes.
    const QString parts = MakeSizes(Path("parts.mdb"), "Parts");
    g_DatabaseLink.SetKind(kSourceKindAccess);
    g_DatabaseLink.m_mode = 0;
    ASSERT_TRUE(g_DatabaseLink.Connect(parts, true));
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("Parts")));
    const QString sizes = MakeSizes(Path("sizes.mdb"));
    auto* list = static_cast<COptionList*>(g_VariableList.CreateVariable(8, QStringLiteral("Size")));
    ASSERT_TRUE(ConnectSizes(*list, sizes));
    AddOptionText(QStringLiteral("Weight"), kSourceOptionList, QStringLiteral("Size"));
    AddOptionText(QStringLiteral("Name"), kSourceDatabase, QStringLiteral("Label"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    ASSERT_TRUE(doc.DoSave(Path("label.labz")));

    // The table is gone: the link reports it and asks; Yes opens the label,
    // the option list without its source, the label's own link and fields kept.
    DropTable(sizes, "Sizes");
    {
        MessageRecorder messages;
        // Answers are used up in the order the messages appear, so both must be queued before the
        // document is opened: OK for the report, Yes for the question.
        messages.Answer(IDOK);
        messages.Answer(IDYES);
        ASSERT_TRUE(doc.OnOpenDocument(Path("label.labz")));
        ASSERT_EQ(messages.Ids().size(), 2u);
        EXPECT_EQ(messages.Ids().back(), 63063);
        EXPECT_TRUE(messages.Messages().back().text.contains(sizes));
        // The list is looked up again by type and name because the opened label brings its own
        // variables; the pointer from before opening is not used.
        auto* read = static_cast<COptionList*>(g_VariableList.FindVariable(8, QStringLiteral("Size")));
        ASSERT_NE(read, nullptr);
        EXPECT_FALSE(read->HasDatabaseSource());
        EXPECT_EQ(read->GetSerializeCount(), 1);
        EXPECT_TRUE(g_DatabaseLink.IsConnected());
        EXPECT_EQ(g_ElementList.FindByName(QStringLiteral("Name"))->GetSourceKind(), kSourceDatabase);
        // Going without the list's source does not by itself make the label
        // one to save: a save would store the list without it, which the
        // question at closing says.
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.DroppedSources(), QStringList { FormatResString(63946, { sizes }) });
        // It now behaves as a typed list with its stored (empty) options.
        g_VariableList.BeginPrint();
        EXPECT_EQ(read->GetValue(), QString());
    }

    // The file is gone and not located: the label does not open, as for the
    // label's own data file, and says which file it was.
    ASSERT_TRUE(QFile::remove(sizes));
    {
        MessageRecorder messages;
        EXPECT_FALSE(doc.OnOpenDocument(Path("label.labz")));
        // A missing file gives a single message and no question, whereas the missing table gave
        // two and let the label open.
        ASSERT_EQ(messages.Ids(), std::vector<int> { 63990 });
        EXPECT_TRUE(messages.Messages()[0].text.contains(FormatResString(63992, { QDir::cleanPath(sizes) })))
            << messages.Messages()[0].text.toStdString();
    }
}
