#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "model/Line.h"
#include "model/Paper.h"
#include "model/Region.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "platform/Archive.h"
#include "platform/Bitmap.h"
#include "platform/ThumbnailReader.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"
#include "variables/DataTree.h"
#include "variables/VariableList.h"

namespace
{
// An element that raises a load state while it is read, or fails while it is
// written: it stands for the parts that do so.
class CLoadStateProbe : public CElement
{
    QV_DECLARE_SERIAL(CLoadStateProbe)
public:
    CElement* Clone() const override { return new CLoadStateProbe(*this); }
    void Serialize(CArchive& ar) override
    {
        CElement::Serialize(ar);
        if (ar.IsStoring()) {
            if (m_failOnWrite)
                CArchive::Fail(CArchiveException::BadValue, QStringLiteral("disk full"));
            ar.WriteInt32(m_raise);
        } else {
            m_raise = ar.ReadInt32();
            g_LoadState = m_raise;
            // A text element names the font it lacks, and itself.
            if (m_raise == 6)
                g_LoadState.FontMissing(QStringLiteral("Probe Face"), GetName());
        }
    }
    int m_raise = 0;
    bool m_failOnWrite = false;
};
QV_IMPLEMENT_SERIAL(CLoadStateProbe, CElement)

class SignDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        RegisterClass(CLoadStateProbe::Class());
        g_SaveOldFormat = false;
        tagPAPERINFO stock = CPaper::BuiltInStock();
        g_Paper.Add(stock);
        g_Paper.Select(stock.name);
        m_doc.OnNewDocument();
        SetLabelSaveDialog(nullptr);
    }
    void TearDown() override
    {
        SetLabelSaveDialog(nullptr);
        g_SaveOldFormat = false;
        CQuorvane::m_printMode = false;
        ResetLabelState();
    }
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A label with a box, a line, a reverse region and an automatic region.
    void BuildLabel()
    {
        m_doc.m_propertyText1 = QStringLiteral("Crates");
        m_doc.m_propertyText3 = QStringLiteral("Größe 3");
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        box->SetRect(nullptr, CRect(100, 100, 600, 400));
        box->m_lineWidth = 8;
        auto* line = static_cast<CLine*>(g_ElementList.CreateElement(QStringLiteral("CLine")));
        line->m_start = QPoint(50, 700);
        line->m_end = QPoint(950, 700);
        line->RecalcBounds(nullptr);
        auto* region = static_cast<CRegion*>(g_ElementList.CreateElement(QStringLiteral("CRegion")));
        region->SetRect(0, 700, 100, 900, 300);
        auto* automatic = static_cast<CRegion*>(g_ElementList.CreateElement(QStringLiteral("CRegion")));
        automatic->SetRect(1, 0, 0, 50, 50);
    }
    CLoadStateProbe* AddProbe(int raise)
    {
        auto* probe = new CLoadStateProbe;
        probe->m_raise = raise;
        g_ElementList.AddElement(probe);
        return probe;
    }

    QTemporaryDir m_dir;
    CSignData m_doc;
};
}

TEST_F(SignDataTest, SavedReadAndSavedAgainGivesTheSameBytes)
{
    BuildLabel();
    ASSERT_TRUE(m_doc.DoSave(Path("first.labz")));
    const QByteArray first = ReadFileBytes(Path("first.labz"));
    // The header: mark, version, progress count, the document's fields.
    EXPECT_EQ(Hex(first.left(12)), "0f 27 00 00 5a 02 00 00 03 00 00 00");
    EXPECT_EQ(g_ElementList.GetCount(), 3); // the automatic region is never stored

    ASSERT_TRUE(m_doc.OnOpenDocument(Path("first.labz")));
    EXPECT_EQ(g_ElementList.GetCount(), 3);
    EXPECT_EQ(m_doc.m_propertyText3, QStringLiteral("Größe 3"));
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_EQ(m_doc.GetTitle(), QStringLiteral("first"));
    ASSERT_TRUE(m_doc.Save());
    EXPECT_EQ(Hex(ReadFileBytes(Path("first.labz"))), Hex(first));

    // The older format differs only in the version.
    g_SaveOldFormat = true;
    ASSERT_TRUE(m_doc.DoSave(Path("old.lab"), false));
    QByteArray old = ReadFileBytes(Path("old.lab"));
    EXPECT_EQ(Hex(old.mid(4, 4)), "9f 01 00 00");
    old.replace(4, 4, first.mid(4, 4));
    EXPECT_EQ(old, first);
    ASSERT_TRUE(m_doc.OnOpenDocument(Path("old.lab")));
    EXPECT_EQ(g_FileVersion, 415u);
    EXPECT_EQ(g_ElementList.GetCount(), 3);
}

