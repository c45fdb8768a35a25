/*
 * Pins the byte layout that CArchive gives text, counts, numbers and object lists, by comparing
 * hex dumps and by reading the bytes back. The plain tests use short streams typed by hand or
 * produced by a writing archive. The fixture tests serialize a CElementList of two boxes and then
 * patch bytes at known offsets, which rest on a 12-byte head and on box records of equal size. A
 * change to that layout therefore moves the patch positions too. Input that does not fit has to
 * end in CArchiveException.
 */
#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <limits>

#include "model/Box.h"
#include "model/ElementList.h"
#include "model/SerialClasses.h"
#include "model/SignData.h"
#include "platform/Ansi.h"
#include "tests/common/TestSupport.h"

namespace {

// Takes ints so that values above 0x7F can stand in the braces; where char is signed, a list of
// char would reject them as narrowing.
QByteArray Bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

QByteArray StoredString(const QString& text)
{
    CArchive ar;
    ar.WriteString(text);
    return ar.Buffer();
}

struct PrefixCase {
    int length;
    QByteArray prefix;
};

TEST(ArchiveText, LengthPrefixFormsAtTheirBoundaries)
{
    // Each form stops short of the value that announces the next one: a single byte up to 254,
    // then 0xFF and a word up to 0xFFFD, then 0xFF, 0xFFFF and four bytes. Length 0xFFFE would fit
    // a word, but that word after 0xFF marks wide text, so it has to take the long form.
    const PrefixCase cases[] = {
        {0, Bytes({0x00})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
        {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
    };
    for (const auto& c : cases) {
        // Plain ASCII takes one byte per character, so the stored size is the prefix plus the
        // length, for example 3 + 255 = 258 bytes.
        const QString text(c.length, QLatin1Char('x'));
        const QByteArray bytes = StoredString(text);
        EXPECT_EQ(Hex(bytes.left(c.prefix.size())), Hex(c.prefix)) << "length " << c.length;
        EXPECT_EQ(bytes.size(), c.prefix.size() + c.length);
        CArchive in(bytes);
        EXPECT_EQ(in.ReadString(), text);
        EXPECT_EQ(in.BytesLeft(), 0);
    }
}

TEST(ArchiveText, CodePageBytesAndUnmappableCharacters)
{
    // The prefix counts stored bytes, not UTF-8 bytes: seven characters give 07, with the euro
    // sign as the single byte 80. In the second string the last character is two QChars, yet it
    // must become one "?", which makes the length 3 and not 4.
    EXPECT_EQ(Hex(StoredString(QStringLiteral("Größe €"))), QStringLiteral("07 47 72 f6 df 65 20 80"));
    // A character the code page lacks is stored as "?", also one outside the basic plane.
    EXPECT_EQ(Hex(StoredString(QStringLiteral("a\u6F22") + QString::fromUcs4(U"\U0001F600"))),
              QStringLiteral("03 61 3f 3f"));
    CArchive in(Bytes({0x03, 0x80, 0x9F, 0xA0}));
    EXPECT_EQ(in.ReadString(), QStringLiteral("€Ÿ\u00A0"));
}

TEST(ArchiveText, WideFormIsReadThroughTheCodePage)
{
    // 0xFF, 0xFFFE marks UTF-16; then the length in characters.
    CArchive in(Bytes({0xFF, 0xFE, 0xFF, 0x04, 'a', 0, 0xAC, 0x20, 0x22, 0x6F, 'z', 0}));
    // The units are stored low byte first, so AC 20 is U+20AC, which the code page has, and 22 6F
    // is U+6F22, which it lacks and which therefore reads as "?". The length 4 covers eight bytes
    // of text.
    EXPECT_EQ(in.ReadString(), QStringLiteral("a€?z"));
    EXPECT_EQ(in.BytesLeft(), 0);
}

TEST(ArchiveCount, SmallAndLargeForms)
{
    CArchive out;
    // 0xFFFE is the largest count that fits the two-byte form. The word 0xFFFF only announces a
    // four-byte count, so the value 0xFFFF itself already needs six bytes.
    out.WriteCount(0xFFFE);
    out.WriteCount(0xFFFF);
    EXPECT_EQ(Hex(out.Buffer()), QStringLiteral("fe ff ff ff ff ff 00 00"));
    CArchive in(out.Buffer());
    // With 0 as the argument the count is not held against the bytes left: 0xFFFE is accepted here
    // although only six bytes follow.
    EXPECT_EQ(in.ReadCount(0), 0xFFFEu);
    EXPECT_EQ(in.ReadCount(0), 0xFFFFu);
}

TEST(ArchiveCount, CountBeyondTheBytesLeftIsAnError)
{
    // The long form gives the count 0x7FFFFFFF with two bytes remaining. It must be refused at
    // once, before a caller sizes or loops by it.
    CArchive in(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00}));
    EXPECT_THROW(in.ReadCount(2), CArchiveException);
}

TEST(ArchiveValues, IntegersAndRealsAreLittleEndian)
{
    CArchive out;
    out.WriteInt32(-2);
    out.WriteUInt16(0x1234);
    out.WriteDouble(1.5);
    out.WriteFloat(-0.5f);
    EXPECT_EQ(Hex(out.Buffer()), QStringLiteral("fe ff ff ff 34 12 00 00 00 00 00 00 f8 3f 00 00 00 bf"));
    CArchive in(out.Buffer());
    EXPECT_EQ(in.ReadInt32(), -2);
    EXPECT_EQ(in.ReadUInt16(), 0x1234);
    EXPECT_EQ(in.ReadDouble(), 1.5);
    EXPECT_EQ(in.ReadFloat(), -0.5f);
    // The reads above used up the buffer exactly, so one more byte must throw and not yield a
    // zero.
    EXPECT_THROW(in.ReadByte(), CArchiveException);
}

class ArchiveObjects : public ::testing::Test {
protected:
    void SetUp() override { ResetLabelState(); }
    void TearDown() override { ResetLabelState(); }

