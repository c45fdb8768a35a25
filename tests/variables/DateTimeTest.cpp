/*
 * Exercises the date and time variable from its format and offsets to the text that reaches a
 * label. The fixture pins the time zone, the time locale and the clock, so that expected dates are
 * plain literals. A test sets the clock, builds a variable by hand or in the global variable list,
 * delivers an offset and compares the value. Later tests go through the archive, the data tree and
 * a small database, all of which work on global state. That state is reset before and after a
 * test, since the file version, the date order and the database mode would otherwise leak into the
 * next one.
 */
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <clocale>
#include <ctime>

#include "app/core/Preferences.h"
#include "database/DatabaseLink.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"
#include "tests/variables/Probes.h"
#include "variables/DateTime.h"
#include "variables/IncNumber.h"
#include "variables/WeekNumber.h"

namespace {

// Central European time with its summer time, spelt out so that no time-zone
// files are needed.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// Holds what the process had for its time zone and time locale while a test runs with fixed ones.
// Both are process-wide, so leaving them changed would shift dates and month names in tests that
// run later.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        m_oldZone = qgetenv("TZ");
        qputenv("TZ", kZone);
        // Changing the environment is not enough: the C library takes over a new TZ when tzset is
        // called, and mktime in Local depends on it.
        tzset();
        // A null locale asks for the current name without changing it. The name is copied into a
        // string because the next setlocale call may overwrite the buffer it points to.
        m_oldTimeLocale = std::setlocale(LC_TIME, nullptr);
        std::setlocale(LC_TIME, "C");
    }
    void TearDown() override
    {
        // The clock is taken away first: a source may refer to a local variable of the test body,
        // which no longer exists here, and the reset below must not run with it.
        SetClockSource({});
        // A null array means that TZ was not set at all, which differs from being set to an empty
        // text, so the variable is removed instead of written back.
        if (m_oldZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_oldZone);
        tzset();
        std::setlocale(LC_TIME, m_oldTimeLocale.c_str());
        ResetLabelState();
    }

    // Seconds since 1970 of a local time.
    static qint64 Local(int year, int month, int day, int hour = 12, int minute = 0)
    {
        // The fields of tm count years from 1900 and months from 0, hence the two subtractions.
        // The default hour is noon, which keeps a date clear of midnight when an hour is gained or
        // lost to summer time.
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        // A negative flag lets mktime work out whether summer time holds on that date. With 0 a
        // summer noon would be taken as standard time and come out as 13:00.
        t.tm_isdst = -1;
        return qint64(std::mktime(&t));
    }
    static void Now(qint64 time)
    {
        // The time is captured by value, so the clock stands still at it until the next call.
        SetClockSource([time] { return time; });
    }

    QByteArray m_oldZone;
    std::string m_oldTimeLocale;
};

CDateTime Stamp(const char* format, int unit, int fixed)
{
    CDateTime v;
    v.m_format = QLatin1String(format);
    v.m_offsetUnit = unit;
    v.m_fixedOffset = fixed;
    return v;
}

} // namespace