TEST_F(SignDataTest, VersionsFromSixHundredTenAreRefusedAndOtherBytesAreNoLabel)
{
    BuildLabel();
    ASSERT_TRUE(m_doc.DoSave(Path("a.labz")));
    QByteArray bytes = ReadFileBytes(Path("a.labz"));
    // A later version is only one whose file carries the mark and whose header
    // reads; other bytes are no label, or a damaged one (message 63960 names
    // the file), and never send the operator looking for an update.
    const QByteArray noise = [] {
        QByteArray out;
        quint32 x = 2463534242u;
        for (int i = 0; i < 4096; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            out += char(x & 0xFF);
        }
        return out;
    }();
    struct Case {
        quint32 mark, version;
        int cut; // the file's length, or 0 for the whole
        int message; // 0: the label opens
    } cases[] = { { 9999, 609, 0, 0 }, { 1234, 602, 0, 0 }, { 9999, 610, 0, 63055 }, { 9999, 0xFFFFFFFF, 0, 63055 },
        { 1234, 610, 0, 63960 }, { 9999, 610, 14, 63960 } };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) {
            bytes[i] = char((c.mark >> (8 * i)) & 0xFF);
            bytes[4 + i] = char((c.version >> (8 * i)) & 0xFF);
        }
        Write("v.labz", c.cut ? bytes.left(c.cut) : bytes);
        MessageRecorder messages;
        EXPECT_EQ(m_doc.OnOpenDocument(Path("v.labz")), c.message == 0) << c.version;
        if (c.message == 0) {
            EXPECT_TRUE(messages.Empty());
            EXPECT_EQ(g_ElementList.GetCount(), 3);
        } else {
            EXPECT_EQ(messages.Ids(), std::vector<int> { c.message }) << c.mark << " " << c.version;
            EXPECT_TRUE(g_ElementList.IsEmpty());
            EXPECT_TRUE(m_doc.GetPathName().isEmpty());
        }
    }
    quint32 noiseVersion = 0;
    std::memcpy(&noiseVersion, noise.constData() + 4, 4);
    ASSERT_GE(noiseVersion, 610u) << "noise that looks like a later version";
    Write("noise.labz", noise);
    MessageRecorder messages;
    EXPECT_FALSE(m_doc.OnOpenDocument(Path("noise.labz")));
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63960 });
    EXPECT_EQ(messages.Messages()[0].text, FormatResString(63960, { QDir::toNativeSeparators(Path("noise.labz")) }));
}

