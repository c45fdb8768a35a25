/*
 * Drives CDatabaseLink over delimited text files and checks the SCHEMA.INI section it writes and
 * reads, the columns and records it opens, the part of a label file it stores, and what follows
 * when a label's source does not open. Write puts data files and SCHEMA.INI into the temporary
 * folder of the test. Many tests work on g_DatabaseLink and g_ViewList, which outlive a test, so
 * SetUp and TearDown put them back. The bytes from StoreTextSource and TextPart are what a later
 * Serialize reads. A link needs its kind before it connects, and its table opened before it is
 * asked for records.
 */
#include <QDir>
#include <QLocale>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/core/Preferences.h"
#include "database/DatabaseLink.h"
#include "database/ViewList.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "platform/StringTable.h"
#include "platform/Archive.h"
#include "platform/LocalPath.h"
#include "tests/common/TestSupport.h"
#include "tests/common/TextSource.h"
#include "variables/DataTree.h"

namespace {
class TextSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        g_ViewList.RemoveAll();
        // A search function left from another test may refer to that test's local variables, as
        // the one in ReadingMergesTheLabelsView does, so none may stay set between tests.
        CDatabaseLink::SetFileSearch(nullptr);
        // The shared link keeps the text settings of the test before.
        g_DatabaseLink.m_delimiter = ',';
        g_DatabaseLink.m_charSet = 0;
        g_DatabaseLink.m_header = false;
        g_DatabaseLink.m_fieldSchema.clear();
        g_DatabaseLink.m_keyField.clear();
        g_DatabaseLink.m_firstFieldCopies = false;
        g_DatabaseLink.m_excelHeader = true;
        g_DatabaseLink.m_storeCopyQty = false;
    }
    void TearDown() override
    {
        // The link is closed while its files still stand: m_dir is deleted with the fixture
        // object, after TearDown.
        g_DatabaseLink.Close();
        g_ViewList.RemoveAll();
        g_ZipExportMode = false;
        g_ZipDatabasePrefix.clear();
        CDatabaseLink::SetFileSearch(nullptr);
        ResetLabelState();
    }
    // Makes the folders on the way, replaces a file of that name and returns its full path. The
    // bytes go out as given, so each test decides its own line ends. The open is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QByteArray SchemaIni() { return ReadFileBytes(m_dir.filePath(QStringLiteral("SCHEMA.INI"))); }
    QTemporaryDir m_dir;
};

// An archive made empty takes what Serialize writes, while one made from bytes has Serialize read
// them. The result is the link's part alone, without the rest of a label.
QByteArray StoreTextSource(CDatabaseLink& link)
{
    CArchive ar;
    link.Serialize(ar);
    return ar.Buffer();
}

QByteArray StoredString(const QString& text)
{
    CArchive ar;
    ar.WriteString(text);
    return ar.Buffer();
}

// Turns each field into one text such as Qty:Long, so that a list compares in one step and a
// failure prints readably.
QStringList Rows(const QList<tagFIELDSCHEMA>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.name + QLatin1Char(':') + r.type;
    return out;
}

// A text source's part of the label file, as this program writes it.
QByteArray TextPart(const QString& path, const QString& sql, const QString& view, char delimiter,
                    const QList<tagFIELDSCHEMA>& schema = {})
{
    // The order must stay in step with Serialize: the kind as the third number, five strings for
    // file, table, statement, view and key field, the delimiter as one byte, the counted fields
    // and at the end the seven syntax characters. A value too many or too few shows in the
    // BytesLeft check after reading.
    CArchive ar;
    ar.WriteUInt32(1);
    ar.WriteUInt32(0);
    ar.WriteUInt32(12);
    ar.WriteString(path);
    ar.WriteString(QStringLiteral("parts#csv"));
    ar.WriteString(sql);
    ar.WriteString(view);
    ar.WriteString(QString());
    ar.WriteByte(quint8(delimiter));
    ar.WriteUInt32(0);
    ar.WriteUInt32(1);
    ar.WriteUInt32(quint32(schema.size()));
    for (const auto& f : schema) {
        ar.WriteString(f.name);
        ar.WriteString(f.type);
    }
    ar.WriteUInt32(0);
    ar.WriteUInt32(1);
    ar.WriteUInt32(0);
    ar.WriteRaw("[]\"\"##%");
    return ar.Buffer();
}
}