TEST_F(DateTimeTest, OffsetsMoveNowInTheirUnit)
{
    // Two days before the year ends, so that small offsets cross the month and the year. Fixed and
    // typed offsets add up: 14 days and a typed -3 weeks make -7 days, which gives 23.12.2025, and
    // 1 day with " 4 days" makes 5, which gives 04.01.2026. Text without a number adds nothing to
    // the fixed part.
    Now(Local(2025, 12, 30, 10, 15));
    const struct {
        const char* format;
        int unit;
        int fixed;
        const char* input; // the keyboard offset, or none
        const char* value;
    } cases[] = {
        {"%d %B %Y", CDateTime::kDays, 3, nullptr, "02 January 2026"},
        {"%d.%m.%y %H:%M", CDateTime::kHours, -2, nullptr, "30.12.25 08:15"},
        {"%d.%m.%y %H:%M", CDateTime::kMinutes, -16, nullptr, "30.12.25 09:59"},
        {"%d.%m.%y", CDateTime::kDays, 0, nullptr, "30.12.25"},
        // Two weeks are held as 14 days; a keyboard 1 adds a week.
        {"%d.%m.%Y", CDateTime::kWeeks, 14, "1", "20.01.2026"},
        {"%d.%m.%Y", CDateTime::kWeeks, 14, "-3", "23.12.2025"},
        {"%d.%m.%Y", CDateTime::kDays, 1, " 4 days", "04.01.2026"},
        {"%d.%m.%Y", CDateTime::kDays, 1, "+2", "02.01.2026"},
        {"%d.%m.%Y", CDateTime::kDays, 1, "no digits", "31.12.2025"},
        {"%d.%m.%Y", CDateTime::kDays, 1, "", "31.12.2025"},
    };
    for (const auto& c : cases) {
        CDateTime v = Stamp(c.format, c.unit, c.fixed);
        if (c.input) {
            v.m_offsetInput = 1;
            v.SetInputValue(QLatin1String(c.input), 1, QString(), 0);
        } else {
            v.UpdateValue();
        }
        EXPECT_EQ(v.GetValue(), QLatin1String(c.value)) << c.format << " " << c.fixed << " " << (c.input ? c.input : "");
    }

    // Without the input flag a delivered offset changes nothing.
    CDateTime v = Stamp("%d", CDateTime::kDays, 0);
    // The delivery does not even compute a value, so the text is still the empty one of a new
    // variable, not "30".
    v.SetInputValue(QStringLiteral("5"), 1, QString(), 0);
    EXPECT_EQ(v.GetValue(), QString());
}

// A label is printed only with an offset that says how far to move the date:
// none, or a whole number with or without words after it. One that holds no
// number or a fraction is refused with what to do, not taken as 0 or cut.
TEST_F(DateTimeTest, AnOffsetThatIsNoWholeNumberRefusesTheLabel)
{
    const struct {
        const char* input;
        bool printed;
    } cases[] = {
        { "", true },
        { "  ", true },
        { "7", true },
        { "-3", true },
        { "+2", true },
        { " 4 days", true },
        { "14 Tage", true },
        { "5.", true },
        { "abc", false },
        { "days 4", false },
        { "-", false },
        { "1,5", false },
        { "1.5", false },
        { "1.000", false },
        { "\u0664", false },
    };
    // An empty or blank text counts as no offset, and "5." passes because nothing follows the
    // point. "1.000" is refused like "1.5", as a point with digits after it could be a fraction.
    // The last text is a digit four of the Arabic script, which does not count as a digit here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Kind 1 is typed and kind 2 comes from a database field. Both accept the same texts, but
        // the message must send the user to the place where the text can be corrected.
        for (const int kind : { 1, 2 }) {
            CDateTime v = Stamp("%d.%m.%Y", CDateTime::kDays, 0);
            v.SetName(QStringLiteral("Shelf"));
            v.m_offsetInput = 1;
            v.m_inputKind = kind;
            v.m_inputName = QStringLiteral("Days");
            v.SetInputValue(QString::fromUtf8(c.input), kind, v.m_inputName, 0);
            // Created after the delivery and anew for every pass, so that a recorded message
            // belongs to this PrepareLabel call.
            MessageRecorder messages;
            EXPECT_EQ(v.PrepareLabel(), c.printed) << kind;
            if (c.printed) {
                EXPECT_TRUE(messages.Empty());
                continue;
            }
            // An assertion, not an expectation, because the next statement indexes the first
            // message and must not run on an empty list.
            ASSERT_EQ(messages.Ids(), std::vector<int> { 65354 });
            EXPECT_TRUE(messages.Messages()[0].text.endsWith(kind == 2
                    ? QStringLiteral("Correct the field Days of the record.")
                    : QStringLiteral("Type it with digits only, and print again.")))
                << messages.Messages()[0].text.toStdString();
        }
    }
}