TEST_F(SignDataTest, EmptyTruncatedAndCorruptedFiles)
{
    BuildLabel();
    ASSERT_TRUE(m_doc.DoSave(Path("good.labz")));
    const QByteArray good = ReadFileBytes(Path("good.labz"));

    QFile(Path("empty.labz")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(m_doc.OnOpenDocument(Path("empty.labz")));
    EXPECT_TRUE(g_ElementList.IsEmpty());

    // A stock that the reader already took in must not survive a read that fails.
    QByteArray renamed = good;
    const qsizetype at = renamed.indexOf("100 x 80");
    renamed.replace(at, 8, "999 x 80");
    QByteArray corrupted = renamed;
    corrupted.replace(corrupted.indexOf("CBox"), 4, "CBax");
    QByteArray hugeCount = renamed;
    const qsizetype list = hugeCount.indexOf("\xff\xff\x01\x00", 0);
    ASSERT_GT(list, 0);
    hugeCount[list - 2] = char(0xFF);
    hugeCount[list - 1] = char(0x7F);
    const QByteArray cases[] = { renamed.left(renamed.size() / 2), corrupted, renamed.left(7), hugeCount };
    for (const QByteArray& bytes : cases) {
        ASSERT_TRUE(m_doc.OnOpenDocument(Path("good.labz")));
        Write("bad.labz", bytes);
        MessageRecorder messages;
        EXPECT_FALSE(m_doc.OnOpenDocument(Path("bad.labz")));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("bad.labz")));
        EXPECT_TRUE(g_ElementList.IsEmpty());
        EXPECT_TRUE(m_doc.GetPathName().isEmpty());
        EXPECT_EQ(g_Paper.m_current.name, QStringLiteral("100 x 80"));
        tagPAPERINFO info;
        EXPECT_FALSE(g_Paper.GetInfo(QStringLiteral("999 x 80"), info));
    }

    // A file that cannot be opened leaves the label as it was.
    ASSERT_TRUE(m_doc.OnOpenDocument(Path("good.labz")));
    MessageRecorder messages;
    EXPECT_FALSE(m_doc.OnOpenDocument(Path("missing.labz")));
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(g_ElementList.GetCount(), 3);
    EXPECT_EQ(m_doc.GetPathName(), Path("good.labz"));
}

TEST_F(SignDataTest, WhatIsNoRegularFileOfALabelsSizeIsRefusedUnread)
{
    BuildLabel();
    ASSERT_TRUE(m_doc.DoSave(Path("good.labz")));
    // A FIFO that nobody writes would hold an open for ever; a device or a
    // file past the bound would be read until memory runs out.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo.labz")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(Path("fifo.labz"), Path("link.labz")));
    ASSERT_TRUE(QDir().mkdir(Path("folder.labz")));
    {
        QFile big(Path("big.labz"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(kMaxLabelFileSize + 1));
    }
    for (const QString& path :
        { Path("fifo.labz"), Path("link.labz"), QStringLiteral("/dev/zero"), Path("folder.labz"), Path("big.labz") }) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(m_doc.OnOpenDocument(Path("good.labz")));
        const int elements = g_ElementList.GetCount();
        MessageRecorder messages;
        EXPECT_FALSE(m_doc.OnOpenDocument(path));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text, FormatResString(63960, { QDir::toNativeSeparators(path) }));
        // Refused before anything was read: the open label is untouched.
        EXPECT_EQ(g_ElementList.GetCount(), elements);
        EXPECT_GT(elements, 0);
        EXPECT_EQ(m_doc.GetPathName(), Path("good.labz"));
    }
}

TEST_F(SignDataTest, AnAbandonedReadStaysAbandoned)
{
    AddProbe(4);
    AddProbe(3);
    ASSERT_TRUE(m_doc.DoSave(Path("abandon.labz")));
    EXPECT_FALSE(m_doc.OnOpenDocument(Path("abandon.labz")));
    EXPECT_EQ(int(g_LoadState), 4);
    EXPECT_TRUE(g_ElementList.IsEmpty());
    EXPECT_TRUE(m_doc.GetPathName().isEmpty());

    // The next new label saves whole.
    m_doc.OnNewDocument();
    BuildLabel();
    ASSERT_TRUE(m_doc.DoSave(Path("after.labz")));
    ASSERT_TRUE(m_doc.OnOpenDocument(Path("after.labz")));
    EXPECT_EQ(g_ElementList.GetCount(), 3);
}