TEST_F(TextSourceTest, SchemaIniSectionIsWrittenBesideWhatTheFileHolds)
{
    const QString data = Write(QStringLiteral("parts.csv"), "Name;Qty\r\nBolt;12\r\n");
    // This section belongs to another file and has a comment and a column number of its own. It
    // must come through both writes byte for byte.
    const QByteArray foreign = "; written by hand\r\n[other.csv]\r\nFormat=TabDelimited\r\nCol3=\"X\" Text\r\n";
    Write(QStringLiteral("SCHEMA.INI"), foreign);
    CDatabaseLink link;
    link.SetKind(12);
    link.m_fileName = data;
    link.m_delimiter = ';';
    link.m_header = true;
    link.m_charSet = 1;
    link.m_fieldSchema = {{QStringLiteral("Name"), QStringLiteral("Text")}, {QStringLiteral("Qty"), QStringLiteral("Long")}};
    MessageRecorder messages;
    ASSERT_TRUE(link.WriteSchemaIni());
    // The new section follows after an empty line. m_charSet 1 is written as OEM and 0 as ANSI,
    // m_header as True or False, the semicolon in brackets after Delimited, and the fields as Col
    // entries counted from 1 with their names in quotes.
    EXPECT_EQ(SchemaIni(), foreign + "\r\n[parts.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nMaxScanRows=25\r\n"
                                     "CharacterSet=OEM\r\nCol1=\"Name\" Text\r\nCol2=\"Qty\" Long\r\n");

    CDatabaseLink read;
    read.SetKind(12);
    read.m_fileName = data;
    // A field from before shows that reading takes three settings and empties the field list; the
    // Col entries of the section do not end up in it.
    read.m_fieldSchema = {{QStringLiteral("Old"), QStringLiteral("Text")}};
    read.ReadSchemaIni();
    EXPECT_EQ(read.m_delimiter, ';');
    EXPECT_TRUE(read.m_header);
    EXPECT_EQ(read.m_charSet, 1);
    EXPECT_TRUE(read.m_fieldSchema.isEmpty());

    // Rewritten in place: a tab is TabDelimited, the entry beyond the new
    // schema stays, and the foreign section is untouched.
    link.m_delimiter = '\t';
    link.m_header = false;
    link.m_charSet = 0;
    link.m_fieldSchema = {{QStringLiteral("Name"), QStringLiteral("Memo")}};
    ASSERT_TRUE(link.WriteSchemaIni());
    EXPECT_EQ(SchemaIni(), foreign + "\r\n[parts.csv]\r\nColNameHeader=False\r\nFormat=TabDelimited\r\nMaxScanRows=25\r\n"
                                     "CharacterSet=ANSI\r\nCol1=\"Name\" Memo\r\nCol2=\"Qty\" Long\r\n");
    EXPECT_TRUE(messages.Empty());
}

TEST_F(TextSourceTest, ReadSchemaIniTakesOnlyASectionWrittenExactly)
{
    const QString data = Write(QStringLiteral("parts.csv"), "a\n");
    // A section is taken whole or not at all: a delimiter of two characters, true or delimited in
    // lower case, a missing CharacterSet or another file's section leaves the link as it was. The
    // section's name and the keys may differ in case and blanks around a value do not count, but
    // the blank inside Delimited( ) is the delimiter itself.
    struct Case {
        const char* section;
        bool taken;
        char delimiter;
        bool header;
        int charSet;
    } cases[] = {
        {"[parts.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;;)\r\nCharacterSet=OEM\r\n", false, '|', false, 0},
        {"[parts.csv]\r\nColNameHeader=true\r\nFormat=Delimited(;)\r\nCharacterSet=OEM\r\n", false, '|', false, 0},
        {"[parts.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\n", false, '|', false, 0},
        {"[parts.csv]\r\nColNameHeader=True\r\nFormat=delimited(;)\r\nCharacterSet=OEM\r\n", false, '|', false, 0},
        {"[other.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\nCharacterSet=OEM\r\n", false, '|', false, 0},
        {"[parts.csv]\r\nColNameHeader=False\r\nFormat=TabDelimited\r\nCharacterSet=ANSI\r\n", true, '\t', false, 0},
        {"[PARTS.CSV]\r\ncolnameheader = True \r\nFormat=CSVDelimited\r\nCharacterSet=OEM\r\n", true, ',', true, 1},
        {"[parts.csv]\r\nColNameHeader=True\r\nFormat=Delimited( )\r\nCharacterSet=ANSI\r\n", true, ' ', true, 0},
    };
    for (const Case& c : cases) {
        Write(QStringLiteral("SCHEMA.INI"), c.section);
        CDatabaseLink link;
        link.SetKind(12);
        link.m_fileName = data;
        // No section here names '|' as its delimiter, so finding it afterwards shows that nothing
        // was taken. The field Kept works the same way: it is gone exactly when the section was
        // accepted.
        link.m_delimiter = '|';
        link.m_fieldSchema = {{QStringLiteral("Kept"), QStringLiteral("Text")}};
        link.ReadSchemaIni();
        EXPECT_EQ(link.m_delimiter, c.delimiter) << c.section;
        EXPECT_EQ(link.m_header, c.header) << c.section;
        EXPECT_EQ(link.m_charSet, c.charSet) << c.section;
        EXPECT_EQ(link.m_fieldSchema.isEmpty(), c.taken) << c.section;
    }
}