TEST_F(DateTimeTest, WeekNumbersOfTheFormat)
{
    const struct {
        int year, month, day;
        const char* format;
        const char* value;
    } cases[] = {
        {2021, 1, 4, "%W", "01"},  {2021, 1, 3, "%W", "53"},       {2024, 12, 31, "%W", "53"},
        {2021, 1, 3, "%U", "53"},  {2020, 12, 31, "%U/%W", "53/53"}, {2026, 1, 1, "week %W of %Y", "week 01 of 2026"},
        {2027, 1, 1, "%W", "53"},  {2022, 1, 1, "%W", "52"},       {2025, 12, 29, "%W", "53"},
        // Only the capital conversions are the program's.
        {2021, 1, 4, "%w %u", "1 1"},
    };
    // Both %U and %W give the program's own week, where the C library would count from Sunday and
    // Monday. 3 January 2021 is a Sunday in ISO week 53 of 2020 and gives 53. 29 December 2025 is
    // in ISO week 1 of 2026 but gives 53, as December keeps to its own year.
    for (const auto& c : cases) {
        EXPECT_EQ(CDateTime::FormatDateTime(QLatin1String(c.format), Local(c.year, c.month, c.day)),
                  QLatin1String(c.value))
            << c.year << "-" << c.month << "-" << c.day << " " << c.format;
    }
}

// The week number is the ISO 8601 week, except that the last days of
// December stay in their own year; checked day by day against the C
// library's own ISO week.
TEST_F(DateTimeTest, WeekNumberIsTheIsoWeekButDecemberStaysInItsYear)
{
    int daysInNextYearsWeekOne = 0;
    // Steps of 24 hours from noon land on the next date every time: in summer time the local hour
    // is 13, still far from midnight.
    for (qint64 t = Local(1999, 12, 1); t < Local(2032, 1, 31); t += 24 * 3600) {
        const QString iso = FormatLocalTime(QStringLiteral("%V %G %Y %m"), t);
        const QStringList parts = iso.split(QLatin1Char(' '));
        const int week = GetWeekNumber(t);
        // The parts are the ISO week, the ISO year, the calendar year and the month. Years of four
        // digits compare correctly as text. An ISO year no later than the calendar year means the
        // plain ISO week applies.
        if (parts[1] <= parts[2] || parts[3] == QLatin1String("01")) {
            ASSERT_EQ(week, parts[0].toInt()) << iso.toStdString();
            continue;
        }
        ++daysInNextYearsWeekOne;
        ASSERT_GE(week, 52) << iso.toStdString();
        // A day that ISO gives to the next year goes on counting from the week before. For 29
        // December 2025 that is 22 December in week 52, so 53 is expected.
        ASSERT_EQ(week, GetWeekNumber(t - 7 * 24 * 3600) + 1) << iso.toStdString();
    }
    // Guards against a loop that never reaches the special case. A year that begins on a Tuesday
    // has one such day before it, on a Wednesday two and on a Thursday three. From 2000 to 2032
    // there are five of each, and 5 * (1 + 2 + 3) = 30.
    EXPECT_EQ(daysInNextYearsWeekOne, 30) << "29 to 31 December of the years that begin week 1 early";
}

TEST_F(DateTimeTest, ResultsOver127BytesAndTimesWithoutADateAreEmpty)
{
    const qint64 now = Local(2025, 3, 1);
    EXPECT_EQ(CDateTime::FormatDateTime(QString(127, QLatin1Char('x')), now).size(), 127);
    EXPECT_EQ(CDateTime::FormatDateTime(QString(128, QLatin1Char('x')), now), QString());
    // The length that counts is that of the result: 126 characters and a four-digit year make 130.
    // A text that is too long is dropped as a whole, not cut at 127.
    EXPECT_EQ(CDateTime::FormatDateTime(QString(126, QLatin1Char('x')) + QStringLiteral("%Y"), now), QString());
    EXPECT_EQ(CDateTime::FormatDateTime(QString(), now), QString());

    // A clock or an offset beyond any calendar gives an empty value.
    Now(qint64(1) << 62);
    CDateTime far = Stamp("%d.%m.%Y %W", CDateTime::kDays, 0);
    far.UpdateValue();
    EXPECT_EQ(far.GetValue(), QString());
    // Ten seconds below the largest 64-bit value, so that adding the weeks does not fit. The sum
    // must not wrap round to a negative time, which could print as a believable date.
    Now(std::numeric_limits<qint64>::max() - 10);
    CDateTime over = Stamp("%d.%m.%Y", CDateTime::kWeeks, INT_MAX);
    over.m_offsetInput = 1;
    over.SetInputValue(QStringLiteral("2147483647"), 1, QString(), 0);
    EXPECT_EQ(over.GetValue(), QString());
    // Long before 1970 is still a date.
    Now(Local(1950, 6, 1));
    // Times before 1970 are negative counts of seconds, so a negative time must not be taken for a
    // failure.
    CDateTime past = Stamp("%Y", CDateTime::kDays, 0);
    past.UpdateValue();
    EXPECT_EQ(past.GetValue(), QStringLiteral("1950"));
}