TEST_F(SignDataTest, MissingFontQuestionAndLocatedFiles)
{
    AddProbe(6);
    ASSERT_TRUE(m_doc.DoSave(Path("font.labz")));
    {
        MessageRecorder messages;
        messages.Answer(IDNO);
        EXPECT_FALSE(m_doc.OnOpenDocument(Path("font.labz")));
        // The open given up says so, and why.
        EXPECT_EQ(messages.Ids(), (std::vector<int> { 63448, 63990 }));
        EXPECT_TRUE(messages.Messages().back().text.contains(FormatResString(63996, { QStringLiteral("\"Probe Face\"") })));
        EXPECT_TRUE(g_ElementList.IsEmpty());
    }
    {
        MessageRecorder messages;
        messages.Answer(IDYES);
        EXPECT_TRUE(m_doc.OnOpenDocument(Path("font.labz")));
        EXPECT_EQ(g_ElementList.GetCount(), 1);
        EXPECT_FALSE(m_doc.IsModified());
    }
    m_doc.OnNewDocument();
    AddProbe(3);
    ASSERT_TRUE(m_doc.DoSave(Path("located.labz")));
    EXPECT_TRUE(m_doc.OnOpenDocument(Path("located.labz")));
    EXPECT_TRUE(m_doc.IsModified());
}

// The question about fonts that are not installed names each face once,
// with the elements that use it; and so does the message of an open given
// up at it.
TEST_F(SignDataTest, AMissingFontIsNamedWithTheElementsThatUseIt)
{
    const auto addText = [](const QString& name, const QString& face) {
        auto* text = new CText;
        text->m_origin = QPoint(50, 50 + 100 * g_ElementList.GetCount());
        text->SetText(nullptr, QStringLiteral("Crate"));
        LOGFONT font;
        font.lfFaceName = face;
        font.lfHeight = 40;
        text->SetFont(nullptr, font);
        text->SetName(name);
        g_ElementList.AddElement(text);
    };
    const QString gone = QStringLiteral("Nowhere Sans");
    const QString lost = QStringLiteral("Lost & Found Serif");
    const struct {
        const char* name;
        std::vector<std::pair<const char*, QString>> texts;
        int question; // the text's string
        QString named;
    } cases[] = {
        { "one element", { { "Title", gone } }, 63448, QStringLiteral("\"Nowhere Sans\" in the element Title") },
        { "two elements of one face", { { "Title", gone }, { "Price", gone }, { "Shown", QStringLiteral("Liberation Sans") } },
            63448, QStringLiteral("\"Nowhere Sans\" in the elements Title, Price") },
        { "two faces", { { "Title", gone }, { "Note", lost }, { "Price", gone } }, 63940,
            QStringLiteral("\"Nowhere Sans\" in the elements Title, Price, \"Lost & Found Serif\" in the element Note") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc.OnNewDocument();
        for (const auto& [name, face] : c.texts)
            addText(QLatin1String(name), face);
        ASSERT_TRUE(m_doc.DoSave(Path("fonts.labz")));
        {
            MessageRecorder messages;
            messages.Answer(IDYES);
            ASSERT_TRUE(m_doc.OnOpenDocument(Path("fonts.labz")));
            ASSERT_EQ(messages.Ids(), std::vector<int> { 63448 });
            EXPECT_EQ(messages.Messages()[0].text, FormatResString(c.question, { c.named }));
            EXPECT_EQ(messages.Messages()[0].type, unsigned(MB_YESNO | MB_ICONWARNING));
            EXPECT_FALSE(m_doc.IsModified());
        }
        MessageRecorder messages;
        messages.Answer(IDNO);
        EXPECT_FALSE(m_doc.OnOpenDocument(Path("fonts.labz")));
        ASSERT_EQ(messages.Ids(), (std::vector<int> { 63448, 63990 }));
        EXPECT_TRUE(messages.Messages()[1].text.contains(
            FormatResString(c.question == 63448 ? 63996 : 63944, { c.named })))
            << messages.Messages()[1].text.toStdString();
    }

    // A label of many such fonts is named in part: the question stays one
    // to read.
    m_doc.OnNewDocument();
    for (int i = 1; i <= 25; ++i)
        addText(QStringLiteral("T%1").arg(i), QStringLiteral("Gone Face %1").arg(i));
    ASSERT_TRUE(m_doc.DoSave(Path("many.labz")));
    MessageRecorder messages;
    ASSERT_TRUE(m_doc.OnOpenDocument(Path("many.labz")));
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63448 });
    const QString asked = messages.Messages()[0].text;
    EXPECT_TRUE(asked.contains(QStringLiteral("\"Gone Face 20\" in the element T20, \u2026"))) << asked.toStdString();
    EXPECT_FALSE(asked.contains(QStringLiteral("Gone Face 21"))) << asked.toStdString();
}