TEST_F(TextSourceTest, TableNamesOfFolderBasedKinds)
{
    // For kind 12 the table is the file name with its first dot turned into #, so a.b.csv gives
    // a#b.csv, and a name without a dot stays as it is. Kinds 2 and 5 keep what stands before the
    // first dot, which is a for a.b.dbf. For kinds 0, 7 and 13 the call returns false and must
    // leave its argument alone. A backslash separates folders too.
    struct Case {
        int kind;
        const char* path;
        bool folderBased;
        const char* table;
    } cases[] = {
        {12, "/data/a.b.csv", true, "a#b.csv"},  {12, "C:\\D\\parts.csv", true, "parts#csv"},
        {12, "/data/plain", true, "plain"},       {2, "/data/a.b.dbf", true, "a"},
        {5, "/data/stock.db", true, "stock"},     {0, "/data/x.mdb", false, "untouched"},
        {7, "/data/x.xls", false, "untouched"},   {13, "DSN=x", false, "untouched"},
    };
    for (const Case& c : cases) {
        CDatabaseLink link;
        link.SetKind(c.kind);
        link.m_fileName = QString::fromLatin1(c.path);
        QString table = QStringLiteral("untouched");
        EXPECT_EQ(link.GetFileTableName(table), c.folderBased) << c.path;
        EXPECT_EQ(table, QString::fromLatin1(c.table)) << c.path;
    }
    // The section of a name with two dots is the whole name.
    const QString data = Write(QStringLiteral("a.b.csv"), "x\n");
    CDatabaseLink link;
    link.SetKind(12);
    link.m_fileName = data;
    ASSERT_TRUE(link.WriteSchemaIni());
    EXPECT_TRUE(SchemaIni().startsWith("[a.b.csv]\r\n"));
}

TEST_F(TextSourceTest, AnUnwritableSchemaIniIsToldOnceAndTheLinksSettingsRead)
{
    const QString data = Write(QStringLiteral("stock.txt"), "Art;Qty\nA-1;3\nB-2;4\n");
    // A folder where the file should be: no one, not even root, writes it.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("SCHEMA.INI")));
    CDatabaseLink& link = g_DatabaseLink;
    link.SetKind(12);
    link.m_fileName = data;
    link.m_delimiter = ';';
    link.m_header = true;
    MessageRecorder messages;
    EXPECT_FALSE(link.WriteSchemaIni());
    EXPECT_FALSE(link.WriteSchemaIni());
    ASSERT_EQ(messages.Ids(), std::vector<int>({64502}));
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("stock.txt")));

    // A section that cannot be written does not stop the link: it connects, and the number of
    // messages stays at one through the calls below.
    ASSERT_TRUE(link.Connect(data, true));
    QString table;
    ASSERT_TRUE(link.GetFileTableName(table));
    ASSERT_TRUE(link.OpenTable(table));
    QList<DbColumn> columns;
    ASSERT_TRUE(link.GetColumns(columns));
    ASSERT_EQ(columns.size(), 2) << "split by the link's ';', not the default ','";
    EXPECT_EQ(columns[1].name, QStringLiteral("Qty"));
    EXPECT_EQ(messages.Ids().size(), 1u);

    // A name that would end its quotes early is not written either.
    const QString other = Write(QStringLiteral("sub/other.csv"), "a\n");
    CDatabaseLink quoted;
    quoted.SetKind(12);
    quoted.m_fileName = other;
    quoted.m_fieldSchema = {{QStringLiteral("say \"hi\""), QStringLiteral("Text")}};
    EXPECT_FALSE(quoted.WriteSchemaIni());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("sub/SCHEMA.INI"))));
}

