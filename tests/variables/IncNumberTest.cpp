/*
 * Exercises the incrementing number: its step arithmetic, its file record, and the way start and
 * limit reach it during a print run. The arithmetic tests work on loose objects and compare many
 * steps at once with single steps as the reference. The print tests create the number in the
 * global variable list and follow the order BeginPrint, SetInputValue, PrepareLabel, AdvanceLabel.
 * Counters live in a global store with a file behind it, so the fixture clears both around a test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <climits>
#include <random>

#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"
#include "tests/variables/Probes.h"
#include "variables/IncNumber.h"
#include "variables/SerialNumStore.h"

namespace {

// The limit text has no effect while the limit mode is 0, so callers that test plain stepping can
// leave both at their defaults.
CIncNumber Number(int charSet, int step, const QString& custom = QString(), int limitMode = 0,
                  const QString& limit = QStringLiteral("999"))
{
    CIncNumber n;
    n.m_charSet = charSet;
    n.m_step = step;
    n.m_customSequence = custom;
    n.m_limitMode = limitMode;
    n.m_limitValue = limit;
    return n;
}

// Single steps taken one at a time, stopping at the limit.
QString SingleSteps(const CIncNumber& n, QString value, qint64 count, bool up)
{
    for (qint64 i = 0; i < count; ++i) {
        value = n.StepSingle(value, up);
        // Compared after the step, so a value that already equals the limit at the start moves on
        // from it. The comparison is exact: a limit in small letters is not met by the same
        // capitals. The step at once has to follow both rules.
        if (n.m_limitMode != 0 && value == n.m_limitValue)
            break;
    }
    return value;
}

// The store is emptied in memory and its file removed, both before and after a test. A counter
// left in either place could feed a later test that expects it to be missing.
class IncNumberTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        g_SerialNumStore.RemoveAll();
        QFile::remove(CSerialNumStore::GetFilePath());
    }
    void TearDown() override
    {
        ResetLabelState();
        g_SerialNumStore.RemoveAll();
        QFile::remove(CSerialNumStore::GetFilePath());
    }
};

} // namespace

TEST_F(IncNumberTest, SingleStepsOfTheFiveCharacterSets)
{
    const struct {
        int set;
        const char* custom;
        const char* from;
        int step;
        const char* to;
    } cases[] = {
        // Decimal: growth upward, the first "0" never steps down, a first
        // character that becomes "0" goes.
        {0, "", "9", 1, "10"},      {0, "", "009", 1, "010"},   {0, "", "0999", 1, "1000"},
        {0, "", "099", -1, "098"},  {0, "", "10", -1, "9"},     {0, "", "100", -1, "99"},
        {0, "", "0", -1, "0"},      {0, "", "1", -1, "0"},      {0, "", "000", -1, "099"},
        {0, "", "A9", 1, "A0"},     {0, "", "9A", 1, "9A"},     {0, "", "A0", -1, "A9"},
        // Letters: no growth, the first letter wraps.
        {2, "", "Z", 1, "A"},       {2, "", "AZ", 1, "BA"},     {2, "", "ZZ", 1, "AA"},
        {2, "", "az", 1, "ba"},     {2, "", "BA", -1, "AZ"},    {2, "", "A", -1, "Z"},
        // Hexadecimal: small letters stay small until their place wraps.
        {1, "", "9", 1, "A"},       {1, "", "F", 1, "10"},      {1, "", "a", 1, "b"},
        {1, "", "f", 1, "10"},      {1, "", "aF", 1, "b0"},     {1, "", "a0", -1, "9F"},
        {1, "", "10", -1, "F"},     {1, "", "b0", -1, "aF"},
        // Letters and digits.
        {3, "", "9", 1, "A"},       {3, "", "z", 1, "10"},      {3, "", "Z", 1, "10"},
        {3, "", "10", -1, "Z"},     {3, "", "a", -1, "9"},
        // Custom: X Y Z, no growth.
        {4, "XYZ", "X", 1, "Y"},    {4, "XYZ", "Z", 1, "X"},    {4, "XYZ", "XZ", 1, "YX"},
        {4, "XYZ", "X", -1, "Z"},   {4, "XYZ", "YX", -1, "XZ"}, {4, "XYZ", "XQ", 1, "XQ"},
    };
    // A step works from the last character and carries or borrows to the left. "100" down becomes
    // "099" and loses the zero its first place turned into, while "000" down gives "099" and keeps
    // it, as that zero was there before. A character outside the set ends the carry: "A9" gives
    // "A0", and "9A" does not move at all.
    for (const auto& c : cases) {
        const CIncNumber n = Number(c.set, c.step, QLatin1String(c.custom));
        const QString from = QLatin1String(c.from);
        // NextValue takes the direction from the sign of the step and StepSingle is told it. With
        // steps of 1 and -1 the two have to agree.
        EXPECT_EQ(n.NextValue(from), QLatin1String(c.to)) << c.set << " " << c.from << " " << c.step;
        EXPECT_EQ(n.StepSingle(from, c.step > 0), QLatin1String(c.to)) << c.set << " " << c.from;
    }
}

TEST_F(IncNumberTest, CustomSequenceCountsXYZWithoutGrowing)
{
    // Every result is fed back as the next input, so the wrap from Z to X is reached by counting
    // and the length stays at one character.
    const CIncNumber n = Number(4, 1, QStringLiteral("XYZ"));
    QStringList seen{QStringLiteral("X")};
    for (int i = 0; i < 4; ++i)
        seen << n.NextValue(seen.last());
    EXPECT_EQ(seen.join(QLatin1Char(',')), QStringLiteral("X,Y,Z,X,Y"));
}

// Many steps at once give what as many single steps give, in every set, both
// ways, with and without limits, for values with leading zeros, small letters
// and characters the set does not count.
TEST_F(IncNumberTest, ManyStepsAtOnceEqualSingleSteps)
{
    // A fixed seed makes a failing round repeat on the next run. The standard fixes the numbers of
    // this generator but not those of the distribution classes, which is why pick takes a plain
    // remainder.
    std::mt19937 random(20240518);
    const QString alphabet[] = {QStringLiteral("0123456789"), QStringLiteral("0123456789ABCDEFabcdef"),
                                QStringLiteral("ABCDEFXYZabcxyz"), QStringLiteral("0129ABYZabyz"),
                                QStringLiteral("PQRS")};
    // The second sequence holds P twice and the third has a single character, so that looking up a
    // place and working out the length of a cycle are tried on awkward input too.
    const QString customs[] = {QStringLiteral("PQR"), QStringLiteral("PQRP"), QStringLiteral("P")};
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    int limitsMet = 0;
    for (int round = 0; round < 4000; ++round) {
        const int set = pick(5);
        const QString custom = customs[pick(3)];
        QString value;
        const int length = 1 + pick(4);
        for (int i = 0; i < length; ++i) {
            // About one character in twelve is a zero or a dash instead, which puts leading zeros
            // and uncounted characters into the values of all sets.
            const QString& chars = pick(12) == 0 ? QStringLiteral("0-") : alphabet[set];
            value += chars[pick(int(chars.size()))];
        }
        // At least 16 steps, mostly up to 315 and in a quarter of the rounds up to 5015, so that
        // carries run through several places and short cycles are passed many times.
        const int count = 16 + pick(pick(4) == 0 ? 5000 : 300);
        const bool up = pick(2) == 0;
        CIncNumber n = Number(set, 1, custom);
        // A limit on the way (or off it) half of the time.
        if (pick(2) == 0) {
            // The limit mode is still 0 here, so this walk does not stop early. The limit is
            // either the starting value itself or a value between 1 and count + 40 steps away,
            // which puts some limits just behind the last step.
            QString limit = pick(3) == 0 ? value : SingleSteps(n, value, 1 + pick(count + 40), up);
            if (pick(5) == 0)
                limit = limit.toLower();
            n.m_limitMode = 1;
            n.m_limitValue = limit;
        }
        const QString expected = SingleSteps(n, value, count, up);
        limitsMet += n.m_limitMode != 0 && expected == n.m_limitValue;
        ASSERT_EQ(n.StepValue(value, count, up), expected)
            << "set " << set << " custom " << custom.toStdString() << " value " << value.toStdString() << " count "
            << count << (up ? " up" : " down") << " limit " << n.m_limitMode << " "
            << n.m_limitValue.toStdString();
    }
    // Without this the test could pass although hardly a round had stopped at its limit.
    EXPECT_GT(limitsMet, 500);
}

// Steps of this size cannot be walked one by one in reasonable time, so the results are written
// out. INT_MIN is among them because its amount, 2147483648, does not fit an int, and negating it
// as an int would overflow.
TEST_F(IncNumberTest, LargestStepsFinishWithTheResultOfSingleSteps)
{
    const struct {
        int set;
        const char* from;
        int step;
        int limitMode;
        const char* limit;
        const char* to;
    } cases[] = {
        {0, "1", INT_MAX, 0, "", "2147483648"},
        {0, "0", INT_MIN, 0, "", "0"},
        {0, "5000000000", INT_MIN, 0, "", "2852516352"},
        {0, "0000000000001", INT_MAX, 0, "", "0002147483648"},
        {0, "00", INT_MIN, 0, "", "02"},
        {0, "A00", INT_MAX, 0, "", "A47"},
        {1, "1", INT_MAX, 0, "", "80000000"},
        {2, "AAAAAAAA", INT_MAX, 0, "", "AGYTISYX"},
        {0, "1", INT_MAX, 1, "1000", "1000"},
        {0, "5000000000", INT_MIN, 1, "4000000000", "4000000000"},
        {0, "1", INT_MAX, 1, "2147483649", "2147483648"},
        {0, "1", 2, 1, "10", "3"},
    };
    // Where no place can be added, the amount counts within the places that move: "A00" goes on by
    // 2147483647 mod 100 = 47. In "00" the first zero stays and the last digit goes back by 8,
    // which gives "02". A limit of 2147483649 lies one past the result and does not stop it. From
    // 1 a step of 2 ends at 3, well before the limit 10.
    for (const auto& c : cases) {
        CIncNumber n = Number(c.set, c.step, QString(), c.limitMode, QLatin1String(c.limit));
        EXPECT_EQ(n.NextValue(QLatin1String(c.from)), QLatin1String(c.to)) << c.from << " " << c.step;
    }
}

TEST_F(IncNumberTest, RecordRoundTripsAndOldFilesShiftTheirSourceKinds)
{
    CIncNumber n;
    n.SetName(QStringLiteral("N"));
    n.m_startSourceKind = 12;
    n.m_startSourceName = QStringLiteral("SN");
    n.m_startValue = QStringLiteral("41");
    n.m_step = -2;
    n.m_every = 3;
    n.m_charSet = 4;
    n.m_customSequence = QStringLiteral("XYZ");
    n.m_limitMode = 2;
    n.m_limitSourceKind = 11;
    n.m_limitSourceName = QStringLiteral("E");
    n.m_limitValue = QStringLiteral("X");
    // Set to a text that would stand out in the bytes. The current value belongs to a print run,
    // so a label that is read again begins without one.
    n.m_currentValue = QStringLiteral("never stored");
    CArchive out;
    n.Serialize(out);
    const QByteArray common = QByteArray::fromHex("014e" "00" "00000000" "01000000");
    // After the common part come start kind 12, "SN", an empty string, "41", step -2, every 3, set
    // 4, "XYZ", limit mode 2, limit kind 11, "E", an empty string and "X". Numbers take four bytes
    // with the lowest first, and strings have their length in front.
    EXPECT_EQ(Hex(out.Buffer()), Hex(common + QByteArray::fromHex("0c000000" "02534e" "00" "023431" "feffffff"
                                                                    "03000000" "04000000" "0358595a" "02000000"
                                                                    "0b000000" "0145" "00" "0158")));
    CArchive in(out.Buffer());
    CIncNumber read;
    read.Serialize(in);
    EXPECT_EQ(read.m_startSourceKind, 12);
    EXPECT_EQ(read.m_step, -2);
    EXPECT_EQ(read.m_customSequence, QStringLiteral("XYZ"));
    EXPECT_EQ(read.m_limitSourceName, QStringLiteral("E"));
    EXPECT_EQ(read.m_limitValue, QStringLiteral("X"));
    EXPECT_EQ(read.m_currentValue, QString());
    EXPECT_EQ(in.BytesLeft(), 0);

    // Before version 110: a start kind of 8 or more one up, a limit kind two up.
    auto record = [](int start, int set, int mode, int limit) {
        CArchive ar;
        ar.WriteString(QStringLiteral("N"));
        ar.WriteString(QString());
        ar.WriteInt32(0);
        ar.WriteInt32(start);
        ar.WriteString(QStringLiteral("S"));
        ar.WriteString(QString());
        ar.WriteString(QStringLiteral("1"));
        ar.WriteInt32(1);
        ar.WriteInt32(0);
        ar.WriteInt32(set);
        ar.WriteString(QString());
        ar.WriteInt32(mode);
        ar.WriteInt32(limit);
        ar.WriteString(QString());
        ar.WriteString(QString());
        ar.WriteString(QStringLiteral("9"));
        return ar.Buffer();
    };
    // Before 110 a start kind of 10 reads as 11 and a limit kind of 9 as 11, while low kinds such
    // as 1 and 2 stay. The check applies to the shifted kind: a start of 8 becomes 9 and a start
    // of 12 becomes 13, neither of which exists, and a limit of 10 becomes 12, which is no kind
    // for a limit.
    const struct {
        unsigned version;
        int start, set, mode, limit;
        int startRead, limitRead; // -1: the archive error
    } cases[] = {
        {109, 10, 0, 0, 9, 11, 11}, {109, 11, 0, 0, 0, 12, 0},  {109, 1, 0, 0, 2, 1, 2},
        {110, 11, 0, 0, 11, 11, 11}, {110, 12, 4, 2, 1, 12, 1},
        // Values outside the enumerations end the read.
        {109, 12, 0, 0, 0, -1, 0},  {109, 8, 0, 0, 0, -1, 0},   {110, 3, 0, 0, 0, -1, 0},
        {110, 0, 5, 0, 0, -1, 0},   {110, 0, -1, 0, 0, -1, 0},  {110, 0, 0, 3, 0, -1, 0},
        {110, 0, 0, 0, 12, -1, 0},  {109, 0, 0, 0, 10, -1, 0},  {400, 0, 0, 0, 9, -1, 0},
    };
    for (const auto& c : cases) {
        g_FileVersion = c.version;
        CArchive ar(record(c.start, c.set, c.mode, c.limit));
        CIncNumber v;
        // A refused record throws instead of falling back to a default, as a wrong kind would
        // print numbers from the wrong source.
        if (c.startRead < 0) {
            EXPECT_THROW(v.Serialize(ar), CArchiveException) << c.version << " " << c.start << " " << c.limit;
            continue;
        }
        v.Serialize(ar);
        EXPECT_EQ(v.m_startSourceKind, c.startRead) << c.version << " " << c.start;
        EXPECT_EQ(v.m_limitSourceKind, c.limitRead) << c.version << " " << c.limit;
        // The 0 in the record comes back unchanged; reading does not raise it to the 1 of a new
        // number.
        EXPECT_EQ(v.m_every, 0);
        EXPECT_EQ(ar.BytesLeft(), 0);
    }
    g_FileVersion = kCurrentFileVersion;
}

TEST_F(IncNumberTest, InputsMatchTheirSourceNamesExactly)
{
    CIncNumber n;
    n.m_startSourceKind = 1;
    n.m_startSourceName = QStringLiteral("start");
    n.m_limitSourceKind = 1;
    n.m_limitSourceName = QStringLiteral("limit");
    std::vector<int> kinds;
    QStringList names;
    // The limit has a keyboard source but the limit mode is 0, so nobody is asked for a limit that
    // would not be used.
    EXPECT_EQ(n.GetInputSources(kinds, names), 1);
    n.m_limitMode = 1;
    // The same lists are passed again. Exactly two entries afterwards mean that the call replaces
    // what they held instead of adding to it.
    EXPECT_EQ(n.GetInputSources(kinds, names), 2);
    EXPECT_EQ(kinds, (std::vector<int>{1, 1}));
    EXPECT_EQ(names, (QStringList{QStringLiteral("start"), QStringLiteral("limit")}));
    EXPECT_TRUE(n.IsKeyboardInput());

    // The kind fits but the name differs in case, so the delivery is ignored and the number has no
    // value yet.
    n.SetInputValue(QStringLiteral("7"), 1, QStringLiteral("START"), 0);
    EXPECT_EQ(n.m_currentValue, QString());
    // A start sets the start value and the current value together, so the label shows it without a
    // step in between. A limit, further down, leaves the start alone.
    n.SetInputValue(QStringLiteral("7"), 1, QStringLiteral("start"), 0);
    EXPECT_EQ(n.m_startValue, QStringLiteral("7"));
    EXPECT_EQ(n.GetValue(), QStringLiteral("7"));
    n.SetInputValue(QStringLiteral("20"), 1, QStringLiteral("limit"), 0);
    EXPECT_EQ(n.m_limitValue, QStringLiteral("20"));
    EXPECT_EQ(n.m_startValue, QStringLiteral("7"));

    // One element feeding both inputs gives its value to both.
    n.m_startSourceKind = n.m_limitSourceKind = 11;
    n.m_startSourceName = n.m_limitSourceName = QStringLiteral("E");
    // The method must not stop at its first match: the start and the limit have the same source
    // here, and the number would otherwise count towards an old limit.
    n.SetInputValue(QStringLiteral("5"), 11, QStringLiteral("E"), 0);
    EXPECT_EQ(n.m_currentValue, QStringLiteral("5"));
    EXPECT_EQ(n.m_limitValue, QStringLiteral("5"));
    EXPECT_FALSE(n.IsKeyboardInput());
}

TEST_F(IncNumberTest, BeginPrintTakesItsStartAndPushesIt)
{
    // Created in the global list, because the text element finds its variable there by name when
    // the tree is rebuilt.
    auto* n = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
    ProbeElement* text = AddProbeElement(QStringLiteral("T"), kSourceIncNumber, QStringLiteral("N"));
    ASSERT_TRUE(g_DataTree.Rebuild());

    n->m_startValue = QStringLiteral("0042");
    // With a fixed start no input is awaited, so BeginPrint sets the value and hands it to the
    // text element itself, leading zeros included.
    n->BeginPrint();
    EXPECT_EQ(text->m_value, QStringLiteral("0042"));

    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("Lot"), QStringLiteral("41")));
    n->m_startSourceKind = 12;
    n->m_startSourceName = QStringLiteral("lot");
    n->BeginPrint();
    EXPECT_EQ(text->m_value, QString()) << "counter names compare exactly";
    n->m_startSourceName = QStringLiteral("Lot");
    n->BeginPrint();
    // The counter's value also replaces the start value, so the "0042" entered before is gone
    // after this call.
    EXPECT_EQ(n->m_startValue, QStringLiteral("41"));
    EXPECT_EQ(text->m_value, QStringLiteral("41"));

    // Keyboard and element starts wait for their input.
    n->m_startSourceKind = 1;
    n->m_currentValue = QStringLiteral("x");
    // The old value remains until the input arrives through SetInputValue; clearing or stepping it
    // here would be wrong for a start that is not yet known.
    n->BeginPrint();
    EXPECT_EQ(n->m_currentValue, QStringLiteral("x"));
}

TEST_F(IncNumberTest, ACounterTheStoreDoesNotHoldRefusesTheFirstLabel)
{
    auto* n = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("Serial")));
    n->m_startSourceKind = 12;
    n->m_startSourceName = QStringLiteral("Gone");
    // BeginPrint itself reports nothing about the missing counter. The refusal comes with the
    // first label, which is why the recorder is set up after this call.
    n->BeginPrint();
    MessageRecorder messages;
    EXPECT_FALSE(n->PrepareLabel());
    ASSERT_EQ(messages.Ids(), std::vector<int>{0});
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("\"Gone\""))) << messages.Messages()[0].text.toStdString();
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("Serial")));
    // Looking for a counter must not create the store's file as a side effect.
    EXPECT_FALSE(QFile::exists(CSerialNumStore::GetFilePath()));
}

// A decimal count whose start or limit holds a separator would stand still at
// it while the digits after it wrap ("1.999" goes on to "1.000"): wherever
// the value comes from, the label is refused with a message that says where
// to correct it; other character sets, letters in a decimal count and plain
// digits go.
TEST_F(IncNumberTest, ADecimalCountWithASeparatorIsRefusedWhereverItComesFrom)
{
    auto* n = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("Serial")));
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("Lot"), QStringLiteral("2.000")));
    const struct {
        int charSet;
        int kind;
        const char* value;
        int limitMode;
        const char* limit;
        int message; // 0: the label goes
        const char* says;
    } cases[] = {
        { CIncNumber::kDecimal, 0, "1.999", 0, "999", 64230, "Correct it in the properties of the incrementing number." },
        { CIncNumber::kDecimal, 1, "1,000", 0, "999", 64230, "Type it with digits only, and print again." },
        { CIncNumber::kDecimal, 11, "1,5", 0, "999", 64230, "Correct the value of the element Weight." },
        { CIncNumber::kDecimal, 12, nullptr, 0, "999", 64230, "Correct the serial-number counter Lot." },
        { CIncNumber::kDecimal, 0, "1", 1, "1.000", 64231, "Correct it in the properties of the incrementing number." },
        { CIncNumber::kDecimal, 0, "1999", 1, "9999", 0, nullptr },
        { CIncNumber::kDecimal, 0, "A9", 0, "999", 0, nullptr },
        { CIncNumber::kDecimal, 0, "1", 0, "1.000", 0, nullptr }, // no limit, none read
        { CIncNumber::kLettersAndDigits, 0, "1.999", 0, "999", 0, nullptr },
    };
    // One number serves all cases, so every field a case depends on is set again; a limit or kind
    // left from the case before would change the outcome.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "the counter's");
        n->m_charSet = c.charSet;
        n->m_startSourceKind = c.kind;
        n->m_startSourceName = c.kind == 1 ? QStringLiteral("start") : c.kind == 11 ? QStringLiteral("Weight")
            : c.kind == 12 ? QStringLiteral("Lot") : QString();
        // Other kinds get a plain "1" here, so that a separator can reach the number only by the
        // route under test.
        n->m_startValue = c.kind == 0 ? QLatin1String(c.value) : QStringLiteral("1");
        n->m_limitMode = c.limitMode;
        n->m_limitValue = QLatin1String(c.limit);
        n->BeginPrint();
        // Delivered after BeginPrint, as in a real run, because typed and element starts are not
        // taken there. A fixed start or a counter needs no delivery.
        if (c.kind == 1 || c.kind == 11)
            n->SetInputValue(QLatin1String(c.value), c.kind, n->m_startSourceName, 1);
        MessageRecorder messages;
        EXPECT_EQ(n->PrepareLabel(), c.message == 0);
        if (c.message == 0) {
            EXPECT_TRUE(messages.Empty());
            continue;
        }
        ASSERT_EQ(messages.Ids(), std::vector<int> { c.message });
        const QString text = messages.Messages()[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("The label was not printed: the incrementing number Serial")))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QLatin1String(c.says))) << text.toStdString();
    }
    g_SerialNumStore.RemoveAll();
}

// The start and the limit are checked once for a run, not for every label:
// steps change digits only. A value taken anew within the run (typed again,
// or another program's in the counter's file) is checked again, and a typed
// one is named by the line it is typed in.
TEST_F(IncNumberTest, ValuesTakenAnewWithinARunAreCheckedAgain)
{
    auto* n = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("Serial")));
    n->m_startSourceKind = 1;
    n->m_startSourceName = QStringLiteral("start");
    n->m_startPrompt = QStringLiteral("First serial");
    n->m_limitMode = CIncNumber::kStopAtLimit;
    n->m_limitSourceKind = 1;
    n->m_limitSourceName = QStringLiteral("limit");
    n->BeginPrint();
    n->SetInputValue(QStringLiteral("41"), 1, QStringLiteral("start"), 1);
    n->SetInputValue(QStringLiteral("50"), 1, QStringLiteral("limit"), 1);
    MessageRecorder messages;
    // Prints 41, 42 and 43 without coming near the limit of 50. The same recorder stays in use to
    // the end of this part, so a message from one of these labels would show in the list of ids.
    for (int label = 0; label < 3; ++label) {
        ASSERT_TRUE(n->PrepareLabel());
        n->AdvanceLabel();
    }
    n->SetInputValue(QStringLiteral("1.999"), 1, QStringLiteral("start"), 1);
    EXPECT_FALSE(n->PrepareLabel());
    // A refusal does not last: a corrected start clears it, and the next label goes without a new
    // BeginPrint.
    n->SetInputValue(QStringLiteral("42"), 1, QStringLiteral("start"), 1);
    EXPECT_TRUE(n->PrepareLabel());
    n->SetInputValue(QStringLiteral("-5"), 1, QStringLiteral("limit"), 1);
    EXPECT_FALSE(n->PrepareLabel());
    // The first refusal is about the start and the second about the limit, in the order they were
    // provoked. A minus sign in the limit is refused like a separator, but with a message of its
    // own.
    EXPECT_EQ(messages.Ids(), (std::vector<int> { 64230, 65403 }));
    EXPECT_TRUE(messages.Messages()[0].text.endsWith(
        QStringLiteral("Type it in the line \"First serial\" with digits only, and print again.")))
        << messages.Messages()[0].text.toStdString();
    EXPECT_TRUE(messages.Messages()[1].text.endsWith(QStringLiteral("Type it with digits only, and print again.")))
        << "a line without a caption is not named";

    // The counter's file holds a value another program left with a separator.
    messages.Clear();
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("SN"), QStringLiteral("41")));
    n->m_startSourceKind = 12;
    n->m_startSourceName = QStringLiteral("SN");
    // The limit typed above is still "-5". Without a limit mode it is not checked, so the refusal
    // below can come only from the counter.
    n->m_limitMode = CIncNumber::kNoLimit;
    n->BeginPrint();
    ASSERT_TRUE(n->PrepareLabel());
    n->AdvanceLabel();
    // A second store object on the same file plays the other program. It loads first and then
    // changes the counter through the file, while the number under test knows nothing of it.
    CSerialNumStore other;
    ASSERT_TRUE(other.Load());
    ASSERT_TRUE(other.UpdateCounter(QStringLiteral("SN"), [](const QString&, const QString&) { return QStringLiteral("42.5"); }));
    // The counter is read again for this label, so "42.5" is found although the run began with a
    // plain 41.
    EXPECT_FALSE(n->PrepareLabel());
    ASSERT_EQ(messages.Ids(), std::vector<int> { 64230 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("\"42.5\""))) << messages.Messages()[0].text.toStdString();
}

TEST_F(IncNumberTest, SheetsGoThroughTheInstalledHook)
{
    auto* n = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
    n->m_step = 5;
    EXPECT_FALSE(n->EditProperties(nullptr)) << "without the widgets the sheet answers Cancel";
    QString title;
    bool answer = false;
    CIncNumber::SetPropertySheet([&](QWidget*, CIncNumber& edited, const QString& t) {
        title = t;
        // The sheet works on a copy. That is what lets Cancel leave the variable untouched, as the
        // value 1 of m_every shows after the first call.
        EXPECT_NE(&edited, n);
        edited.m_every = 4;
        return answer;
    });
    EXPECT_FALSE(n->EditProperties(nullptr));
    EXPECT_EQ(n->m_every, 1);
    EXPECT_EQ(title, LoadResString(63098));
    // The hook refers to this variable, so the same hook now answers OK, and the edited copy
    // replaces the number. The step of 5 survives because the copy was made from the current
    // number.
    answer = true;
    EXPECT_TRUE(n->EditProperties(nullptr));
    EXPECT_EQ(n->m_every, 4);
    EXPECT_EQ(n->m_step, 5);
    // The wizard starts from a fresh number with this one's name.
    EXPECT_TRUE(n->RunWizard(nullptr));
    // An empty title marks the wizard's call. Its number is new, so the step is back at 1 and the
    // earlier edits are gone apart from the name.
    EXPECT_EQ(title, QString());
    EXPECT_EQ(n->m_step, 1);
    EXPECT_EQ(n->GetName(), QStringLiteral("N"));
    // The hook outlives the test and refers to its local variables, so it is taken out before they
    // go.
    CIncNumber::SetPropertySheet({});
}
