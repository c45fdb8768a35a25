/*
 * Checks what a database link reads, finds, filters, deletes and formats, against small tables
 * built anew for each test. The usual path is to have a record source create the database, connect
 * a link to it, open a table and then a recordset, and compare field texts, positions and counts
 * with fixed values. The parameterized tests run once for each back end, and the parts that need
 * an element store return early on PostgreSQL. Filters reach the link through a global list, so
 * the fixture empties that list around each test. The last test needs no database and calls the
 * text conversion directly.
 */
#include <QLocale>

#include <gtest/gtest.h>

#include "database/DatabaseLink.h"
#include "database/FilterList.h"
#include "tests/common/TestSupport.h"
#include "tests/database/RecordSource.h"

// The record operations of the link, run alike on the SQLite file back end
// and on a PostgreSQL server through psqlODBC.
namespace {
// The rows go in out of key order (B-2, A-1, C-3), so reading A-1 first shows that the link sorted
// them. C-3 has neither price nor date, and "none" stays empty for the tests of a table without
// records.
const QStringList kParts = {
    QStringLiteral("CREATE TABLE \"parts\" (\"Article\" VARCHAR(20) PRIMARY KEY, \"Name\" VARCHAR(60), "
                   "\"Qty\" INTEGER, \"Price\" NUMERIC(10,2), \"Made\" DATE)"),
    QStringLiteral("CREATE TABLE \"none\" (\"Article\" VARCHAR(20) PRIMARY KEY, \"Name\" VARCHAR(60))"),
    QStringLiteral("INSERT INTO \"parts\" VALUES ('B-2', 'Bolt', 12, 2.50, '2024-03-01')"),
    QStringLiteral("INSERT INTO \"parts\" VALUES ('A-1', 'Anchor', 3, 100.00, '2024-02-01')"),
    QStringLiteral("INSERT INTO \"parts\" VALUES ('C-3', 'Clip', 250, NULL, NULL)"),
};

// Reads the field of each record from the first to the last. The text is taken before MoveNext is
// asked, so the recordset must hold at least one record. The link is left on the last record, and
// callers rely on that position afterwards.
QStringList Column(CDatabaseLink& link, const QString& field)
{
    QStringList values;
    link.MoveFirst();
    do
        values << link.GetFieldText(field);
    while (link.MoveNext());
    return values;
}

// The parameter picks the back end. The filter list is global to the test program, so it is
// emptied both before and after each test: a filter left by one would otherwise be found under its
// name by the next.
class RecordCases : public ::testing::TestWithParam<RecordSource::Backend> {
protected:
    void SetUp() override
    {
        // This comes first because GoogleTest does not run the test body after a skip in SetUp, so
        // the tests may count on a server being there.
        QV_BACKEND_OR_SKIP(GetParam());
        ResetLabelState();
        g_FilterList2.RemoveAll();
    }
    void TearDown() override { g_FilterList2.RemoveAll(); }
    bool IsSqlite() const { return GetParam() == RecordSource::kSqlite; }
    // A link on the table; the store mode is read-write.
    void Open(RecordSource& source, CDatabaseLink& link, const QString& table, int mode = 0)
    {
        // Mode 1 is the element store and is the only one connected for writing; any other mode
        // passes true for read-only. A failed assertion in this helper ends the helper alone, not
        // the test that called it.
        ASSERT_TRUE(source.Connect(link, mode != 1));
        link.m_mode = mode;
        ASSERT_TRUE(link.OpenTable(table));
    }
};
}