TEST_F(TextSourceTest, ATextSourceConnectsListsItsTypeWordsFindsAndSorts)
{
    const QString data = Write(QStringLiteral("parts.csv"), "Art,Qty,Price,Made,Note\r\nB-2,12,2.5,2024-03-01,x\r\n"
                                                            "A-1,3,1.25,2024-01-15,\"y, z\"\r\n");
    MessageRecorder messages;
    CDatabaseLink& link = g_DatabaseLink;
    link.SetKind(12);
    ASSERT_TRUE(link.Connect(data, true));
    QString table;
    ASSERT_TRUE(link.GetFileTableName(table));
    ASSERT_TRUE(link.OpenTable(table));
    QList<tagFIELDSCHEMA> rows;
    int selection = -1;
    link.FillFieldList(rows, selection);
    // Decimals written with '.' are numbers only where this session hands
    // them over as the file writes them.
    // Dates without a SCHEMA.INI that says so stay the file's text.
    const QString price = QLocale().decimalPoint() == QStringLiteral(",") ? QStringLiteral("Price:Text") : QStringLiteral("Price:Double");
    EXPECT_EQ(Rows(rows), QStringList({"Art:Text", "Qty:Long", price, "Made:Text", "Note:Text"}));
    EXPECT_EQ(selection, 0);
    EXPECT_FALSE(link.HasRecordset()) << "the recordset opened for the list is closed again";

    // What wizard page 5 does: a field retyped, written and read again over
    // a section whose longer list of before still names a column the file
    // no longer has; the list then shows the same words.
    Write(QStringLiteral("SCHEMA.INI"), "[parts.csv]\r\nCol6=\"Weight\" Double\r\n");
    rows[1].type = QStringLiteral("Currency");
    link.m_fieldSchema = rows;
    // The section takes ColNameHeader from this flag, which SetUp cleared. With False in it the
    // line of names would be read as a record.
    link.m_header = true;
    ASSERT_TRUE(link.WriteSchemaIni());
    ASSERT_TRUE(SchemaIni().contains("Col6=\"Weight\" Double"));
    // The source was opened before the section was written, so it is opened again for the retyped
    // Qty to show.
    ASSERT_TRUE(link.Reconnect());
    QList<tagFIELDSCHEMA> again;
    // The key does two jobs from here on: FillFieldList selects its row, and OpenRecordset sorts
    // by it, which puts A-1 before B-2 against the order of the file.
    link.m_keyField = QStringLiteral("Art");
    link.FillFieldList(again, selection);
    EXPECT_EQ(Rows(again), Rows(rows));
    EXPECT_EQ(selection, 0);

    EXPECT_EQ(link.OpenRecordset(), 2);
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Art")), QStringLiteral("A-1")) << "sorted by the key";
    // The quoted comma is part of the value and does not split it. The search after this one finds
    // x by X, since case is ignored.
    EXPECT_TRUE(link.FindRecord(QStringLiteral("Note"), QStringLiteral("y, z")));
    EXPECT_TRUE(link.FindRecord(QStringLiteral("Note"), QStringLiteral("X")));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Art")), QStringLiteral("B-2"));
    // As text 12 would come before 3; as numbers 3 is first and 12 is last.
    ASSERT_TRUE(link.SortByField(QStringLiteral("Qty")));
    ASSERT_TRUE(link.MoveFirst());
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Qty")), QStringLiteral("3")) << "numbers sort as numbers";
    ASSERT_TRUE(link.MoveLast());
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Qty")), QStringLiteral("12"));
    EXPECT_EQ(link.OpenRecordset(QStringLiteral("[Made] < #2024-02-01#")), 1);
    EXPECT_TRUE(messages.Empty());

    // A value that its column cannot hold opens with the file: the record
    // shows it as written and tells it apart; the others read as they are.
    const QString bad = Write(QStringLiteral("bad.csv"), "Qty\n1\n2\nlots\n");
    // This replaces the SCHEMA.INI written for parts.csv. The name in Col1 stands without quotes
    // and is still matched to the column, and Long is the type that the word lots cannot meet.
    Write(QStringLiteral("SCHEMA.INI"), "[bad.csv]\r\nColNameHeader=True\r\nCol1=Qty Long\r\n");
    CDatabaseLink other;
    other.SetKind(12);
    ASSERT_TRUE(other.Connect(bad, true));
    QString badTable;
    ASSERT_TRUE(other.GetFileTableName(badTable));
    ASSERT_TRUE(other.OpenTable(badTable));
    ASSERT_EQ(other.OpenRecordset(), 3);
    QStringList read;
    // Records count from 1. IsValueRefused finds the field whatever the case of its name and hands
    // back the text and the type it failed, so the third record reads "lots refused: lots is no
    // Long" while 1 and 2 get no addition.
    for (int record = 1; record <= 3; ++record) {
        ASSERT_TRUE(other.MoveTo(record));
        QString value;
        QString type;
        read << other.GetFieldText(QStringLiteral("Qty"))
                + (other.IsValueRefused(QStringLiteral("qty"), &value, &type) ? QStringLiteral(" refused: %1 is no %2").arg(value, type)
                                                                               : QString());
    }
    EXPECT_EQ(read, QStringList({ "1", "2", "lots refused: lots is no Long" }));
    EXPECT_TRUE(messages.Empty());
}

