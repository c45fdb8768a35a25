/*
 * Exercises the element store, a database file named after a label that holds one column for each
 * element or variable the operator fills in. The tests put elements and variables into the global
 * lists, save a label through m_doc and let g_DatabaseLink open the store beside it; the label
 * must have a path first, because the store's path is derived from it. Values are then written
 * through the link and checked in the file itself through a separate SqliteProbe, so a value
 * merely held in memory would not pass. As the lists and the link are globals, the fixture resets
 * them around each test.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "database/DatabaseLink.h"
#include "database/ElementStore.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "platform/DbAccessReader.h"
#include "tests/common/SqliteProbe.h"
#include "tests/common/TestSupport.h"
#include "tests/common/ToolExport.h"
#include "tests/platform/JetFixture.h"
#include "variables/DataTree.h"
#include "variables/DateTime.h"
#include "variables/VariableList.h"

namespace {
class ElementStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        g_SaveOldFormat = false;
        tagPAPERINFO stock = CPaper::BuiltInStock();
        g_Paper.Add(stock);
        // A paper is added and selected before OnNewDocument, so the new document starts with a
        // current stock.
        g_Paper.Select(stock.name);
        m_doc.OnNewDocument();
        SetLabelSaveDialog(nullptr);
    }
    void TearDown() override
    {
        // The link is global and outlives the fixture, so it is closed here, while m_dir and the
        // store in it still exist. The save dialog handler is cleared too, because one test
        // installs a lambda that refers to its fixture and must not be called after it.
        g_DatabaseLink.Close();
        SetLabelSaveDialog(nullptr);
        ResetLabelState();
    }
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    static CElement* Keyboard(const QString& name)
    {
        CElement* e = g_ElementList.CreateElement(QStringLiteral("CText"));
        e->SetName(name);
        e->m_sourceKind = kSourceKeyboard;
        return e;
    }
    // Variables are used by an element each, or a save would drop them.
    static CVariable* Variable(int type, const QString& name)
    {
        CVariable* v = g_VariableList.CreateVariable(type, name);
        CElement* e = g_ElementList.CreateElement(QStringLiteral("CText"));
        e->SetName(QStringLiteral("Uses ") + name);
        // The source kind is computed from the variable type, so this helper holds only while the
        // variable types lie five above their matching source kinds. An element finds its variable
        // by that kind together with the name in m_sourceName.
        e->m_sourceKind = type - 5;
        e->m_sourceName = name;
        return v;
    }
    static CDateTime* Date(const QString& name, bool keyboard)
    {
        auto* v = static_cast<CDateTime*>(Variable(kTypeDateTime, name));
        // This flag decides whether the date gets a column: with 1 it is listed among the store
        // objects, with 0 it is not.
        v->m_offsetInput = keyboard ? 1 : 0;
        v->m_inputKind = 1;
        return v;
    }
    // A label saved under the name, its store opened with the given key.
    void OpenStore(const QString& label, const QString& key = QString())
    {
        // The order matters: the graph is rebuilt from the lists before saving, and the label is
        // saved before opening, since a label without a file gets no store. An ASSERT in a helper
        // leaves only the helper, so the calling test runs on after a failure here.
        ASSERT_TRUE(g_DataTree.Rebuild());
        ASSERT_TRUE(m_doc.DoSave(Path(label)));
        ASSERT_TRUE(g_DatabaseLink.OpenElementStore(m_doc, QString()));
        // The key is set straight on the link after opening. It decides the record order of a
        // later OpenRecordset and which column is cut without asking when a value is too long.
        g_DatabaseLink.m_keyField = key;
    }
    // Adds a record through the recordset and the store's own writes.
    static void AddRecord(const QStringList& columns, const QStringList& values)
    {
        // An open recordset is kept, so several calls in a row add to the same one. OpenRecordset
        // returns the number of records, and 0 is a good result for a new store, hence the test
        // for >= 0.
        ASSERT_TRUE(g_DatabaseLink.HasRecordset() || g_DatabaseLink.OpenRecordset() >= 0);
        ASSERT_TRUE(g_DatabaseLink.AddNew());
        // Values are matched to columns by index, so values needs at least as many entries as
        // columns.
        for (qsizetype i = 0; i < columns.size(); ++i)
            ASSERT_TRUE(g_DatabaseLink.SetStoreValue(columns[i], values[i]));
    }

    QTemporaryDir m_dir;
    CSignData m_doc;
};
}

TEST(ElementStorePaths, StorePathsAndTableNames)
{
    // The two names are cut at different dots. The path replaces what follows the last dot of the
    // file name, so A.old.labz gives A.old.mdb, while the table name stops at the first dot and
    // gives A. Dots in a folder name such as /l.v2 don't count, and both slash and backslash
    // separate folders. A bare store name is placed in the label's folder; a full path is used as
    // given.
    const struct {
        const char* label;
        const char* store;
        const char* full;
        const char* name;
        const char* table;
    } cases[] = {
        {"/l/A.labz", "", "/l/A.mdb", "A.mdb", "A"},
        {"/l/A.old.labz", "", "/l/A.old.mdb", "A.old.mdb", "A"},
        {"/l/Crates", "", "/l/Crates.mdb", "Crates.mdb", "Crates"},
        {"/l.v2/Crates", "", "/l.v2/Crates.mdb", "Crates.mdb", "Crates"},
        {"C:\\L\\A.labz", "", "C:\\L\\A.mdb", "A.mdb", "A"},
        {"/l/A.labz", "Shared.mdb", "/l/Shared.mdb", "Shared.mdb", "Shared"},
        {"/l/A.labz", "/data/Shared.v1.mdb", "/data/Shared.v1.mdb", "Shared.v1.mdb", "Shared"},
    };
    for (const auto& c : cases) {
        const QString label = QString::fromLatin1(c.label);
        const QString store = QString::fromLatin1(c.store);
        EXPECT_EQ(CDatabaseLink::GetStorePath(label, store, true), QString::fromLatin1(c.full)) << c.label << " " << c.store;
        EXPECT_EQ(CDatabaseLink::GetStorePath(label, store, false), QString::fromLatin1(c.name)) << c.label;
        EXPECT_EQ(CDatabaseLink::GetStoreTableName(QString::fromLatin1(c.full)), QString::fromLatin1(c.table)) << c.full;
    }
}

TEST(ElementStorePaths, CharactersAreCountedAndCutWhole)
{
    // One character that takes two UTF-16 units, so QString::size() and the character count
    // differ: three of them and "ab" are 8 units but 5 characters. Cutting "a", smile, "b" to 2
    // characters keeps 3 units, where a cut by units would split the pair.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(StoreTextLength(smile.repeated(3) + QStringLiteral("ab")), 5);
    EXPECT_EQ(StoreTextLeft(QStringLiteral("a") + smile + QStringLiteral("b"), 2), QStringLiteral("a") + smile);
    EXPECT_EQ(StoreTextLeft(QStringLiteral("abc"), 5), QStringLiteral("abc"));
}

TEST_F(ElementStoreTest, StoreIsNamedAfterTheLabelWithOneColumnPerStoreObject)
{
    Keyboard(QStringLiteral("Name"));
    Keyboard(QStringLiteral("Colour"));
    g_ElementList.CreateElement(QStringLiteral("CText"))->SetName(QStringLiteral("Fixed"));
    Variable(kTypeOptionList, QStringLiteral("colour"));
    Variable(kTypeOptionList, QStringLiteral("Size"));
    Date(QStringLiteral("Made"), false);
    Date(QStringLiteral("Shelf"), true);
    // Elements come first, then variables. The element with no keyboard source, the date without
    // input and the "Uses ..." helper elements are left out. Names that differ only in case are
    // both listed here.
    EXPECT_EQ(StoreObjectNames(), QStringList({"Name", "Colour", "colour", "Size", "Shelf"}));
    OpenStore(QStringLiteral("A.labz"));
    EXPECT_EQ(g_DatabaseLink.m_mode, 1);
    EXPECT_EQ(g_DatabaseLink.m_fileName, Path(QStringLiteral("A.mdb")));
    EXPECT_EQ(g_DatabaseLink.GetCurrentTable(), QStringLiteral("A"));
    QList<DbColumn> columns;
    ASSERT_TRUE(g_DatabaseLink.GetColumns(columns));
    // Five names give four columns, because Colour and colour are one column in the table.
    ASSERT_EQ(columns.size(), 4);
    for (const DbColumn& c : columns) {
        EXPECT_EQ(c.type, kDbVarWChar) << c.name.toStdString();
        EXPECT_EQ(c.size, 255) << c.name.toStdString();
        EXPECT_TRUE(c.nullable) << c.name.toStdString();
    }
    {
        SqliteProbe probe(Path(QStringLiteral("A.mdb")));
        EXPECT_EQ(probe.Tables(), QStringList({"A"}));
        EXPECT_EQ(probe.Columns(QStringLiteral("A")),
                  QStringList({"Name|VARCHAR(255)|0", "Colour|VARCHAR(255)|0", "Size|VARCHAR(255)|0", "Shelf|VARCHAR(255)|0"}));
    }
    // A store is opened only from no source at all.
    MessageRecorder messages;
    EXPECT_FALSE(g_DatabaseLink.OpenElementStore(m_doc, QStringLiteral("Other.mdb")));
    EXPECT_EQ(g_DatabaseLink.m_fileName, Path(QStringLiteral("A.mdb")));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Other.mdb"))));
    EXPECT_TRUE(messages.Empty());

    // A second label in the folder has a store of its own with the same table name.
    g_DatabaseLink.Close();
    // The link was closed first, as a store is opened only when nothing is linked. Saving under
    // the new name changes the document's path, and with it the store's: A.old.mdb, again with
    // table A.
    ASSERT_TRUE(m_doc.DoSave(Path(QStringLiteral("A.old.labz"))));
    ASSERT_TRUE(g_DatabaseLink.OpenElementStore(m_doc, QString()));
    EXPECT_EQ(g_DatabaseLink.m_fileName, Path(QStringLiteral("A.old.mdb")));
    SqliteProbe probe(Path(QStringLiteral("A.old.mdb")));
    EXPECT_EQ(probe.Tables(), QStringList({"A"}));
}

TEST_F(ElementStoreTest, OpeningWhileASourceIsLinkedDoesNothing)
{
    Keyboard(QStringLiteral("Name"));
    // The label has a file before the link is made, so the refusal below can come only from the
    // linked source and not from a missing path.
    ASSERT_TRUE(m_doc.DoSave(Path(QStringLiteral("A.labz"))));
    {
        // The block ends the probe, and its hold on the file, before the link connects to it.
        SqliteProbe source(Path(QStringLiteral("parts.db")));
        source.Exec(QStringLiteral("CREATE TABLE Parts (Article VARCHAR(20))"));
    }
    g_DatabaseLink.SetKind(0);
    ASSERT_TRUE(g_DatabaseLink.Connect(Path(QStringLiteral("parts.db")), true));
    g_DatabaseLink.m_mode = 0;
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("Parts")));
    EXPECT_FALSE(g_DatabaseLink.OpenElementStore(m_doc, QString()));
    EXPECT_EQ(g_DatabaseLink.m_mode, 0);
    EXPECT_EQ(g_DatabaseLink.GetCurrentTable(), QStringLiteral("Parts"));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("A.mdb"))));
    // Nor does a label without a file.
    g_DatabaseLink.Close();
    CSignData untitled;
    untitled.OnNewDocument();
    EXPECT_FALSE(g_DatabaseLink.OpenElementStore(untitled, QString()));
    // With no source linked the mode is -1, and the refused opening leaves it so.
    EXPECT_EQ(g_DatabaseLink.m_mode, -1);
}

TEST_F(ElementStoreTest, LongValuesAskToWidenOrAreCutWhole)
{
    Keyboard(QStringLiteral("Name"));
    Keyboard(QStringLiteral("Colour"));
    Keyboard(QStringLiteral("Notes"));
    Keyboard(QStringLiteral("Short"));
    OpenStore(QStringLiteral("A.labz"), QStringLiteral("Name"));
    MessageRecorder messages;
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QStringList columns{"Name", "Colour"};
    // Records go in as r2, r1, r3, so their rowids 1, 2, 3 differ from their order by key. That
    // makes a return to the right record after widening distinguishable from a return to the right
    // rowid.
    AddRecord(columns, {QStringLiteral("r2"), QStringLiteral("c2")});
    AddRecord(columns, {QStringLiteral("r1"), QStringLiteral("c1")});
    AddRecord(columns, {QStringLiteral("r3"), QString()});
    // 255 characters go in unchanged, also when they are 510 UTF-16 units.
    ASSERT_TRUE(g_DatabaseLink.SetStoreValue(QStringLiteral("Short"), smile.repeated(255)));
    // Both long writes go to r3, the record added last, which is still the current one.
    ASSERT_TRUE(g_DatabaseLink.SetStoreValue(QStringLiteral("Notes"), QString(255, QLatin1Char('n'))));
    EXPECT_TRUE(messages.Empty());
    SqliteProbe probe(Path(QStringLiteral("A.mdb")));
    // quote() prints an empty text as '' and a missing value as NULL, which a plain SELECT might
    // not tell apart.
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT quote(Colour) FROM A WHERE Name = 'r3'")), QStringList({"''"}))
        << "an empty text is stored as one";
    // Kept for comparison after the widening. The key of r3 is changed and put back in between, so
    // these rows must hold again by then.
    const QStringList before = probe.Rows(QStringLiteral("SELECT rowid, Name, Colour FROM A ORDER BY rowid"));

    // The key column is cut at once, never inside a character.
    ASSERT_TRUE(g_DatabaseLink.SetStoreValue(QStringLiteral("Name"), QString(253, QLatin1Char('k')) + smile.repeated(3)));
    // The value has 253 + 3 = 256 characters, one over the column's 255. For the key column there
    // is no question, just the notice, and the text is cut to 254: the 253 letters and one whole
    // smile, which is 255 UTF-16 units.
    EXPECT_EQ(messages.Ids(), std::vector<int>({63062}));
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("\"Name\"")));
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Name")), QString(253, QLatin1Char('k')) + smile);
    // Puts the key back, so that the sort order and the saved rows used below still hold.
    ASSERT_TRUE(g_DatabaseLink.SetStoreValue(QStringLiteral("Name"), QStringLiteral("r3")));

    // No keeps the column and cuts the value to 254 characters.
    messages.Clear();
    // Answers are queued before the call that asks, and a question takes the next one in line.
    messages.Answer(IDNO);
    ASSERT_TRUE(g_DatabaseLink.SetStoreValue(QStringLiteral("Short"), QString(256, QLatin1Char('s'))));
    // The question comes first and the notice of the cut follows, because the answer was No. 256
    // characters are one too many, yet 254 are kept, not 255.
    EXPECT_EQ(messages.Ids(), std::vector<int>({63367, 63062}));
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Short")), QString(254, QLatin1Char('s')));
    EXPECT_EQ(g_DatabaseLink.GetFieldType(QStringLiteral("Short")), kDbVarWChar);

    // Yes widens the column on a sorted recordset and comes back to the same record.
    ASSERT_EQ(g_DatabaseLink.OpenRecordset(), 3);
    // By key the order is r1, r2, r3, so position 2 is r2, whose rowid is 1.
    ASSERT_TRUE(g_DatabaseLink.MoveTo(2));
    ASSERT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Name")), QStringLiteral("r2"));
    messages.Clear();
    messages.Answer(IDYES);
    const QString wide = QString(300, QLatin1Char('w'));
    ASSERT_TRUE(g_DatabaseLink.SetStoreValue(QStringLiteral("Colour"), wide));
    EXPECT_EQ(messages.Ids(), std::vector<int>({63367}));
    EXPECT_EQ(g_DatabaseLink.GetFieldType(QStringLiteral("Colour")), kDbLongVarWChar);
    // Widening changes the table under the open recordset, so the position and the key are both
    // checked to show that the same record is current again.
    EXPECT_EQ(g_DatabaseLink.GetPosition(), 2);
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Name")), QStringLiteral("r2"));
    QStringList expected = before;
    // Row 0 is r2, as the rows are ordered by rowid. Its first two parts, "1|r2", are kept and the
    // Colour value c2 gives way to the 300 letters; the other rows must match the earlier ones
    // exactly.
    expected[0] = expected[0].section(QLatin1Char('|'), 0, 1) + QLatin1Char('|') + wide;
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT rowid, Name, Colour FROM A ORDER BY rowid")), expected)
        << "every row keeps its rowid and values; the text lands in its own record";
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT type FROM pragma_table_info('A') WHERE name = 'Colour'")), QStringList({"LONGTEXT"}));
    // A long column takes long texts without asking.
    messages.Clear();
    ASSERT_TRUE(g_DatabaseLink.SetStoreValue(QStringLiteral("Colour"), wide + wide));
    EXPECT_TRUE(messages.Empty());

    // A new record not written yet is written before the widening and gets the text.
    ASSERT_TRUE(g_DatabaseLink.AddNew());
    // The record just added has no value yet, so its first write is also the one that needs the
    // wider column.
    messages.Answer(IDYES);
    ASSERT_TRUE(g_DatabaseLink.SetStoreValue(QStringLiteral("Notes"), wide));
    EXPECT_EQ(messages.Ids(), std::vector<int>({63367}));
    EXPECT_EQ(g_DatabaseLink.GetRecordCount(), 4);
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Notes")), wide);
    // Name was not set on the new record, so it is NULL and not an empty text. Exactly one such
    // row shows that the long text landed in the new record.
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT count(*) FROM A WHERE Notes = '%1' AND Name IS NULL").arg(wide)), QStringList({"1"}));
    // Three earlier records and one new: writing the pending record before the widening must not
    // add it twice.
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT count(*) FROM A")), QStringList({"4"}));
}

TEST_F(ElementStoreTest, RenamingCarriesTheColumnItsValuesAndTheKey)
{
    CElement* name = Keyboard(QStringLiteral("Name"));
    Keyboard(QStringLiteral("Colour"));
    OpenStore(QStringLiteral("A.labz"), QStringLiteral("Name"));
    SqliteProbe probe(Path(QStringLiteral("A.mdb")));
    MessageRecorder messages;

    // In an empty table the new column comes and the old one goes; the key follows.
    ASSERT_TRUE(g_DatabaseLink.RenameElementStore(QStringLiteral("Name"), QStringLiteral("Title")));
    // Title stands after Colour although Name stood before it, so a rename moves the column to the
    // end. Columns have to be found by name, not by position.
    EXPECT_EQ(probe.Columns(QStringLiteral("A")), QStringList({"Colour|VARCHAR(255)|0", "Title|VARCHAR(255)|0"}));
    EXPECT_EQ(g_DatabaseLink.m_keyField, QStringLiteral("Title"));

    // With records, every value moves along.
    AddRecord({"Title", "Colour"}, {QStringLiteral("t1"), QStringLiteral("red")});
    AddRecord({"Title", "Colour"}, {QStringLiteral("t2"), QString()});
    ASSERT_TRUE(g_DatabaseLink.RenameElementStore(QStringLiteral("Colour"), QStringLiteral("Tint")));
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT Title, Tint FROM A ORDER BY rowid")), QStringList({"t1|red", "t2|"}));
    // Renaming a column other than the key leaves the key as it was.
    EXPECT_EQ(g_DatabaseLink.m_keyField, QStringLiteral("Title"));

    // Another letter case is the same column: nothing changes.
    const QStringList columns = probe.Columns(QStringLiteral("A"));
    // SQLite compares column names without regard to case, so adding TINT beside Tint would clash
    // with the column being renamed. Such a rename succeeds without touching the table, and the
    // old spelling stays.
    ASSERT_TRUE(g_DatabaseLink.RenameElementStore(QStringLiteral("Tint"), QStringLiteral("TINT")));
    name->SetName(QStringLiteral("TITLE"));
    // This overload takes the element with its new name already set, and the old name as the
    // argument; SetName therefore has to come first.
    ASSERT_TRUE(g_DatabaseLink.RenameElementStore(*name, QStringLiteral("Title")));
    EXPECT_EQ(probe.Columns(QStringLiteral("A")), columns);
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT Title, Tint FROM A ORDER BY rowid")), QStringList({"t1|red", "t2|"}));

    // An element whose old name has no column gets one under its new name;
    // one without a keyboard source is no concern of the store.
    CElement* extra = Keyboard(QStringLiteral("Extra"));
    ASSERT_TRUE(g_DatabaseLink.RenameElementStore(*extra, QStringLiteral("Before")));
    // From here the element isn't filled in from the keyboard, so its renaming succeeds but leaves
    // the column Extra alone.
    extra->m_sourceKind = kSourceFixed;
    extra->SetName(QStringLiteral("Gone"));
    ASSERT_TRUE(g_DatabaseLink.RenameElementStore(*extra, QStringLiteral("Extra")));
    // The three columns are Title, Tint and Extra: no column Before or Gone has been made.
    EXPECT_EQ(probe.Columns(QStringLiteral("A")).size(), 3);
    EXPECT_TRUE(g_DatabaseLink.TableHasColumn(QStringLiteral("extra")));
    EXPECT_TRUE(messages.Empty());
}

TEST_F(ElementStoreTest, RenamingAnOptionListThroughTheGraphRenamesItsColumn)
{
    Keyboard(QStringLiteral("Name"));
    CElement* colour = g_ElementList.CreateElement(QStringLiteral("CText"));
    colour->SetName(QStringLiteral("Colour"));
    colour->m_sourceKind = kSourceOptionList;
    // The element names the option list as its source and bears the same name, so renaming the
    // element is meant to carry the variable along.
    colour->m_sourceName = QStringLiteral("Colour");
    g_VariableList.CreateVariable(kTypeOptionList, QStringLiteral("Colour"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    OpenStore(QStringLiteral("A.labz"), QStringLiteral("Name"));
    AddRecord({"Name", "Colour"}, {QStringLiteral("n"), QStringLiteral("blue")});
    // The rename below runs with no recordset open, so it must work from the table alone.
    g_DatabaseLink.CloseRecordset();

    colour->SetName(QStringLiteral("Tint"));
    // SetName changes just the element. UpdateElement gets the old name, since the element no
    // longer knows it, and carries the change on to the variable and the store's column, where the
    // value blue has to survive.
    g_DataTree.UpdateElement(colour, QStringLiteral("Colour"));
    ASSERT_NE(g_VariableList.FindVariable(kTypeOptionList, QStringLiteral("Tint")), nullptr);
    SqliteProbe probe(Path(QStringLiteral("A.mdb")));
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT Name, Tint FROM A")), QStringList({"n|blue"}));
    EXPECT_FALSE(g_DatabaseLink.TableHasColumn(QStringLiteral("Colour")));
}

TEST_F(ElementStoreTest, CopyOnSaveAsAsksAndMovesTheLinkToTheCopy)
{
    Keyboard(QStringLiteral("Name"));
    OpenStore(QStringLiteral("A.labz"), QStringLiteral("Name"));
    AddRecord({"Name"}, {QStringLiteral("one")});
    const QString store = Path(QStringLiteral("A.mdb"));
    MessageRecorder messages;

    // The store's own label path: nothing to copy, nothing asked.
    EXPECT_FALSE(g_DatabaseLink.CopyElementStore(Path(QStringLiteral("A.labz"))));
    // The extension is replaced when the store path is derived, so A.lab and A.labz both lead to
    // A.mdb, the file already in use.
    EXPECT_FALSE(g_DatabaseLink.CopyElementStore(Path(QStringLiteral("A.lab"))));
    EXPECT_TRUE(messages.Empty());
    // Another letter case is another file here: it is asked for; No keeps the link.
    messages.Answer(IDNO);
    EXPECT_FALSE(g_DatabaseLink.CopyElementStore(Path(QStringLiteral("a.labz"))));
    EXPECT_EQ(messages.Ids(), std::vector<int>({63326}));
    EXPECT_EQ(g_DatabaseLink.m_fileName, store);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("a.mdb"))));

    // An existing file is replaced only when the operator says so.
    QFile other(Path(QStringLiteral("B.mdb")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // These bytes are no database, so any write to the file would show in the comparison below.
    other.write("not a store");
    other.close();
    messages.Clear();
    // Two answers for two questions in turn: Yes to making a copy, then No to replacing the
    // existing B.mdb. The second message names the file at stake, and the link stays on the first
    // store.
    messages.Answer(IDYES);
    messages.Answer(IDNO);
    EXPECT_FALSE(g_DatabaseLink.CopyElementStore(Path(QStringLiteral("B.labz"))));
    EXPECT_EQ(messages.Ids(), std::vector<int>({63326, 63327}));
    EXPECT_TRUE(messages.Messages()[1].text.contains(Path(QStringLiteral("B.mdb"))));
    EXPECT_EQ(g_DatabaseLink.m_fileName, store);
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("B.mdb"))), QByteArray("not a store"));

    // Save as through the document: the copy replaces B.mdb, the link moves to
    // it and the label saved again names it.
    messages.Clear();
    messages.Answer(IDYES);
    messages.Answer(IDYES);
    // Stands in for the save dialog: it fills in the chosen path and returns true to accept it.
    // The empty path passed to DoSave below is what makes the document ask for one.
    SetLabelSaveDialog([&](const QString&, LabelSaveChoice& choice) {
        choice.path = Path(QStringLiteral("B.labz"));
        return true;
    });
    ASSERT_TRUE(m_doc.DoSave(QString()));
    EXPECT_EQ(messages.Ids(), std::vector<int>({63326, 63327}));
    EXPECT_EQ(m_doc.GetPathName(), Path(QStringLiteral("B.labz")));
    EXPECT_EQ(g_DatabaseLink.m_fileName, Path(QStringLiteral("B.mdb")));
    EXPECT_EQ(g_DatabaseLink.m_mode, 1);
    const QByteArray label = ReadFileBytes(Path(QStringLiteral("B.labz")));
    // The label file must name the new store and no longer the old one; otherwise opening B.labz
    // would lead back to the records of A.labz.
    EXPECT_TRUE(label.contains("B.mdb"));
    EXPECT_FALSE(label.contains("A.mdb"));
    {
        SqliteProbe copy(Path(QStringLiteral("B.mdb")));
        // The table is still called A inside B.mdb, because the file is copied as it is. The table
        // name of a copied store therefore can't be derived from its file name.
        EXPECT_EQ(copy.Rows(QStringLiteral("SELECT Name FROM A")), QStringList({"one"}));
    }
    // The copy is the store now: a value written goes there, not to A.mdb.
    ASSERT_EQ(g_DatabaseLink.OpenRecordset(), 1);
    // The recordset was opened again on the copy, so AddRecord adds to that one. The copy ends
    // with two records and the original keeps its one.
    AddRecord({"Name"}, {QStringLiteral("two")});
    SqliteProbe copy(Path(QStringLiteral("B.mdb")));
    SqliteProbe original(store);
    EXPECT_EQ(copy.Rows(QStringLiteral("SELECT count(*) FROM A")), QStringList({"2"}));
    EXPECT_EQ(original.Rows(QStringLiteral("SELECT count(*) FROM A")), QStringList({"1"}));
    // No file with "copying" in its name may be left in the folder; hidden files are listed too,
    // so that one can't slip through.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QStringList{QStringLiteral("*copying*")}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(ElementStoreTest, LabelInStoreModeKeepsItsRecordsAcrossSaves)
{
    Keyboard(QStringLiteral("Name"));
    Date(QStringLiteral("Shelf"), true);
    OpenStore(QStringLiteral("A.labz"), QStringLiteral("Name"));
    // The flag and the column are set separately: the flag is saved with the label, the column
    // lives in the store. The Save that follows is needed for the flag to come back on opening.
    g_DatabaseLink.m_storeCopyQty = true;
    ASSERT_TRUE(g_DatabaseLink.AddStoreColumn(QStringLiteral("CopyQty")));
    ASSERT_TRUE(m_doc.Save());

    ASSERT_TRUE(m_doc.OnOpenDocument(Path(QStringLiteral("A.labz"))));
    EXPECT_EQ(g_LoadState, 0);
    // Opening the label alone brings back the store link with its mode, key and flag; OpenStore
    // isn't called again.
    EXPECT_EQ(g_DatabaseLink.m_mode, 1);
    EXPECT_EQ(g_DatabaseLink.m_keyField, QStringLiteral("Name"));
    EXPECT_TRUE(g_DatabaseLink.m_storeCopyQty);
    EXPECT_EQ(g_DatabaseLink.OpenRecordset(), 0);
    // Uses the empty recordset opened just above. The values go into the store and not into the
    // elements or variables.
    AddRecord({"Name", "Shelf", "CopyQty"}, {QStringLiteral("Crate"), QStringLiteral("3"), QStringLiteral("12")});
    ASSERT_TRUE(m_doc.Save());

    ASSERT_TRUE(m_doc.OnOpenDocument(Path(QStringLiteral("A.labz"))));
    ASSERT_EQ(g_DatabaseLink.OpenRecordset(), 1);
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Name")), QStringLiteral("Crate"));
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("CopyQty")), QStringLiteral("12"));
    // The document was loaded anew, so the variable is looked up by name.
    auto* shelf = static_cast<CDateTime*>(g_VariableList.FindVariable(kTypeDateTime, QStringLiteral("Shelf")));
    ASSERT_NE(shelf, nullptr);
    // The 3 was written to the store alone and not set on the variable, so the date reads its
    // input from the current record.
    EXPECT_EQ(shelf->GetSourceValue(0), QStringLiteral("3"));
}

TEST_F(ElementStoreTest, AnAccessStoreBecomesSqliteOnTheFirstColumnAdded)
{
    using namespace jetfixture;
    // The table has to be called A, the name derived from A.mdb, for the store to find it. It has
    // one row and just the Name column.
    Table store{QStringLiteral("A"), {{QStringLiteral("Name"), kText, 255}}, {}, {{QStringLiteral("kept")}}};
    QFile f(Path(QStringLiteral("A.mdb")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(BuildJet4File({store}));
    f.close();

    Keyboard(QStringLiteral("Name"));
    // The file has no column for this element, so opening the store has to add one, and that is
    // what turns the Access file into SQLite.
    Keyboard(QStringLiteral("Extra"));
    MessageRecorder messages;
    OpenStore(QStringLiteral("A.labz"));
    EXPECT_TRUE(messages.Empty());
    EXPECT_TRUE(IsSqliteFile(Path(QStringLiteral("A.mdb"))));
    // The Access file is kept under .bak beside the new one, so the records as they were can still
    // be read.
    EXPECT_TRUE(IsAccessFile(Path(QStringLiteral("A.mdb.bak"))));
    SqliteProbe probe(Path(QStringLiteral("A.mdb")));
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT name FROM pragma_table_info('A')")), QStringList({"Name", "Extra"}));
    // The existing record comes across with its value; the added column holds NULL for it, not an
    // empty text.
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT Name, Extra FROM A")), QStringList({"kept|NULL"}));
}

// A label's own SQLite file as its source is only read: a column its maker
// declared "MEMO" holds what SQLite stored there, and is read so; the file
// stays as it is.
TEST_F(ElementStoreTest, AnOutsideSqliteSourceIsReadAsItIs)
{
    if (!SqliteShellInstalled())
        GTEST_SKIP() << "the sqlite3 shell is not installed";
    const QString source = Path(QStringLiteral("parts.sqlite"));
    // The shell prints nothing when the statements succeed, so an empty result means that the
    // table was made.
    ASSERT_EQ(RunSqliteShell(source,
                  QStringLiteral("CREATE TABLE \"Parts\" (\"Article\" MEMO, \"Name\" VARCHAR(20)); "
                                 "INSERT INTO \"Parts\" VALUES ('00123', 'Bolt')")),
        QString());
    // Taken before the link connects, so that a change made by connecting, reading or closing
    // would also show.
    const QByteArray before = ReadFileBytes(source);
    g_DatabaseLink.SetKind(0);
    ASSERT_TRUE(g_DatabaseLink.Connect(source, true));
    g_DatabaseLink.m_mode = 0;
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("Parts")));
    ASSERT_EQ(g_DatabaseLink.OpenRecordset(), 1);
    // MEMO matches none of SQLite's text type names, so the column has numeric affinity and
    // '00123' is stored as the integer 123. The leading zeros are lost in the file itself, not in
    // the reading.
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Article")), QStringLiteral("123"));
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Name")), QStringLiteral("Bolt"));
    MessageRecorder quiet;
    // In mode 0 the link reads an outside source, so a store write is refused. The recorder
    // catches a message that may come with the refusal.
    EXPECT_FALSE(g_DatabaseLink.SetStoreValue(QStringLiteral("Article"), QStringLiteral("00124")));
    g_DatabaseLink.Close();
    // Compared after Close, so that anything written on closing would count as well.
    EXPECT_EQ(ReadFileBytes(source), before);
}