TEST_P(RecordCases, RecordsOpenInKeyOrderMoveWithinTheEndsAndSearch)
{
    RecordSource source(GetParam());
    ASSERT_TRUE(source.Create(QStringLiteral("cases"), kParts));
    MessageRecorder messages;
    CDatabaseLink link;
    Open(source, link, QStringLiteral("parts"));
    ASSERT_EQ(link.OpenRecordset(), 3);
    EXPECT_EQ(Column(link, QStringLiteral("Article")), QStringList({"A-1", "B-2", "C-3"})) << "sorted by the key";
    // Column has just walked to the end, and its last MoveNext returned false without moving past
    // record 3.
    EXPECT_EQ(link.GetPosition(), 3) << "MoveNext on the last record stays there";
    EXPECT_TRUE(link.MoveFirst());
    EXPECT_FALSE(link.MovePrevious());
    EXPECT_EQ(link.GetPosition(), 1);

    ASSERT_TRUE(link.MoveTo(3));
    // The search looks at the current record first and ignores case: "c-3" finds C-3 while the
    // link already stands on it.
    EXPECT_TRUE(link.FindRecord(QStringLiteral("Article"), QStringLiteral("c-3"))) << "the current record matches";
    EXPECT_EQ(link.GetPosition(), 3);
    ASSERT_TRUE(link.MoveTo(2));
    EXPECT_FALSE(link.FindRecord(QStringLiteral("Name"), QStringLiteral("Nut")));
    EXPECT_EQ(link.GetPosition(), 2) << "a miss returns to where the search began";
    // The miss left the link on record 2, so this search begins there and reaches C-3. A number
    // field is compared with the text given for it.
    EXPECT_TRUE(link.FindRecord(QStringLiteral("Qty"), QStringLiteral("250")));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Name")), QStringLiteral("Clip"));

    // The return value counts the matches of the condition, here 0, while the recordset that stays
    // open is the whole table with its 3 records. A caller must not take 0 to mean that nothing
    // can be read.
    EXPECT_EQ(link.OpenRecordset(QStringLiteral("[Qty] > 1000")), 0);
    EXPECT_EQ(link.GetRecordCount(), 3) << "a requery that finds nothing falls back to the table";

    CDatabaseLink empty;
    Open(source, empty, QStringLiteral("none"));
    // With no records in the table itself there is nothing to fall back to: the count is 0, yet
    // the recordset is open.
    EXPECT_EQ(empty.OpenRecordset(), 0);
    EXPECT_TRUE(empty.HasRecordset());
    EXPECT_EQ(empty.GetRecordCount(), 0);
    // No order was asked for; the link sorts by the primary key by itself.
    EXPECT_EQ(empty.GetQueryText(true), QStringLiteral("SELECT * FROM [none] ORDER BY [Article] ASC"));
    // A miss, a condition without matches and an empty table are ordinary results, told by return
    // values and not by messages.
    EXPECT_TRUE(messages.Empty());
}

TEST_P(RecordCases, DeleteRecordMovesToANeighbourAndAReadOnlySourceRefuses)
{
    RecordSource source(GetParam());
    ASSERT_TRUE(source.Create(QStringLiteral("deletes"), kParts));
    MessageRecorder messages;
    {
        CDatabaseLink outside;
        Open(source, outside, QStringLiteral("parts"));
        ASSERT_EQ(outside.OpenRecordset(), 3);
        EXPECT_FALSE(outside.DeleteRecord());
        ASSERT_EQ(messages.Messages().size(), 1u) << "the refusal is reported";
        EXPECT_EQ(outside.GetFieldText(QStringLiteral("Article")), QStringLiteral("A-1"));
        // Counted by the back end's own means, so a link that merely kept its old records in
        // memory could not hide a deletion.
        EXPECT_EQ(source.Count(QStringLiteral("parts")), 3);
    }
    if (!IsSqlite())
        return; // the element store lives in SQLite files only
    // Drops the refusal recorded above, so that the final check speaks for the store's deletions
    // alone.
    messages.Clear();
    CDatabaseLink store;
    Open(source, store, QStringLiteral("parts"), 1);
    ASSERT_EQ(store.OpenRecordset(), 3);
    // The deletions run from C-3 to A-1 to B-2, which covers a last record, a first record and an
    // only record in turn.
    ASSERT_TRUE(store.MoveLast());
    EXPECT_TRUE(store.DeleteRecord());
    EXPECT_EQ(store.GetFieldText(QStringLiteral("Article")), QStringLiteral("B-2")) << "the last gives way to the previous";
    ASSERT_TRUE(store.MoveFirst());
    EXPECT_TRUE(store.DeleteRecord());
    EXPECT_EQ(store.GetFieldText(QStringLiteral("Article")), QStringLiteral("B-2")) << "the first gives way to the next";
    EXPECT_EQ(store.GetRecordCount(), 1);
    EXPECT_TRUE(store.DeleteRecord());
    EXPECT_EQ(store.GetRecordCount(), 0);
    EXPECT_EQ(store.GetPosition(), -1) << "the only record leaves none";
    // Deleting with no record left returns false but reports nothing, unlike the refusal of a
    // read-only source.
    EXPECT_FALSE(store.DeleteRecord());
    EXPECT_EQ(source.Count(QStringLiteral("parts")), 0);
    EXPECT_TRUE(messages.Empty());
}