TEST_F(TextSourceTest, LabelFilePartOfATextSourceIsWrittenAndReadBack)
{
    const QString data = Write(QStringLiteral("parts.csv"), "Art;Qty\r\nB-2;12\r\nA-1;3\r\n");
    const QList<tagFIELDSCHEMA> schema = {{QStringLiteral("Art"), QStringLiteral("Text")},
                                          {QStringLiteral("Qty"), QStringLiteral("Long")}};
    CDatabaseLink& link = g_DatabaseLink;
    link.SetKind(12);
    link.m_delimiter = ';';
    link.m_header = true;
    link.m_fieldSchema = schema;
    link.m_fileName = data;
    ASSERT_TRUE(link.WriteSchemaIni());
    ASSERT_TRUE(link.Connect(data, true));
    link.m_mode = 0;
    ASSERT_TRUE(link.OpenTable(QStringLiteral("parts#csv")));
    link.m_keyField = QStringLiteral("Art");
    const QByteArray bytes = StoreTextSource(link);
    // Built value by value from the settings above, so that a change in the stored layout shows
    // here. Statement and view are empty because the link opened a table and no query; the key
    // field is the last of the five strings.
    CArchive expected;
    expected.WriteUInt32(1);
    expected.WriteUInt32(0);
    expected.WriteUInt32(12);
    expected.WriteString(data);
    expected.WriteString(QStringLiteral("parts#csv"));
    expected.WriteString(QString());
    expected.WriteString(QString());
    expected.WriteString(QStringLiteral("Art"));
    expected.WriteByte(';');
    expected.WriteUInt32(0);
    expected.WriteUInt32(1);
    expected.WriteUInt32(2);
    for (const char* s : {"Art", "Text", "Qty", "Long"})
        expected.WriteString(QString::fromLatin1(s));
    expected.WriteUInt32(0);
    expected.WriteUInt32(1);
    expected.WriteUInt32(0);
    expected.WriteRaw("[]\"\"##%");
    EXPECT_EQ(Hex(bytes), Hex(expected.Buffer()));

    // Read into a link that holds other settings, with SCHEMA.INI gone:
    // reading opens the source with the label's settings and writes nothing.
    link.Close();
    // With ',' the line Art;Qty would be a single column, so the records below come out right only
    // if the label's ';' was taken.
    link.m_delimiter = ',';
    link.m_header = false;
    ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("SCHEMA.INI"))));
    MessageRecorder messages;
    CArchive in(bytes);
    link.Serialize(in);
    // A byte left over would mean that reading and writing disagree about the layout.
    EXPECT_EQ(in.BytesLeft(), 0);
    EXPECT_TRUE(messages.Empty());
    // The state is 0 after a reading without trouble. Other tests here see 1 for a source that did
    // not open and 4 for a cancelled reading.
    EXPECT_EQ(g_LoadState, 0);
    ASSERT_TRUE(link.IsConnected());
    EXPECT_EQ(link.m_delimiter, ';');
    EXPECT_TRUE(link.m_header);
    EXPECT_EQ(link.m_fieldSchema, schema);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("SCHEMA.INI"))));
    EXPECT_EQ(link.OpenRecordset(), 2);
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Art")), QStringLiteral("A-1"));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Qty")), QStringLiteral("3"));
}