TEST_F(DateTimeTest, RecordGatesOfTheFileVersions)
{
    CDateTime v = Stamp("%d", CDateTime::kHours, -2);
    v.SetName(QStringLiteral("D"));
    v.m_offsetInput = 1;
    v.m_inputKind = 2;
    v.m_inputName = QStringLiteral("F");
    CArchive out;
    v.Serialize(out);
    const QByteArray common = QByteArray::fromHex("0144" "00" "00000000" "01000000");
    // After the common part come the format with its length byte, the unit 1, the fixed offset -2
    // as four bytes with the lowest first, the input flag, the kind 2 and the field name. The
    // order is the file format, so a moved field makes saved labels unreadable.
    EXPECT_EQ(Hex(out.Buffer()),
              Hex(common + QByteArray::fromHex("022564" "01000000" "feffffff" "01000000" "02000000" "0146")));

    // Common part, format, then the fields each version holds.
    auto record = [](unsigned version, int unit, int kind) {
        CArchive ar;
        ar.WriteString(QStringLiteral("D"));
        ar.WriteString(QString());
        ar.WriteInt32(0);
        if (version >= 400)
            ar.WriteInt32(1);
        ar.WriteString(QStringLiteral("%d"));
        if (version >= 310)
            ar.WriteInt32(unit);
        ar.WriteInt32(7);
        ar.WriteInt32(1);
        if (version >= 110) {
            ar.WriteInt32(kind);
            ar.WriteString(QStringLiteral("F"));
        }
        return ar.Buffer();
    };
    // Versions 310 to 399 store the unit one lower than it is now: 0 reads as 1 and 2 as 3, while
    // 3 would become 4 and is refused. From 400 on it is taken as stored, and before 310 the
    // record has no unit and reads as 2. Before 110 there is no kind either, and 1 is assumed.
    const struct {
        unsigned version;
        int unit, kind;
        int unitRead, kindRead; // unitRead -1: the archive error
    } cases[] = {
        {109, 0, 0, 2, 1},  {309, 0, 2, 2, 2},  {310, 0, 1, 1, 1},  {310, 2, 1, 3, 1}, {399, 1, 2, 2, 2},
        {400, 0, 1, 0, 1},  {400, 3, 2, 3, 2},
        {399, 3, 1, -1, 0}, {399, -2, 1, -1, 0}, {400, 4, 1, -1, 0}, {400, -1, 1, -1, 0},
        {400, 0, 0, -1, 0}, {400, 0, 3, -1, 0},  {309, 0, 3, -1, 0},
    };
    for (const auto& c : cases) {
        // Serialize reads the version from this global, not from the archive, so it has to match
        // the version the record was built for.
        g_FileVersion = c.version;
        CArchive ar(record(c.version, c.unit, c.kind));
        CDateTime read;
        if (c.unitRead < 0) {
            EXPECT_THROW(read.Serialize(ar), CArchiveException) << c.version << " " << c.unit << " " << c.kind;
            continue;
        }
        read.Serialize(ar);
        EXPECT_EQ(read.m_offsetUnit, c.unitRead) << c.version << " " << c.unit;
        EXPECT_EQ(read.m_inputKind, c.kindRead) << c.version;
        EXPECT_EQ(read.m_fixedOffset, 7);
        EXPECT_EQ(read.m_inputName, c.version >= 110 ? QStringLiteral("F") : QString());
        // Nothing may remain: a field skipped or read too much would shift whatever follows this
        // record in a file.
        EXPECT_EQ(ar.BytesLeft(), 0) << c.version;
    }
    // Put back so that later archive work in the process does not read with the version of the
    // last case.
    g_FileVersion = kCurrentFileVersion;
}