TEST_P(RecordCases, RecordComboListsAWindowAroundTheCurrentRecord)
{
    RecordSource source(GetParam());
    // Counts n from 1 to %1 and inserts the rows (n, "R" and n). Position, key and the number in
    // the label are therefore equal, so "R225" can only be record 225.
    const QString fill = QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < %1) "
                                        "INSERT INTO \"%2\" SELECT n, 'R' || n FROM c");
    ASSERT_TRUE(source.Create(QStringLiteral("windows"),
                              {QStringLiteral("CREATE TABLE \"few\" (\"N\" INTEGER PRIMARY KEY, \"Label\" VARCHAR(20))"),
                               QStringLiteral("CREATE TABLE \"many\" (\"N\" INTEGER PRIMARY KEY, \"Label\" VARCHAR(20))"),
                               fill.arg(30).arg(QStringLiteral("few")), fill.arg(500).arg(QStringLiteral("many"))}));
    CDatabaseLink few;
    Open(source, few, QStringLiteral("few"));
    ASSERT_EQ(few.OpenRecordset(), 30);
    // 30 records fit into the limit of 50, so all are listed and no closing note is added.
    tagLISTFILL all = few.FillRecordCombo(QStringLiteral("Label"), 50);
    ASSERT_EQ(all.entries.size(), 30);
    EXPECT_EQ(all.entries.first(), QStringLiteral("R1"));
    EXPECT_EQ(all.entries.last(), QStringLiteral("R30"));
    EXPECT_EQ(all.itemData.last(), 30);

    CDatabaseLink many;
    Open(source, many, QStringLiteral("many"));
    ASSERT_EQ(many.OpenRecordset(), 500);
    ASSERT_TRUE(many.MoveTo(250));
    const tagLISTFILL window = many.FillRecordCombo(QStringLiteral("Label"), 50);
    // Half the limit lies on either side of record 250: 225 to 275 makes 51 records, and the note
    // about the rest makes 52 entries.
    ASSERT_EQ(window.entries.size(), 52);
    EXPECT_EQ(window.entries.first(), QStringLiteral("R225"));
    EXPECT_EQ(window.itemData.first(), 225);
    EXPECT_EQ(window.entries[50], QStringLiteral("R275"));
    EXPECT_EQ(window.itemData[50], 275);
    EXPECT_EQ(window.entries.last(), QStringLiteral("Only 50 of 500 records listed, use Database View."));
    // Positions start at 1, so 0 marks the note as an entry that leads to no record.
    EXPECT_EQ(window.itemData.last(), 0);
    // Filling the list leaves the link on the record it stood on.
    EXPECT_EQ(many.GetPosition(), 250);
    ASSERT_TRUE(many.MoveTo(500));
    // At the end of the table the window is shifted, not halved: it starts at 500 - 50 = 450
    // rather than at 475.
    EXPECT_EQ(many.FillRecordCombo(QStringLiteral("Label"), 50).entries.first(), QStringLiteral("R450"));
}