// A file located elsewhere while the label is read is a change to keep,
// whatever the read raises after it (a font that is not installed, answered
// Yes); a question answered alone changes nothing.
TEST_F(SignDataTest, AFileLocatedAtTheOpenKeepsTheLabelChangedWhateverComesAfter)
{
    const struct {
        const char* name;
        std::vector<int> raised;
        bool modified;
    } cases[] = {
        { "located", { 3 }, true },
        { "located, then a missing font", { 3, 6 }, true },
        { "a missing font alone", { 6 }, false },
        { "located, then a DataBar notice", { 3, 7 }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc.OnNewDocument();
        for (const int raise : c.raised)
            AddProbe(raise);
        ASSERT_TRUE(m_doc.DoSave(Path("changed.labz")));
        MessageRecorder messages;
        messages.Answer(IDYES);
        ASSERT_TRUE(m_doc.OnOpenDocument(Path("changed.labz")));
        EXPECT_EQ(m_doc.IsModified(), c.modified);
        EXPECT_TRUE(m_doc.DroppedSources().isEmpty());
    }
}

TEST_F(SignDataTest, AFailedSaveKeepsTheFileOnDisk)
{
    BuildLabel();
    ASSERT_TRUE(m_doc.DoSave(Path("keep.labz")));
    const QByteArray before = ReadFileBytes(Path("keep.labz"));
    AddProbe(0)->m_failOnWrite = true;
    SetLabelSaveDialog([&](const QString&, LabelSaveChoice& choice) {
        choice.path = Path("keep.labz");
        return true;
    });
    MessageRecorder messages;
    EXPECT_FALSE(m_doc.DoSave(QString()));
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(ReadFileBytes(Path("keep.labz")), before);
    EXPECT_FALSE(m_doc.Save());
    EXPECT_EQ(ReadFileBytes(Path("keep.labz")), before);
    CSignData::WaitForThumbnails();
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2); // the label and its thumbnail
}

TEST_F(SignDataTest, SaveDialogProposalFolderAndFormat)
{
    const QString samples = CQuorvane::GetDataFolder(1) + QStringLiteral("Samples");
    QDir().mkpath(samples);
    BuildLabel();
    ASSERT_TRUE(m_doc.DoSave(samples + QStringLiteral("/Two words.labz")));
    QString proposed;
    // The chosen file's title also appears higher up in the path.
    const QString folder = Path("label/deeper");
    QDir().mkpath(folder);
    SetLabelSaveDialog([&](const QString& p, LabelSaveChoice& choice) {
        proposed = p;
        choice.fileType = 3;
        choice.path = folder + QStringLiteral("/label.lab");
        return true;
    });
    ASSERT_TRUE(m_doc.DoSave(QString()));
    EXPECT_EQ(proposed, CQuorvane::GetDataFolder(1) + QStringLiteral("Two.labz"));
    EXPECT_EQ(m_doc.GetTitle(), QStringLiteral("label"));
    EXPECT_EQ(g_LastTemplatePath, folder + QLatin1Char('/'));
    EXPECT_TRUE(g_SaveOldFormat);
    EXPECT_EQ(Hex(ReadFileBytes(folder + QStringLiteral("/label.lab")).mid(4, 4)), "9f 01 00 00");
    EXPECT_EQ(m_doc.GetPathName(), folder + QStringLiteral("/label.lab"));

    // Cancel writes nothing and keeps the format choice.
    SetLabelSaveDialog([&](const QString& p, LabelSaveChoice&) {
        proposed = p;
        return false;
    });
    EXPECT_FALSE(m_doc.DoSave(QString()));
    EXPECT_EQ(proposed, folder + QStringLiteral("/label.labz"));
    EXPECT_TRUE(g_SaveOldFormat);
    m_doc.OnNewDocument();
    EXPECT_FALSE(m_doc.DoSave(QString()));
    EXPECT_EQ(proposed, CQuorvane::GetDataFolder(1) + QStringLiteral("Untitled.labz"));
    QDir(samples).removeRecursively();
}