    // A list of two boxes as the label file stores it.
    static QByteArray TwoBoxes()
    {
        // The two names have the same length, so both box records have the same size and
        // BoxRecordSize, measured on "Box1", also locates the end of the second one.
        CElementList list;
        list.AddElement(new CBox);
        list.AddElement(new CBox);
        list.GetAt(0)->SetName(QStringLiteral("Box1"));
        list.GetAt(1)->SetName(QStringLiteral("Box2"));
        CArchive ar;
        list.Serialize(ar);
        return ar.Buffer();
    }
    static int BoxRecordSize()
    {
        CBox box;
        box.SetName(QStringLiteral("Box1"));
        CArchive ar;
        box.Serialize(ar);
        return int(ar.Buffer().size());
    }
};

TEST_F(ArchiveObjects, SecondObjectOfAClassRefersToItsClassNumber)
{
    const QByteArray bytes = TwoBoxes();
    // count 2, new class tag, schema 1, name length 4, "CBox"
    EXPECT_EQ(Hex(bytes.left(12)), QStringLiteral("02 00 ff ff 01 00 04 00 43 42 6f 78"));
    // The class took number 1 and the first box number 2: the second box is tag 0x8001.
    const int second = 12 + BoxRecordSize();
    // The second box carries just this two-byte tag ahead of its record; schema and class name are
    // not repeated. Any other extra byte would show in the total size checked next.
    EXPECT_EQ(Hex(bytes.mid(second, 2)), QStringLiteral("01 80"));
    EXPECT_EQ(bytes.size(), second + 2 + BoxRecordSize());

    CElementList read;
    CArchive in(bytes);
    read.Serialize(in);
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetAt(1)->GetName(), QStringLiteral("Box2"));
    EXPECT_STREQ(read.GetAt(1)->GetRuntimeClass()->m_className, "CBox");
}

TEST_F(ArchiveObjects, BigClassAndObjectTagsAreRead)
{
    // A reader accepts the long forms even though the program never needs them.
    CArchive in(Bytes({0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00}));
    // The word 0x7FFF announces that the tag follows in four bytes, here all zero.
    EXPECT_EQ(in.ReadObjectRef().object, nullptr) << "0x7FFF followed by object number 0 is no object";
}

TEST_F(ArchiveObjects, EveryRegisteredClassCanBeCreatedByItsName)
{
    // A class added to or removed from the registry must change this number as well.
    EXPECT_EQ(SerialClasses().size(), 59u);
    for (const CRuntimeClass* cls : SerialClasses()) {
        const CRuntimeClass* found = FindRegisteredClass(QString::fromLatin1(cls->m_className));
        // Comparing pointers also catches two classes registered under one name, since the lookup
        // could return only one of them.
        ASSERT_EQ(found, cls) << cls->m_className;
        EXPECT_EQ(found->m_schema, 1);
        std::unique_ptr<CObject> obj(found->CreateObject());
        ASSERT_TRUE(obj) << cls->m_className;
        EXPECT_STREQ(obj->GetRuntimeClass()->m_className, cls->m_className);
    }
}