TEST_P(RecordCases, FiltersGiveTheirRecordsAndCopyQuantities)
{
    RecordSource source(GetParam());
    QStringList sql = kParts;
    // "Copies" is the first field while "Name" is the key, so the rows are read from a to f and
    // the counts below can be compared in that order.
    sql << QStringLiteral("CREATE TABLE \"copies\" (\"Copies\" VARCHAR(20), \"Name\" VARCHAR(20) PRIMARY KEY)")
        << QStringLiteral("INSERT INTO \"copies\" VALUES (' 12 boxes', 'a'), ('99999999999', 'b'), ('x', 'c'), ('-3', 'd'), "
                          "('1.000', 'e'), ('2,5', 'f')");
    ASSERT_TRUE(source.Create(QStringLiteral("filters"), sql));
    MessageRecorder messages;
    CDatabaseLink link;
    Open(source, link, QStringLiteral("parts"));
    tagRECORDFILTER chosen;
    // A condition may be a whole SELECT with an order of its own, as here, or just the comparison,
    // as in the second filter. Only A-1 gets a quantity, which leaves B-2 to show the case without
    // one.
    chosen.condition = QStringLiteral("SELECT * FROM [parts] WHERE [Article] In (\"A-1\",\"B-2\") ORDER BY [Article] DESC");
    chosen.quantities.insert(QStringLiteral("A-1"), 7);
    g_FilterList2.SetAt(QStringLiteral("L:chosen"), chosen);
    tagRECORDFILTER nothing;
    nothing.condition = QStringLiteral("[Qty] > 1000");
    g_FilterList2.SetAt(QStringLiteral("L:nothing"), nothing);

    ASSERT_TRUE(link.ApplyFilter(QStringLiteral("L:chosen")));
    // The filter's descending order replaces the key order. Column ends on A-1, the record whose
    // quantity 7 is read next.
    EXPECT_EQ(Column(link, QStringLiteral("Article")), QStringList({"B-2", "A-1"}));
    QString copies;
    NumberForms::NumberSource numbers;
    EXPECT_TRUE(link.GetCopies(copies, numbers));
    EXPECT_EQ(copies, QStringLiteral("7"));
    ASSERT_TRUE(link.MoveFirst());
    EXPECT_FALSE(link.GetCopies(copies, numbers)) << "a key the filter does not hold gives none";

    EXPECT_FALSE(link.ApplyFilter(QStringLiteral("L:unknown")));
    EXPECT_EQ(link.GetRecordCount(), 2) << "an unknown name changes nothing";
    EXPECT_EQ(link.m_activeFilter, QStringLiteral("L:chosen"));

    // The dialogs may replace the filter: the link reads the one now under its name.
    chosen.quantities.insert(QStringLiteral("B-2"), 9);
    g_FilterList2.SetAt(QStringLiteral("L:chosen"), chosen);
    // The link still stands on B-2 since MoveFirst, even after the unknown filter name, so the 9
    // can only come from the filter just put into the list.
    EXPECT_TRUE(link.GetCopies(copies, numbers));
    EXPECT_EQ(copies, QStringLiteral("9"));

    // False here goes with a changed recordset, all 3 records, whereas false for an unknown name
    // leaves the filtered one in place.
    EXPECT_FALSE(link.ApplyFilter(QStringLiteral("L:nothing")));
    EXPECT_EQ(link.GetRecordCount(), 3) << "no match leaves the whole table readable";
    // Without a name the call removes the filter and succeeds.
    EXPECT_TRUE(link.ApplyFilter());
    EXPECT_TRUE(link.m_activeFilter.isEmpty());
    EXPECT_FALSE(link.GetCopies(copies, numbers)) << "no filter and no quantity field";
    EXPECT_TRUE(messages.Empty());

    // The first field as copy count, read as a count in the form of its
    // field without overflow; a count has no decimals, so a separator
    // before three digits sets thousands apart, and a count that is no whole
    // number is none.
    CDatabaseLink first;
    Open(source, first, QStringLiteral("copies"));
    first.m_firstFieldCopies = true;
    ASSERT_EQ(first.OpenRecordset(), 6);
    QList<int> counts;
    do {
        EXPECT_TRUE(first.GetCopies(copies, numbers));
        // GetCopies fills both the text and the number source, and ReadCount needs the two
        // together to read the text in the form of its field.
        counts << int(NumberForms::ReadCount(copies, numbers).Count());
    } while (first.MoveNext());
    // In row order: " 12 boxes" gives its leading 12, 99999999999 is held at the largest int, "x"
    // gives 0, "-3" keeps its sign, "1.000" is one thousand, and "2,5" is no whole number and
    // gives 0.
    EXPECT_EQ(counts, QList<int>({12, 2147483647, 0, -3, 1000, 0}));

    if (!IsSqlite())
        return;
    CDatabaseLink store;
    // A second Create points the source at a new file, so connections made from here on go to
    // "store" and no longer to "filters".
    ASSERT_TRUE(source.Create(QStringLiteral("store"),
                              {QStringLiteral("CREATE TABLE \"store\" (\"Name\" VARCHAR(255), \"CopyQty\" VARCHAR(255))"),
                               QStringLiteral("INSERT INTO \"store\" VALUES ('a', '4')")}));
    Open(source, store, QStringLiteral("store"), 1);
    ASSERT_EQ(store.OpenRecordset(), 1);
    EXPECT_FALSE(store.GetCopies(copies, numbers)) << "without the store copy flag";
    // The flag takes effect on the open recordset; no requery is needed before CopyQty is read.
    store.m_storeCopyQty = true;
    EXPECT_TRUE(store.GetCopies(copies, numbers));
    EXPECT_EQ(copies, QStringLiteral("4"));
}