TEST_F(SignDataTest, ThumbnailsArePngOfTheLabelAsPrinted)
{
    struct Case {
        int width, height;
        QSize size;
    } cases[] = { { 1000, 800, { 333, 266 } }, { 500, 1000, { 166, 333 } } };
    for (const Case& c : cases) {
        tagPAPERINFO stock = CPaper::BuiltInStock();
        stock.width = c.width;
        stock.height = c.height;
        g_Paper.Add(stock);
        g_Paper.Select(stock.name);
        m_doc.OnNewDocument();
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        box->SetRect(nullptr, CRect(0, 0, c.width / 2, c.height / 2));
        box->m_fill = true;
        auto* hidden = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        hidden->SetRect(nullptr, CRect(c.width / 2, c.height / 2, c.width, c.height));
        hidden->m_fill = true;
        hidden->SetNoPrint(true);
        ASSERT_TRUE(m_doc.DoSave(Path("thumb.labz")));
        CSignData::WaitForThumbnails();
        QImageReader reader(Path("thumb.cmp"));
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), c.size);
        const int w = image.width(), h = image.height();
        EXPECT_EQ(qGray(image.pixel(w / 4, h / 4)), 0); // the filled box
        EXPECT_EQ(qGray(image.pixel(3 * w / 4, 3 * h / 4)), 255); // does not print
        // As large as a thumbnail gets, and read back as one.
        CBitmap back;
        EXPECT_EQ(ReadLabelThumbnail(Path("thumb.labz"), back), ThumbnailRead::Loaded);
    }
}