TEST_F(ArchiveObjects, AnEmptyListEntryIsReadAndLeftOut)
{
    // count 3: no object, then the two boxes
    QByteArray bytes = TwoBoxes();
    // Only the low byte of the count changes; the zero tag then goes in right after the two count
    // bytes. The empty entry must not use up a number, or the second box's tag 0x8001 would no
    // longer find its class as number 1.
    bytes[0] = 3;
    bytes.insert(2, Bytes({0x00, 0x00}));
    CElementList read;
    CArchive in(bytes);
    read.Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0);
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetAt(0)->GetName(), QStringLiteral("Box1"));
    EXPECT_EQ(read.GetAt(1)->GetName(), QStringLiteral("Box2"));
}

TEST(ArchiveValues, ValuesOutsideTheirRangeAreArchiveErrors)
{
    CArchive out;
    // The limits themselves are valid and the first value beyond them on either side is not. The
    // reads below must follow this order of writing.
    for (qint32 v : { kMaxLabelExtent, -kMaxLabelExtent, kMaxLabelExtent + 1, -kMaxLabelExtent - 1 })
        out.WriteInt32(v);
    for (double v : { 1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 3.0 })
        out.WriteDouble(v);
    for (float v : { -1.0f, std::numeric_limits<float>::quiet_NaN() })
        out.WriteFloat(v);
    CArchive in(out.Buffer());
    EXPECT_EQ(in.ReadLength(), kMaxLabelExtent);
    EXPECT_EQ(in.ReadLength(), -kMaxLabelExtent);
    // A refused value is still consumed: after these two errors the next read finds the double
    // 1.0.
    EXPECT_THROW(in.ReadLength(), CArchiveException);
    EXPECT_THROW(in.ReadLength(), CArchiveException);
    EXPECT_EQ(in.ReadDoubleIn(0, 2), 1.0);
    // NaN and infinity must fail even in a range this wide. Every ordered comparison with NaN is
    // false, so a check that only asks whether the value is below or above the range would let it
    // through.
    EXPECT_THROW(in.ReadDoubleIn(-1e300, 1e300), CArchiveException);
    EXPECT_THROW(in.ReadDoubleIn(-1e300, 1e300), CArchiveException);
    EXPECT_THROW(in.ReadDoubleIn(0, 2), CArchiveException);
    EXPECT_EQ(in.ReadFloatIn(-1, 1), -1.0f);
    EXPECT_THROW(in.ReadFloatIn(-1, 1), CArchiveException);
}

// Streams that do not fit must end in the archive error and leave the list as it was.
TEST_F(ArchiveObjects, BadStreamsEndInTheArchiveErrorAndLeaveNoHalfList)
{
    // Each case damages its own copy of one good stream. The offsets are 0 for the count, 4 for
    // the schema, 6 for the name length, 8 for the class name and 12 plus one box record for the
    // second tag.
    const QByteArray good = TwoBoxes();
    QByteArray unknownClass = good;
    unknownClass.replace(8, 4, "CBux");
    QByteArray badSchema = good;
    badSchema[4] = 2;
    QByteArray badTag = good;
    badTag[12 + BoxRecordSize()] = 0x05; // a back-reference to an object not read yet
    QByteArray badClassRef = good;
    badClassRef[12 + BoxRecordSize()] = 0x09; // class number 9 was never read
    badClassRef[12 + BoxRecordSize() + 1] = char(0x80);
    QByteArray twice = good;
    twice[12 + BoxRecordSize()] = 0x02; // the first box again: one object cannot be owned twice
    twice[12 + BoxRecordSize() + 1] = 0x00;
    // Cuts into the second box's record, so the error comes after the first box has already been
    // read.
    const QByteArray truncated = good.left(good.size() - 3);
    QByteArray giantCount = good;
    // Makes the count 0xFFFE, the largest two-byte form, far more entries than two boxes' bytes
    // can hold.
    giantCount[0] = char(0xFE);
    giantCount[1] = char(0xFF);
    QByteArray longName = good;
    longName[6] = char(0xFF);

    const std::pair<const char*, QByteArray> cases[] = {
        {"unknown class", unknownClass}, {"schema 2", badSchema},          {"object not read", badTag},
        {"class not read", badClassRef}, {"object twice", twice},          {"truncated", truncated},
        {"count too large", giantCount}, {"class name too long", longName}, {"empty", QByteArray()},
    };
    for (const auto& [what, bytes] : cases) {
        CElementList list;
        // The list starts with a box of its own, so a read that cleared it first or added boxes as
        // it went would be noticed. The pointer check further down demands the very same object,
        // not an equal one.
        list.AddElement(new CBox);
        CElement* before = list.GetAt(0);
        CArchive in(bytes);
        EXPECT_THROW(list.Serialize(in), CArchiveException) << what;
        ASSERT_EQ(list.GetCount(), 1) << what;
        EXPECT_EQ(list.GetAt(0), before) << what;
    }
}

} // namespace