TEST_P(RecordCases, NumbersReadExactly)
{
    RecordSource source(GetParam());
    // SQLite keeps any integer in an INTEGER column; PostgreSQL's needs BIGINT.
    const QString plain = IsSqlite() ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
    ASSERT_TRUE(source.Create(QStringLiteral("numbers"),
                              {QStringLiteral("CREATE TABLE \"vals\" (\"Id\" INTEGER PRIMARY KEY, \"Amount\" NUMERIC(10,2), "
                                              "\"Big\" BIGINT, \"Plain\" %1, \"Rate\" DOUBLE PRECISION)").arg(plain),
                               QStringLiteral("INSERT INTO \"vals\" VALUES (1, 12.50, 9007199254740993, 4006381333931, 1234567.25)"),
                               QStringLiteral("INSERT INTO \"vals\" VALUES (2, -0.05, -9007199254740993, -2, 0.1)")}));
    CDatabaseLink link;
    Open(source, link, QStringLiteral("vals"));
    ASSERT_EQ(link.OpenRecordset(), 2);
    // Field texts follow the current locale's decimal separator, so it is fixed before the first
    // text is compared.
    ScopedLocale pinned(QLocale::c());
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Amount")), QStringLiteral("12.5"));
    // This is 2^53 + 1, which a double would round to 9007199254740992; the odd last digit shows
    // that the value never passed through one.
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Big")), QStringLiteral("9007199254740993"));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Plain")), QStringLiteral("4006381333931"));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Rate")), QStringLiteral("1234567.25")) << "no grouping";
    {
        ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(link.GetFieldText(QStringLiteral("Amount")), QStringLiteral("12,5"));
        EXPECT_EQ(link.GetFieldText(QStringLiteral("Rate")), QStringLiteral("1234567,25"));
    }
    ASSERT_TRUE(link.MoveNext());
    // The German locale ended with its block, so the point is expected again.
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Amount")), QStringLiteral("-0.05"));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Big")), QStringLiteral("-9007199254740993"));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Rate")), QStringLiteral("0.1"));
    EXPECT_EQ(link.GetTypeName(link.GetFieldType(QStringLiteral("Big"))), QStringLiteral("Big Integer"));
    EXPECT_EQ(link.GetTypeName(link.GetFieldType(QStringLiteral("Amount"))), QStringLiteral("Decimal"));
    // A sort by a wide integer keeps the order of values that a double cannot tell apart.
    ASSERT_TRUE(link.SortByField(QStringLiteral("Big")));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Id")), QStringLiteral("2"));
}