TEST_F(TextSourceTest, ZipExportStoresTheDataFileBesideTheLabel)
{
    const QString data = Write(QStringLiteral("source/parts.csv"), "Art,Qty\nA-1,3\n");
    CDatabaseLink& link = g_DatabaseLink;
    link.SetKind(12);
    link.m_header = true;
    ASSERT_TRUE(link.Connect(data, true));
    link.m_mode = 0;
    ASSERT_TRUE(link.OpenTable(QStringLiteral("parts#csv")));
    g_StoreRelativePaths = 1; // the export's branch comes first
    struct Case {
        const char* prefix;
        const char* unpacked; // where the unpacked archive holds the file
    } cases[] = {{".\\", "unpacked1/parts.csv"}, {".\\data\\", "unpacked2/data/parts.csv"}};
    int n = 0;
    for (const Case& c : cases) {
        // The number picks the folder unpacked1 or unpacked2 further down, so the paths in cases
        // must keep to this order.
        ++n;
        g_ZipExportMode = true;
        g_ZipDatabasePrefix = QString::fromLatin1(c.prefix);
        const QByteArray bytes = StoreTextSource(link);
        g_ZipExportMode = false;
        EXPECT_TRUE(bytes.contains(StoredString(QString::fromLatin1(c.prefix) + QStringLiteral("parts.csv")))) << c.prefix;

        // The copy holds one record more than the source, 2 against 1, so the count below tells
        // which of the two files was opened.
        const QString copy = Write(QString::fromLatin1(c.unpacked), "Art,Qty\nA-1,3\nB-2,4\n");
        g_LabelFolder = m_dir.filePath(QStringLiteral("unpacked%1/").arg(n));
        MessageRecorder messages;
        CArchive in(bytes);
        // link and g_DatabaseLink are the same object, so what is read here takes the place of the
        // source. That is why the loop ends by connecting to the source again.
        g_DatabaseLink.Close();
        g_DatabaseLink.Serialize(in);
        EXPECT_TRUE(messages.Empty()) << c.prefix;
        ASSERT_TRUE(g_DatabaseLink.IsConnected()) << c.prefix;
        EXPECT_EQ(MapStoredPath(g_DatabaseLink.m_fileName), copy);
        EXPECT_EQ(g_DatabaseLink.OpenRecordset(), 2) << "the copy's records";
        // Back to the source for the next export.
        g_DatabaseLink.Close();
        ASSERT_TRUE(link.Connect(data, true));
        link.m_mode = 0;
        ASSERT_TRUE(link.OpenTable(QStringLiteral("parts#csv")));
    }
}

TEST_F(TextSourceTest, ReadingMergesTheLabelsView)
{
    const QString data = Write(QStringLiteral("parts.csv"), "Art,Qty\nA-1,3\nB-2,12\n");
    // The two statements part the two records: Qty over 5 gives B-2 and Qty under 5 gives A-1.
    const QString big = QStringLiteral("SELECT * FROM [parts#csv] WHERE [Qty] > 5");
    const QString small = QStringLiteral("SELECT * FROM [parts#csv] WHERE [Qty] < 5");
    // The blocks below build on each other, since g_ViewList keeps the view Big from one to the
    // next, and changing their order changes what is asked. The link is closed and the load state
    // reset before each reading.
    auto read = [&](const QByteArray& part) {
        g_DatabaseLink.Close();
        g_LoadState.Reset();
        CArchive in(part);
        g_DatabaseLink.Serialize(in);
        EXPECT_EQ(in.BytesLeft(), 0);
    };
    {
        // No view of that name: the label's view joins the list.
        MessageRecorder messages;
        read(TextPart(data, big, QStringLiteral("Big"), ','));
        EXPECT_TRUE(messages.Empty());
        QString sql;
        ASSERT_TRUE(g_ViewList.Lookup(QStringLiteral("Big"), sql));
        EXPECT_EQ(sql, big);
        EXPECT_TRUE(g_DatabaseLink.IsConnected());
        EXPECT_EQ(g_DatabaseLink.GetRecordCount(), 1);
        // Writing names the view whose statement the link uses, in any case.
        g_DatabaseLink.m_sql = big.toLower();
        EXPECT_TRUE(StoreTextSource(g_DatabaseLink)
                        .contains(StoredString(big.toLower()) + StoredString(QStringLiteral("Big"))));
    }
    {
        // The same statement in another case: nothing asked, nothing changed.
        MessageRecorder messages;
        read(TextPart(data, big.toUpper(), QStringLiteral("Big"), ','));
        EXPECT_TRUE(messages.Empty());
        QString sql;
        g_ViewList.Lookup(QStringLiteral("Big"), sql);
        EXPECT_EQ(sql, big);
        EXPECT_EQ(g_DatabaseLink.m_sql, big.toUpper());
    }
    {
        // Yes: the list takes the label's statement.
        MessageRecorder messages;
        // The answer has to be set before the reading, as the question comes up inside Serialize.
        messages.Answer(IDYES);
        read(TextPart(data, small, QStringLiteral("Big"), ','));
        ASSERT_EQ(messages.Ids(), std::vector<int>({63303}));
        EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("\"Big\"")));
        QString sql;
        g_ViewList.Lookup(QStringLiteral("Big"), sql);
        EXPECT_EQ(sql, small);
        EXPECT_EQ(g_DatabaseLink.m_sql, small);
        EXPECT_EQ(g_LoadState, 0);
    }
    {
        // No: the label takes the list's statement.
        g_ViewList.SetAt(QStringLiteral("Big"), big);
        MessageRecorder messages;
        messages.Answer(IDNO);
        read(TextPart(data, small, QStringLiteral("Big"), ','));
        EXPECT_EQ(messages.Ids(), std::vector<int>({63303}));
        QString sql;
        g_ViewList.Lookup(QStringLiteral("Big"), sql);
        EXPECT_EQ(sql, big);
        EXPECT_EQ(g_DatabaseLink.m_sql, big);
        EXPECT_TRUE(g_DatabaseLink.IsConnected());
        // B-2 has 12 and so meets the list's statement; the label's own would have given A-1.
        EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Art")), QStringLiteral("B-2"));
    }
    {
        // Cancel: the label is not opened; its file is neither searched for
        // nor connected, and no further question is asked.
        int searched = 0;
        CDatabaseLink::SetFileSearch([&](QString&) {
            ++searched;
            return IDOK;
        });
        MessageRecorder messages;
        messages.Answer(IDCANCEL);
        // The file does not exist, so a reading that went on past the question would have to look
        // for it, and searched would show that.
        read(TextPart(m_dir.filePath(QStringLiteral("gone.csv")), small, QStringLiteral("Big"), ','));
        EXPECT_EQ(messages.Ids(), std::vector<int>({63303}));
        EXPECT_EQ(g_LoadState, 4);
        EXPECT_EQ(searched, 0);
        EXPECT_FALSE(g_DatabaseLink.IsConnected());
        QString sql;
        g_ViewList.Lookup(QStringLiteral("Big"), sql);
        EXPECT_EQ(sql, big);
    }
}