// The thumbnail shows the label's pictures: no one may read it who may not
// read each of them. A label of pictures every user may read gets the
// permissions of a new file; a picture, or a background, that only its owner
// or its group may read, or that lies in a folder only its owner may enter,
// leaves the thumbnail to the one who saved it, an earlier thumbnail that
// every user could read too. A picture that is not there shows nowhere.
TEST_F(SignDataTest, AThumbnailIsReadByNoOneWhoMayNotReadItsPictures)
{
    // New files every user may read, whatever the test runs under.
    struct Umask {
        mode_t before = ::umask(022);
        ~Umask() { ::umask(before); }
    } umask;
    // Pictures where every user may pass, as a user's shared folder.
    QTemporaryDir shared(QStringLiteral("/tmp/quorvane-thumbnail-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0755), 0);
    ASSERT_TRUE(QDir(shared.path()).mkdir(QStringLiteral("private")));
    const auto picture = [&](const char* name, mode_t mode) {
        const QString path = shared.filePath(QString::fromLatin1(name));
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::black);
        EXPECT_TRUE(image.save(path, "PNG")) << name;
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << name;
        return path;
    };
    const QString everyones = picture("everyones.png", 0644);
    const QString owners = picture("owners.png", 0600);
    const QString groups = picture("groups.png", 0640);
    const QString hidden = picture("private/hidden.png", 0644);
    ASSERT_EQ(::chmod(QFile::encodeName(shared.filePath(QStringLiteral("private"))).constData(), 0700), 0);
    const struct {
        const char* what;
        QStringList pictures;
        QString background;
        mode_t mode;
    } cases[] = {
        { "pictures every user may read", { everyones, everyones }, QString(), 0644 },
        { "a picture only its owner may read", { everyones, owners }, QString(), 0600 },
        { "a picture only its group may read", { groups }, QString(), 0600 },
        { "a picture in a folder only its owner may enter", { hidden }, QString(), 0600 },
        { "a background only its owner may read", { everyones }, owners, 0600 },
        { "a picture that is not there", { shared.filePath(QStringLiteral("missing.png")) }, everyones, 0644 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tagPAPERINFO stock = CPaper::BuiltInStock();
        stock.backgroundImage = c.background;
        g_Paper.Add(stock);
        g_Paper.Select(stock.name);
        m_doc.OnNewDocument();
        for (const QString& path : c.pictures) {
            auto* element = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
            element->LoadFromFile(nullptr, path, 0, false, false);
            element->m_path = element->m_designPath = path;
            element->m_rect = CRect(0, 0, 200, 100);
        }
        const QString label = Path(QStringLiteral("%1.labz").arg(int(&c - cases)));
        ASSERT_TRUE(m_doc.DoSave(label));
        CSignData::WaitForThumbnails();
        struct stat thumbnail {
        };
        ASSERT_EQ(::stat(QFile::encodeName(LabelThumbnailPath(label)).constData(), &thumbnail), 0);
        EXPECT_EQ(thumbnail.st_mode & 07777, c.mode);
    }
    // The thumbnail that every user could read, once the label shows a
    // picture of its owner's alone.
    m_doc.OnNewDocument();
    auto* element = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
    element->m_path = element->m_designPath = owners;
    ASSERT_TRUE(m_doc.DoSave(Path(QStringLiteral("0.labz"))));
    CSignData::WaitForThumbnails();
    struct stat thumbnail {
    };
    ASSERT_EQ(::stat(QFile::encodeName(Path(QStringLiteral("0.cmp"))).constData(), &thumbnail), 0);
    EXPECT_EQ(thumbnail.st_mode & 07777, mode_t(0600));
}

TEST_F(SignDataTest, EachSaveLeavesTheThumbnailOfWhatItSaved)
{
    // Saves follow each other faster than their thumbnails are written: the
    // last one's picture stays, and each label has its own.
    tagPAPERINFO stock = CPaper::BuiltInStock();
    stock.width = 1000;
    stock.height = 1000;
    g_Paper.Add(stock);
    g_Paper.Select(stock.name);
    auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
    box->m_fill = true;
    for (int i = 0; i < 8; ++i) {
        box->SetRect(nullptr, CRect(i * 125, 0, i * 125 + 125, 1000));
        ASSERT_TRUE(m_doc.DoSave(Path("moving.labz")));
        ASSERT_TRUE(m_doc.DoSave(Path(i % 2 ? "odd.labz" : "even.labz")));
    }
    CSignData::WaitForThumbnails();
    struct Case {
        const char* thumbnail;
        int column; // of the eight
    } cases[] = { { "moving.cmp", 7 }, { "odd.cmp", 7 }, { "even.cmp", 6 } };
    for (const Case& c : cases) {
        QImage image(Path(c.thumbnail));
        ASSERT_FALSE(image.isNull()) << c.thumbnail;
        for (int column = 0; column < 8; ++column)
            EXPECT_EQ(qGray(image.pixel((column * 2 + 1) * image.width() / 16, image.height() / 2)),
                column == c.column ? 0 : 255)
                << c.thumbnail << " column " << column;
    }
}

TEST_F(SignDataTest, ThumbnailOutlineFollowsTheStockShape)
{
    struct Case {
        int type, radius;
        bool cornerInked;
    } cases[] = { { 0, 0, true }, { 0, 100, false }, { 1, 0, false } };
    for (const Case& c : cases) {
        tagPAPERINFO stock = CPaper::BuiltInStock();
        stock.type = c.type;
        stock.cornerRadius = c.radius;
        g_Paper.Add(stock);
        g_Paper.Select(stock.name);
        CSignData::WriteThumbnail(Path("shape.labz"));
        QImage image;
        ASSERT_TRUE(image.load(Path("shape.cmp")));
        EXPECT_EQ(qGray(image.pixel(0, 0)) < 250, c.cornerInked) << c.type << " " << c.radius;
        EXPECT_LT(qGray(image.pixel(image.width() / 2, 0)), 250); // the top edge is drawn
    }
}

// A stored label holds only the variables that feed something, never an
// internal one, and counts what it holds. The open label keeps its batch
// quantity through a save, also one that fails, so an unchanged label saves
// the same bytes again.
TEST_F(SignDataTest, SavingStoresNoInternalVariableAndKeepsTheBatchQuantityOfTheOpenLabel)
{
    g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("Counter"));
    g_VariableList.CreateVariable(kTypeDateTime, QStringLiteral("Unused"));
    auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
    box->SetRect(nullptr, CRect(0, 0, 10, 10));
    box->SetDataSource(kSourceIncNumber, QStringLiteral("Counter"));
    g_VariableList.AddInternalVariable(QStringLiteral("BATCHQTY"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    const auto types = [] {
        std::vector<int> out;
        for (const auto& v : g_VariableList)
            out.push_back(v->GetType());
        return out;
    };
    const auto batchQuantityLinked = [] {
        const CVariable* batch = g_VariableList.FindVariable(kTypeInternal, QStringLiteral("BATCHQTY"));
        return batch && g_DataTree.FindVariableNode(batch);
    };

    ASSERT_TRUE(m_doc.DoSave(Path("batch.labz")));
    const QByteArray first = ReadFileBytes(Path("batch.labz"));
    EXPECT_FALSE(first.contains("CInternal"));
    EXPECT_FALSE(first.contains("CDateTime"));
    EXPECT_EQ(Hex(first.mid(8, 4)), "02 00 00 00") << "the counter and the box";
    EXPECT_EQ(types(), (std::vector<int> { kTypeIncNumber, kTypeInternal }));
    EXPECT_TRUE(batchQuantityLinked());
    ASSERT_TRUE(m_doc.Save());
    EXPECT_EQ(Hex(ReadFileBytes(Path("batch.labz"))), Hex(first));

    AddProbe(0)->m_failOnWrite = true;
    {
        MessageRecorder messages;
        EXPECT_FALSE(m_doc.Save());
    }
    EXPECT_EQ(types(), (std::vector<int> { kTypeIncNumber, kTypeInternal }));
    EXPECT_TRUE(batchQuantityLinked());

    ASSERT_TRUE(m_doc.OnOpenDocument(Path("batch.labz")));
    EXPECT_EQ(types(), (std::vector<int> { kTypeIncNumber, kTypeInternal }));
    EXPECT_TRUE(batchQuantityLinked());
}

TEST_F(SignDataTest, AutomaticRegionsGrowToTheRightAndMerge)
{
    auto* variable = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
    variable->SetRect(nullptr, CRect(100, 100, 200, 150));
    variable->SetDataSource(kSourceKeyboard, QString());
    variable->SetBounds(CRect(100, 100, 200, 150));
    auto* blocker = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
    blocker->SetBounds(CRect(400, 90, 500, 160));
    auto* reverse = static_cast<CRegion*>(g_ElementList.CreateElement(QStringLiteral("CRegion")));
    reverse->SetRect(0, 150, 140, 180, 170);
    auto* stale = static_cast<CRegion*>(g_ElementList.CreateElement(QStringLiteral("CRegion")));
    stale->SetRect(1, 0, 0, 60, 60);

    g_OptimiseOnSave = 0;
    m_doc.BuildVariableRegions();
    EXPECT_EQ(g_ElementList.GetCount(), 3);

    g_OptimiseOnSave = 1;
    m_doc.BuildVariableRegions();
    ASSERT_EQ(g_ElementList.GetCount(), 4);
    auto* automatic = DynamicDowncast<CRegion>(g_ElementList.GetAt(3));
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->GetLayer(), 1);
    EXPECT_EQ(automatic->GetRect(), CRect(95, 95, 400, 170));

    // Without a blocker it stops short of the label's right edge.
    g_ElementList.DeleteElement(blocker);
    m_doc.BuildVariableRegions();
    ASSERT_EQ(g_ElementList.GetCount(), 3);
    EXPECT_EQ(static_cast<CRegion*>(g_ElementList.GetAt(2))->GetRect(), CRect(95, 95, 995, 170));
}

TEST(LoadStateTest, AnAbortIsNeverOverwritten)
{
    CLoadState state;
    state = 6;
    state = 3;
    EXPECT_EQ(int(state), 3);
    state = 4;
    state = 1;
    state = 0;
    EXPECT_EQ(int(state), 4);
    state.Reset();
    EXPECT_EQ(int(state), 0);
}