TEST_F(DateTimeTest, DefaultFormatFollowsTheDateOrderAndPresetsFillTwoTables)
{
    g_DateFormatStyle = 0;
    // The constructor looks at the date order when it runs, so a fresh variable is made after
    // every change of the setting.
    EXPECT_EQ(CDateTime().m_format, QStringLiteral("%d.%m.%y"));
    g_DateFormatStyle = 1;
    EXPECT_EQ(CDateTime().m_format, QStringLiteral("%m.%d.%y"));
    g_DateFormatStyle = 0;
    const qint64 t = Local(2025, 12, 30, 14, 5);
    EXPECT_EQ(CDateTime::FormatDateTime(QLatin1String(g_DateTimePresets[0][14]), t), QStringLiteral("30 December 2025 02:05 PM"));
    EXPECT_EQ(CDateTime::FormatDateTime(QLatin1String(g_DateTimePresets[1][14]), t), QStringLiteral("December 30 2025 02:05 PM"));
    for (int i = 0; i < kDateTimePresetCount; ++i)
        EXPECT_FALSE(CDateTime::FormatDateTime(QLatin1String(g_DateTimePresets[1][i]), t).isEmpty()) << i;
}

TEST_F(DateTimeTest, ValueIsTakenAnewBeforeEveryLabel)
{
    qint64 now = Local(2025, 6, 1, 23, 59);
    // Captured by reference, unlike in Now, so that adding to the local variable moves the clock.
    SetClockSource([&now] { return now; });
    auto* v = static_cast<CDateTime*>(g_VariableList.CreateVariable(kTypeDateTime, QStringLiteral("Stamp")));
    v->m_format = QStringLiteral("%d %H:%M");
    v->m_offsetInput = 1;
    ProbeElement* text = AddProbeElement(QStringLiteral("T"), kSourceDateTime, QStringLiteral("Stamp"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    std::vector<int> kinds;
    QStringList names;
    EXPECT_EQ(v->GetInputSources(kinds, names), 1);
    EXPECT_EQ(kinds, std::vector<int>{1});

    // A keyboard offset without an element store starts at "0".
    g_VariableList.BeginPrint();
    EXPECT_EQ(text->m_value, QStringLiteral("01 23:59"));
    // One minute after 23:59 is the next day, so a value kept from BeginPrint would show at once
    // as the wrong day and hour.
    now += 60;
    ASSERT_TRUE(g_VariableList.PrepareLabel());
    EXPECT_EQ(text->m_value, QStringLiteral("02 00:00"));
    // A typed offset keeps its amount for the labels after it.
    g_DataTree.SetInputValue(v, QStringLiteral("2"), 1, QStringLiteral("Stamp"), 1);
    EXPECT_EQ(text->m_value, QStringLiteral("04 00:00"));
    ASSERT_TRUE(g_VariableList.PrepareLabel());
    EXPECT_EQ(text->m_value, QStringLiteral("04 00:00"));
}

TEST_F(DateTimeTest, DatabaseInputsReadTheCurrentRecord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.mdb"));
    {
        // The connection and the query live in an inner block, because Qt wants both gone before
        // removeDatabase is called for their name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dtfixture"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Lots (Lot VARCHAR(10) PRIMARY KEY, Shelf VARCHAR(10), "
                                          "Start VARCHAR(10), Stop VARCHAR(10), Stamp VARCHAR(10))")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Lots VALUES ('A', '10 days', '0097', '0100', '3')")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("dtfixture"));
    g_DatabaseLink.SetKind(0);
    ASSERT_TRUE(g_DatabaseLink.Connect(path, true));
    g_DatabaseLink.m_mode = 0;
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("Lots")));
    ASSERT_EQ(g_DatabaseLink.OpenRecordset(), 1);

    Now(Local(2025, 12, 30));
    auto* v = static_cast<CDateTime*>(g_VariableList.CreateVariable(kTypeDateTime, QStringLiteral("Stamp")));
    v->m_format = QStringLiteral("%d.%m.%Y");
    v->m_offsetInput = 1;
    v->m_inputKind = 2;
    v->m_inputName = QStringLiteral("Shelf");
    EXPECT_TRUE(v->IsDatabaseInput());
    EXPECT_FALSE(v->IsKeyboardInput());
    EXPECT_EQ(v->GetDatabaseField(), QStringLiteral("Shelf"));
    // The source value is the field's text as it stands. The number is taken from it later:
    // BeginPrint adds 10 days to 30 December and gets 9 January.
    EXPECT_EQ(v->GetSourceValue(0), QStringLiteral("10 days"));
    v->BeginPrint();
    EXPECT_EQ(v->GetValue(), QStringLiteral("09.01.2026"));

    // A label that loses its data source keeps the field's name.
    g_VariableList.DropDatabaseInputs();
    EXPECT_TRUE(v->IsKeyboardInput());
    EXPECT_EQ(v->m_inputName, QStringLiteral("Shelf"));
    EXPECT_EQ(v->GetSourceValue(0), QStringLiteral("0"));
    // In the element store a typed offset is kept in a field named like the variable.
    g_DatabaseLink.m_mode = 1;
    EXPECT_EQ(v->GetSourceValue(0), QStringLiteral("3"));
    EXPECT_EQ(v->GetSourceValue(1), QStringLiteral("0"));
    v->m_offsetInput = 0;
    EXPECT_EQ(v->GetSourceValue(0), QString());
    g_DatabaseLink.m_mode = 0;

    // An incrementing number takes its start and limit from the record.
    auto* n = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
    n->m_startSourceKind = 2;
    n->m_startSourceName = QStringLiteral("Start");
    n->m_limitMode = CIncNumber::kRestartAfterLimit;
    n->m_limitSourceKind = 2;
    n->m_limitSourceName = QStringLiteral("Stop");
    // Both of its kinds are 2, yet the answer stays false, so code that looks for database inputs
    // with this method passes over such a number.
    EXPECT_FALSE(n->IsDatabaseInput()) << "it does not count as a database input";
    n->BeginPrint();
    QStringList values{n->GetValue()};
    // The limit itself is printed before the count restarts, and it restarts at the record's start
    // value with its leading zeros. Six values from five steps show the whole turn.
    for (int i = 0; i < 5; ++i) {
        n->AdvanceLabel();
        values << n->GetValue();
    }
    EXPECT_EQ(values.join(QLatin1Char(' ')), QStringLiteral("0097 0098 0099 0100 0097 0098"));
    g_DatabaseLink.Close();
}

TEST_F(DateTimeTest, SheetsGoThroughTheInstalledHook)
{
    CDateTime v = Stamp("%d", CDateTime::kDays, 5);
    v.SetName(QStringLiteral("D"));
    EXPECT_FALSE(v.EditProperties(nullptr));
    QString title;
    // The hook is static and captures a local by reference, so it has to be removed before the
    // test returns.
    CDateTime::SetPropertySheet([&](QWidget*, CDateTime& edited, const QString& t) {
        title = t;
        edited.m_fixedOffset = 9;
        return true;
    });
    EXPECT_TRUE(v.EditProperties(nullptr));
    EXPECT_EQ(title, LoadResString(63106));
    EXPECT_EQ(v.m_fixedOffset, 9);
    // The wizard hands over a fresh variable and an empty title. The format is therefore the
    // default one again, not "%d", while the name is carried over.
    EXPECT_TRUE(v.RunWizard(nullptr));
    EXPECT_EQ(title, QString());
    EXPECT_EQ(v.m_format, QStringLiteral("%d.%m.%y"));
    EXPECT_EQ(v.GetName(), QStringLiteral("D"));
    CDateTime::SetPropertySheet({});
}