// Reading a label writes no SCHEMA.INI, whether its source opens or is
// refused. The file is read with the label's settings laid over the section
// that is there, at opening and at every later read.
TEST_F(TextSourceTest, ReadingALabelWritesNoSchemaIni)
{
    // Does the work of TextPart with the table's name left open, which the refused cases need, and
    // with ';' and the fields Art and Qty fixed.
    auto part = [](const QString& path, const QString& table) {
        CArchive ar;
        ar.WriteUInt32(1);
        ar.WriteUInt32(0);
        ar.WriteUInt32(12);
        for (const QString& text : { path, table, QString(), QString(), QString() })
            ar.WriteString(text);
        ar.WriteByte(';');
        ar.WriteUInt32(0);
        ar.WriteUInt32(1);
        ar.WriteUInt32(2);
        for (const char* s : { "Art", "Text", "Qty", "Long" })
            ar.WriteString(QString::fromLatin1(s));
        ar.WriteUInt32(0);
        ar.WriteUInt32(1);
        ar.WriteUInt32(0);
        ar.WriteRaw("[]\"\"##%");
        return ar.Buffer();
    };
    // The length is given because the text holds a zero byte: 8 bytes for the first line and 5 for
    // the second. Without it the array would end after the A.
    Write(QStringLiteral("binary.csv"), QByteArray("Art;Qty\nA\0;1\n", 13));
    Write(QStringLiteral("parts.csv"), "Art;Qty;Note\nA-1;3;x\n");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.csv")));
    // An ordinary open for reading waits until someone opens the pipe for writing, and nobody does
    // here. The source must be refused before that, or the test would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("pipe.csv"))).constData(), 0600), 0);
    const struct {
        const char* file;
        const char* table;
    } refused[] = {
        { "pipe.csv", "pipe#csv" }, // no regular file
        { "folder.csv", "folder#csv" }, // a folder
        { "binary.csv", "binary#csv" }, // no text
        { "parts.csv", "other#csv" }, // read, but the label's table is not there
    };
    CDatabaseLink& link = g_DatabaseLink;
    for (const auto& c : refused) {
        MessageRecorder messages;
        CArchive in(part(m_dir.filePath(QString::fromLatin1(c.file)), QString::fromLatin1(c.table)));
        link.Serialize(in);
        EXPECT_FALSE(link.IsConnected()) << c.file;
        EXPECT_EQ(g_LoadState, 1) << c.file;
        EXPECT_EQ(messages.Ids().back(), 63063) << c.file;
        EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("SCHEMA.INI")))) << c.file;
        // Put back so that the 1 checked in the next pass was set by that pass.
        g_LoadState.Reset();
    }

    // An older section names a third column that the label does not: the
    // opening reads it with the label's settings over that section, as every
    // later read does, and the section stays as it was.
    Write(QStringLiteral("SCHEMA.INI"), "[parts.csv]\r\nCol3=Note Text\r\n");
    MessageRecorder messages;
    CArchive in(part(m_dir.filePath(QStringLiteral("parts.csv")), QStringLiteral("parts#csv")));
    link.Serialize(in);
    ASSERT_TRUE(link.IsConnected());
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(SchemaIni(), QByteArray("[parts.csv]\r\nCol3=Note Text\r\n"));
    // Three columns are expected although the label names two, as the file and the older section
    // both have Note. The ASSERTs on the sizes keep the index and the loop below within the lists.
    QList<DbColumn> atOpening;
    ASSERT_TRUE(link.GetColumns(atOpening));
    ASSERT_TRUE(link.Reconnect());
    QList<DbColumn> later;
    ASSERT_TRUE(link.GetColumns(later));
    ASSERT_EQ(atOpening.size(), 3);
    EXPECT_EQ(atOpening[2].name, QStringLiteral("Note"));
    ASSERT_EQ(later.size(), atOpening.size());
    for (qsizetype i = 0; i < later.size(); ++i)
        EXPECT_EQ(later[i].name, atOpening[i].name);
}

