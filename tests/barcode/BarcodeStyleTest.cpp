/*
 * Checks the shared list of barcode styles, g_BarcodeStyleList, and how labels pick a style from
 * it. A test usually changes the list, saves the user styles to a file in the data folder, then
 * uses Reset and LoadUserStyles to play the next program start. Label tests pass a CCode39 through
 * a CArchive and Reset the list in between when they need another installation. List and style
 * file are shared state, so the tests count on starting with the 29 built-in entries and no file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include "app/core/Quorvane.h"
#include "barcode/Code39.h"
#include "platform/Archive.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"

namespace {

// Removes the style file on both sides of a test, so a file left by an aborted run cannot reach
// the next one.
class BarcodeStyleTest : public BarcodeTest {
protected:
    void SetUp() override
    {
        BarcodeTest::SetUp();
        // The folder has to exist before WriteStyleFile can open a file in it; mkpath also
        // succeeds when it is already there.
        QDir().mkpath(CQuorvane::GetDataFolder());
        QFile::remove(StylePath());
    }
    void TearDown() override
    {
        QFile::remove(StylePath());
        BarcodeTest::TearDown();
    }
    static QString StylePath() { return CQuorvane::GetDataFilePath(".cbs"); }
    // Returns void because ASSERT_TRUE needs that. A failed open leaves this helper but not the
    // calling test. The QFile destructor closes the file, so the bytes can be read once the call
    // returns.
    static void WriteStyleFile(const QByteArray& bytes)
    {
        QFile f(StylePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The user flag defaults to 1 because SaveUserStyles skips entries where it is 0.
    static tagBARCODESTYLE Style(const QString& name, int kind, float x, int ratio, int user = 1)
    {
        return tagBARCODESTYLE{name, name + " description", kind, x, ratio, 0.0f, user};
    }
    // The bytes of a style file holding the given records.
    static QByteArray StyleFile(std::vector<tagBARCODESTYLE> styles, int count = -1)
    {
        CArchive ar;
        ar.WriteInt32(602);
        // A negative count means the true number of records; another value lets the header promise
        // more records than follow.
        ar.WriteInt32(count < 0 ? int(styles.size()) : count);
        for (auto& s : styles)
            CBarcodeStyleList::SerializeRecord(ar, s);
        return ar.Buffer();
    }
};

// Find prefers an exact, case-sensitive name within the kind, then falls back to the first style
// of that kind, and gives nullptr when the kind has none.
TEST_F(BarcodeStyleTest, BuiltInStylesAndLookups)
{
    ASSERT_EQ(g_BarcodeStyleList.GetCount(), 29);
    EXPECT_EQ(g_BarcodeStyleList.Find("Standard", 2), g_BarcodeStyleList.GetAt(18));
    EXPECT_EQ(g_BarcodeStyleList.Find("Standard", 1), g_BarcodeStyleList.GetAt(0));
    EXPECT_EQ(g_BarcodeStyleList.Find("Standard", 0), g_BarcodeStyleList.GetAt(28));
    EXPECT_EQ(g_BarcodeStyleList.Find("No such style", 3)->name, "EAN 100%");
    EXPECT_EQ(g_BarcodeStyleList.Find("standard", 1), g_BarcodeStyleList.GetAt(0)); // first of the kind
    EXPECT_EQ(g_BarcodeStyleList.Find("Standard", -1), nullptr);
    EXPECT_EQ(g_BarcodeStyleList.GetAt(4)->xDimension, 0.013333334f);
    EXPECT_EQ(g_BarcodeStyleList.GetAt(9)->ratio, 250);
    EXPECT_EQ(g_BarcodeStyleList.GetNames(0), QStringList{"Standard"});
    for (int i = 0; i < g_BarcodeStyleList.GetCount(); ++i) {
        EXPECT_EQ(g_BarcodeStyleList.GetAt(i)->adjustment, 0.0f);
        EXPECT_EQ(g_BarcodeStyleList.GetAt(i)->userDefined, 0);
    }
    // An empty name is refused and the list stays as it was.
    EXPECT_EQ(g_BarcodeStyleList.Add(Style("", 1, 0.01f, 300)), nullptr);
    EXPECT_EQ(g_BarcodeStyleList.GetCount(), 29);
}

TEST_F(BarcodeStyleTest, StyleFileIsWrittenAndReadBack)
{
    g_BarcodeStyleList.Add(Style("Mine", 1, 0.02f, 255));
    g_BarcodeStyleList.Add(Style("Wide", 2, 0.03f, 300));
    g_BarcodeStyleList.Add(Style("Not mine", 1, 0.01f, 300, 0));
    g_BarcodeStyleList.SaveUserStyles();

    // Integers and floats are little-endian: 5a020000 is 602, then the count 2. Strings carry a
    // length byte, so 04 precedes "Mine". Ratio 255 is ff000000 and 300 is 2c010000. "Not mine" is
    // absent because its user flag is 0.
    const QByteArray expected = QByteArray::fromHex("5a020000"
                                                    "02000000"
                                                    "044d696e65"                               // "Mine"
                                                    "104d696e65206465736372697074696f6e"       // "Mine description"
                                                    "01000000"
                                                    "0ad7a33c"                                 // 0.02f
                                                    "ff000000"
                                                    "00000000"
                                                    "01000000"
                                                    "0457696465"                               // "Wide"
                                                    "1057696465206465736372697074696f6e"
                                                    "02000000"
                                                    "8fc2f53c"                                 // 0.03f
                                                    "2c010000"
                                                    "00000000"
                                                    "01000000");
    EXPECT_EQ(Hex(ReadFileBytes(StylePath())), Hex(expected));

    g_BarcodeStyleList.Reset();
    g_BarcodeStyleList.LoadUserStyles();
    ASSERT_EQ(g_BarcodeStyleList.GetCount(), 31);
    const tagBARCODESTYLE* mine = g_BarcodeStyleList.Find("Mine", 1);
    // The name must be compared, since Find would return another style of kind 1 if "Mine" had not
    // been loaded.
    EXPECT_EQ(mine->name, "Mine");
    EXPECT_EQ(mine->xDimension, 0.02f);
    EXPECT_EQ(mine->ratio, 255);
    EXPECT_EQ(mine->userDefined, 1);
    EXPECT_EQ(g_BarcodeStyleList.Find("Wide", 2)->name, "Wide");
}

TEST_F(BarcodeStyleTest, WithoutUserStylesTheFileIsLeftAlone)
{
    g_BarcodeStyleList.SaveUserStyles();
    EXPECT_FALSE(QFile::exists(StylePath()));

    WriteStyleFile("left as it was");
    g_BarcodeStyleList.SaveUserStyles();
    EXPECT_EQ(ReadFileBytes(StylePath()), QByteArray("left as it was"));
}

TEST_F(BarcodeStyleTest, UnchangedStylesAreNotWrittenAgain)
{
    g_BarcodeStyleList.Add(Style("Mine", 1, 0.02f, 255));
    g_BarcodeStyleList.SaveUserStyles();
    struct stat before {};
    ASSERT_EQ(stat(QFile::encodeName(StylePath()).constData(), &before), 0);

    // The next start reads them and exits without a change: the file is the
    // same file, not a new copy (a data folder the operator cannot write to
    // must not fail at every exit).
    g_BarcodeStyleList.Reset();
    g_BarcodeStyleList.LoadUserStyles();
    // Created after the load, so it records just what the save reports.
    MessageRecorder messages;
    g_BarcodeStyleList.SaveUserStyles();
    struct stat after {};
    ASSERT_EQ(stat(QFile::encodeName(StylePath()).constData(), &after), 0);
    // A save that writes puts a new file in place of the old one, which changes the inode. The
    // same inode therefore shows that nothing was written; the save after Add below proves that
    // the check can tell the difference.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(messages.Empty());

    g_BarcodeStyleList.Add(Style("Wide", 2, 0.03f, 300));
    g_BarcodeStyleList.SaveUserStyles();
    ASSERT_EQ(stat(QFile::encodeName(StylePath()).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
}

// A missing file counts as complete, unlike a damaged one, which blocks later saves.
TEST_F(BarcodeStyleTest, MissingFileLoadsNothingSilently)
{
    MessageRecorder messages;
    g_BarcodeStyleList.LoadUserStyles();
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(g_BarcodeStyleList.GetCount(), 29);
    EXPECT_TRUE(g_BarcodeStyleList.IsFileComplete());
}

TEST_F(BarcodeStyleTest, FileThatStopsShortIsNotOverwritten)
{
    // The field read is the number of whole records before the fault. Loading stops there: in the
    // second case "Three" is intact but comes after the nameless record, so 1 is read. In the
    // third, chopping 3 bytes leaves one byte of the last four-byte field of "Two", so just "One"
    // counts.
    struct Case {
        const char* what;
        QByteArray bytes;
        int read;
    } cases[] = {
        {"count larger than the records", StyleFile({Style("One", 1, 0.02f, 300), Style("Two", 1, 0.03f, 300)}, 3), 2},
        {"record without a name",
         StyleFile({Style("One", 1, 0.02f, 300), Style("", 1, 0.03f, 300), Style("Three", 1, 0.03f, 300)}), 1},
        {"cut inside a record", StyleFile({Style("One", 1, 0.02f, 300), Style("Two", 1, 0.03f, 300)}).chopped(3), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_BarcodeStyleList.Reset();
        WriteStyleFile(c.bytes);
        MessageRecorder messages;
        g_BarcodeStyleList.LoadUserStyles();
        ASSERT_EQ(messages.Ids(), std::vector<int>{0});
        EXPECT_TRUE(messages.Messages()[0].text.contains("Quorvane.cbs"));
        EXPECT_FALSE(g_BarcodeStyleList.IsFileComplete());
        // What was read before the fault is used...
        EXPECT_EQ(g_BarcodeStyleList.Find("One", 1)->name, "One");
        EXPECT_EQ(g_BarcodeStyleList.GetCount(), 29 + c.read);
        // ...but writing back only that would lose the rest of the operator's styles.
        g_BarcodeStyleList.Add(Style("New", 1, 0.02f, 300));
        g_BarcodeStyleList.SaveUserStyles();
        EXPECT_EQ(ReadFileBytes(StylePath()), c.bytes);
    }
}

TEST_F(BarcodeStyleTest, EditedBuiltInStyleWinsAndIsStoredOnce)
{
    // The operator edits the built-in "Standard" of the two-width kind.
    tagBARCODESTYLE* standard = g_BarcodeStyleList.Find("Standard", 1);
    standard->xDimension = 0.02f;
    standard->ratio = 250;
    standard->userDefined = 1;
    g_BarcodeStyleList.SaveUserStyles();

    // Loading must replace the built-in of the same name and kind. If it appended instead, the
    // count would pass 29 and Find could still return the unedited entry.
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        g_BarcodeStyleList.Reset();
        g_BarcodeStyleList.LoadUserStyles();
        EXPECT_EQ(g_BarcodeStyleList.GetCount(), 29);
        const tagBARCODESTYLE* found = g_BarcodeStyleList.Find("Standard", 1);
        EXPECT_EQ(found->xDimension, 0.02f);
        EXPECT_EQ(found->ratio, 250);
        // A new element finds the edit.
        CCode39 b;
        EXPECT_EQ(b.m_style, found);
        EXPECT_EQ(b.m_moduleWidths[0], 4);
        g_BarcodeStyleList.SaveUserStyles();
    }
    // Bytes 0 to 3 hold the format number, bytes 4 to 7 the record count, here 1.
    EXPECT_EQ(ReadFileBytes(StylePath()).mid(4, 4), QByteArray::fromHex("01000000"));
}

TEST_F(BarcodeStyleTest, LabelKeepsItsOwnStyleOnAnotherInstallation)
{
    tagBARCODESTYLE* mine = g_BarcodeStyleList.Add(Style("Mine", 1, 0.02f, 250));
    CCode39 b;
    b.m_style = mine;
    b.m_styleName = "Mine";
    // Recomputes m_moduleWidths from the style just assigned; they are compared with the widths of
    // the label read back.
    b.Rebuild();
    CArchive first;
    b.Serialize(first);
    const std::vector<quint16> widths = b.m_moduleWidths;

    // The first archive already holds ratio 250, so the two now carry different styles under one
    // name.
    mine->ratio = 200; // a different "Mine" in another label
    CArchive second;
    b.Serialize(second);

    // Another installation: only the built-in styles.
    g_BarcodeStyleList.Reset();
    CArchive in(first.Buffer());
    CCode39 read;
    read.Serialize(in);
    ASSERT_NE(read.m_style, nullptr);
    EXPECT_EQ(read.m_style->name, "Mine");
    EXPECT_EQ(read.m_style->ratio, 250);
    EXPECT_EQ(read.m_style->userDefined, 1);
    EXPECT_EQ(read.m_moduleWidths, widths);
    // The unknown style was added from the label: 29 built-in plus 1.
    EXPECT_EQ(g_BarcodeStyleList.GetCount(), 30);

    CArchive in2(second.Buffer());
    CCode39 other;
    other.Serialize(in2);
    // "Mine" is now known here, so the second label gets the existing entry with 250; its own 200
    // is dropped and nothing is added.
    EXPECT_EQ(other.m_style, read.m_style);
    EXPECT_EQ(other.m_style->ratio, 250);
    EXPECT_EQ(g_BarcodeStyleList.GetCount(), 30);

    // It is this installation's style now, saved at exit.
    g_BarcodeStyleList.SaveUserStyles();
    // SetUp removed the file, so its existence shows that the adopted style was saved.
    EXPECT_TRUE(QFile::exists(StylePath()));
}

TEST_F(BarcodeStyleTest, InstallationStyleWinsOverTheLabelsCopy)
{
    CCode39 b;
    // A copy is changed so that the built-in entry keeps 0.015. The label then carries "Standard"
    // with 0.03, but reading it back yields the list's entry and adds none.
    tagBARCODESTYLE changed = *b.m_style;
    changed.xDimension = 0.03f;
    b.m_style = &changed;
    CArchive out;
    b.Serialize(out);

    CArchive in(out.Buffer());
    CCode39 read;
    read.Serialize(in);
    EXPECT_EQ(read.m_style, g_BarcodeStyleList.GetAt(0));
    EXPECT_EQ(read.m_style->xDimension, 0.015f);
    EXPECT_EQ(g_BarcodeStyleList.GetCount(), 29);
}

} // namespace