// An 18-digit code (an SSCC) reaches the label whole from a database that
// holds it whole: an INTEGER or a TEXT column of an SQLite file, a bigint
// or a numeric(18,0) column of PostgreSQL; in every session.
TEST_P(RecordCases, EighteenDigitCodesReadWhole)
{
    RecordSource source(GetParam());
    const QString integer = IsSqlite() ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
    // SQLite has no exact decimal type; its TEXT column stores the inserted integer as its digits.
    const QString decimal = IsSqlite() ? QStringLiteral("TEXT") : QStringLiteral("NUMERIC(18,0)");
    ASSERT_TRUE(source.Create(QStringLiteral("codes"),
        { QStringLiteral("CREATE TABLE \"pallets\" (\"Id\" INTEGER PRIMARY KEY, \"Whole\" %1, \"Exact\" %2, "
                         "\"Written\" VARCHAR(20))")
                .arg(integer, decimal),
            QStringLiteral("INSERT INTO \"pallets\" VALUES (1, 376123450000000018, 376123450000000018, "
                           "'376123450000000018')"),
            QStringLiteral("INSERT INTO \"pallets\" VALUES (2, 999999999999999999, 123456789012345678, "
                           "'036123450000000025')") }));
    CDatabaseLink link;
    Open(source, link, QStringLiteral("pallets"));
    ASSERT_EQ(link.OpenRecordset(), 2);
    const QStringList fields { QStringLiteral("Whole"), QStringLiteral("Exact"), QStringLiteral("Written") };
    // As a double, 999999999999999999 would become 1000000000000000000. The leading zero of the
    // last code survives because that column is text.
    const QStringList expected[] = { { "376123450000000018", "376123450000000018", "376123450000000018" },
        { "999999999999999999", "123456789012345678", "036123450000000025" } };
    // The same open recordset is read under both locales: neither may add grouping to the digits.
    for (const QLocale& locale : { QLocale::c(), QLocale(QLocale::German, QLocale::Germany) }) {
        ScopedLocale shown(locale);
        for (int record = 0; record < 2; ++record) {
            ASSERT_TRUE(link.MoveTo(record + 1));
            QStringList read;
            for (const QString& field : fields)
                read << link.GetFieldText(field);
            EXPECT_EQ(read, expected[record]) << locale.name().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordCases, ::testing::Values(RecordSource::kSqlite, RecordSource::kPostgres),
                         BackendName);

// The database type is passed beside the value and decides its form: decimals held as text lose
// needless zeros at both ends, ".5" gains one before its point, and binary values give a fixed
// word instead of their bytes.
TEST(VariantToText, DecimalsAndWideIntegersReadExactly)
{
    struct Case {
        QVariant value;
        int type;
        const char* text;
    } cases[] = {
        {QVariant(QStringLiteral("12.50")), kDbNumeric, "12.5"},
        {QVariant(QStringLiteral("100.00")), kDbNumeric, "100"},
        // Every digit a decimal holds, as a double's shortest decimal.
        {QVariant(QStringLiteral("0.0000004")), kDbNumeric, "0.0000004"},
        {QVariant(QStringLiteral("0.00000050")), kDbNumeric, "0.0000005"},
        {QVariant(QStringLiteral("9.9999999")), kDbDecimal, "9.9999999"},
        {QVariant(QStringLiteral("007.50")), kDbDecimal, "7.5"},
        {QVariant(QStringLiteral("-12345678901234567890.125")), kDbNumeric, "-12345678901234567890.125"},
        {QVariant(QStringLiteral(".5")), kDbNumeric, "0.5"},
        {QVariant(12.5), kDbNumeric, "12.5"},
        {QVariant(qlonglong(9007199254740993LL)), kDbBigInt, "9007199254740993"},
        {QVariant(qlonglong(4006381333931LL)), kDbInteger, "4006381333931"},
        {QVariant(QStringLiteral("A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11")), kDbGuid, "A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11"},
        {QVariant(QByteArray("\x01\x02", 2)), kDbLongVarBinary, "VT_UNSUPPORTED"},
        {QVariant(QByteArray("\x01\x02", 2)), kDbBinary, "VT_UNSUPPORTED"},
    };
    // The same text under a ',' locale but for its decimal separator: no grouping under either.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        ScopedLocale shown(locale);
        for (const auto& c : cases) {
            // The expected texts are written with a point and get the locale's separator here, so
            // "12.5" becomes "12,5" in German. Texts without a point, such as the GUID, stay as
            // they are.
            const QString text = QString::fromLatin1(c.text).replace(QLatin1Char('.'), locale.decimalPoint());
            EXPECT_EQ(VariantToText(c.value, c.type), text) << locale.name().toStdString() << " " << c.text;
        }
    }
}