// A label whose text source no longer opens (its file now holds no text)
// asks whether to open without it, naming the file by its local path, the
// label's relative path resolved; Yes opens the label as it is in memory
// without marking it changed, and names the source for the question when
// it closes. Saving it then stores it without the source.
TEST_F(TextSourceTest, ALabelOpenedWithoutItsTextSourceIsNotChangedByThat)
{
    tagPAPERINFO stock = CPaper::BuiltInStock();
    g_Paper.Add(stock);
    g_Paper.Select(stock.name);
    const QString csv = Write(QStringLiteral("data/parts.csv"), "Art,Qty\r\nA-1,3\r\n");
    const QString label = m_dir.filePath(QStringLiteral("labels/shelf.labz"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(label).absolutePath()));
    {
        CSignData document;
        document.OnNewDocument();
        // A fatal failure inside a helper leaves only the helper; the macro makes it end the test
        // as well.
        ASSERT_NO_FATAL_FAILURE(LinkTextSource(csv, true));
        auto* text = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
        text->SetName(QStringLiteral("Article"));
        text->SetDataSource(kSourceDatabase, QStringLiteral("Art"));
        ASSERT_TRUE(g_DataTree.Rebuild());
        // The setting is shared, so it is put back before the result of the save is checked: a
        // failed ASSERT leaves the function at once.
        const int relative = g_StoreRelativePaths;
        g_StoreRelativePaths = 1;
        const bool saved = document.DoSave(label);
        g_StoreRelativePaths = relative;
        ASSERT_TRUE(saved);
        document.OnNewDocument();
    }
    const QByteArray written = ReadFileBytes(label);
    ASSERT_TRUE(written.contains(StoredString(QStringLiteral("..\\..\\data\\parts.csv")))) << "the label names its source relatively";
    Write(QStringLiteral("data/parts.csv"), QByteArray("Art,Qty\r\nA\0,1\r\n", 15));

    CSignData document;
    MessageRecorder messages;
    ASSERT_TRUE(document.OnOpenDocument(label));
    ASSERT_FALSE(messages.Messages().empty());
    const MessageRequest& question = messages.Messages().back();
    EXPECT_EQ(question.stringId, 63063);
    // The text has to be string 63063 with the full local path filled in. The label itself holds a
    // relative path with backslashes, so a backslash in the question would mean that the path was
    // shown as stored.
    EXPECT_EQ(question.text, LoadResString(63063).replace(QLatin1String("%1"), csv));
    EXPECT_FALSE(question.text.contains(QLatin1Char('\\'))) << question.text.toStdString();
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(document.DroppedSources(), QStringList { FormatResString(63946, { csv }) });
    // In memory the field takes keyboard entries now; the file is as it was.
    EXPECT_EQ(g_ElementList.FindByName(QStringLiteral("Article"))->GetSourceKind(), kSourceKeyboard);
    EXPECT_EQ(ReadFileBytes(label), written);

    // Saved, the label holds no data source, and the save question has
    // nothing more to warn of.
    ASSERT_TRUE(document.DoSave(label));
    EXPECT_TRUE(document.DroppedSources().isEmpty());
    // One more document reads the saved label. The link and the element list are shared, so the
    // checks below see what this last opening put there.
    CSignData reread;
    ASSERT_TRUE(reread.OnOpenDocument(label));
    EXPECT_FALSE(g_DatabaseLink.IsConnected());
    EXPECT_EQ(g_ElementList.FindByName(QStringLiteral("Article"))->GetSourceKind(), kSourceKeyboard);
}
