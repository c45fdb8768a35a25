#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include "model/Background.h"
#include "model/ElementList.h"
#include "model/Image.h"
#include "model/Helpers.h"
#include "model/MissingFile.h"
#include "model/SignData.h"
#include "model/UndoCtrl.h"
#include "platform/Archive.h"
#include "platform/LocalPath.h"
#include "tests/model/PictureFixture.h"

namespace
{
class ImageTest : public PictureFixture
{
protected:
    void TearDown() override
    {
        SetMissingFileSearch(nullptr);
        PictureFixture::TearDown();
    }

    static QByteArray ElementPart(const CImage& picture)
    {
        CElement base(picture);
        CArchive ar;
        base.Serialize(ar);
        return ar.Buffer();
    }

    static int Ink(const CBitmap& bitmap, int x, int y) { return bitmap.Image().pixelIndex(x, y) == 0 ? 1 : 0; }
};

// The standard CRC of PNG chunks.
quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray BigEndian(quint32 v)
{
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
}

// A PNG signature and a valid header chunk declaring width x height, then nothing.
QByteArray PngHeader(quint32 width, quint32 height)
{
    QByteArray ihdr = QByteArray("IHDR") + BigEndian(width) + BigEndian(height) + QByteArray::fromHex("0802000000");
    return QByteArray::fromHex("89504e470d0a1a0a") + BigEndian(13) + ihdr + BigEndian(Crc32(ihdr));
}
}

TEST_F(ImageTest, RecordBytesAndReadBack)
{
    const QString path = MakePicture(QStringLiteral("pic.png"), 406, 203);
    CImage pic;
    pic.m_name = QStringLiteral("Picture1");
    pic.m_path = path;
    pic.m_designPath = path;
    pic.m_origin = QPoint(10, 20);
    pic.m_rect = CRect(10, 20, 518, 274);
    pic.m_ditherMethod = 3;
    pic.m_invert = 1;
    pic.m_fitMode = 2;
    pic.m_keepAspect = 0;
    pic.m_horzAlign = 1;
    pic.m_vertAlign = 2;
    pic.m_transparentWhite = 0;
    CArchive out;
    pic.Serialize(out);
    const QByteArray p = path.toLatin1();
    const QByteArray expected = ElementPart(pic)
        + RecordBytes().Str(p).Ints({ 10, 20, 10, 20, 518, 274, 3, 1 }).Str(p).Ints({ 2, 0, 1, 2, 0, 0 }).Bytes();
    EXPECT_EQ(Hex(out.Buffer()), Hex(expected));

    // The keep-aspect flag is written twice; the second one counts.
    QByteArray bytes = out.Buffer();
    bytes.replace(bytes.size() - 20, 4, RecordBytes().Int(1).Bytes());
    CArchive in(bytes);
    CImage back;
    back.Serialize(in);
    EXPECT_EQ(back.m_path, path);
    EXPECT_EQ(back.m_designPath, path);
    EXPECT_EQ(back.m_origin, QPoint(10, 20));
    EXPECT_EQ(back.m_rect, CRect(10, 20, 518, 274));
    EXPECT_EQ(back.m_designRect, back.m_rect);
    EXPECT_EQ(back.m_ditherMethod, 3);
    EXPECT_EQ(back.m_invert, 1);
    EXPECT_EQ(back.m_fitMode, 2);
    EXPECT_EQ(back.m_keepAspect, 0);
    EXPECT_EQ(back.m_horzAlign, 1);
    EXPECT_EQ(back.m_vertAlign, 2);
    EXPECT_EQ(back.m_transparentWhite, 0);
    EXPECT_EQ(back.GetBounds(), CRect(10, 20, 518, 274));
    // Read, reduced and inverted: the black quarter now shows white.
    ASSERT_EQ(back.GetBitmap().BitsPerPixel(), 1);
    EXPECT_EQ(Ink(back.GetBitmap(), 10, 10), 0);
    EXPECT_EQ(Ink(back.GetBitmap(), 300, 150), 1);
}

TEST_F(ImageTest, OutOfRangeAndShortRecordsEndTheRead)
{
    const QString path = MakePicture(QStringLiteral("pic.png"), 40, 20);
    struct Case {
        int dither, rotation, cut;
    } cases[] = { { 9, 0, 0 }, { -1, 0, 0 }, { 0, 45, 0 }, { 0, 0, 30 } };
    for (const Case& c : cases) {
        CImage pic;
        pic.m_path = path;
        pic.m_ditherMethod = c.dither;
        pic.m_rotation = c.rotation;
        CArchive out;
        pic.Serialize(out);
        CArchive in(out.Buffer().left(out.Buffer().size() - c.cut));
        CImage back;
        EXPECT_THROW(back.Serialize(in), CArchiveException) << c.dither << " " << c.rotation << " " << c.cut;
    }
}

TEST_F(ImageTest, FormatsLoadAsOneBitPicturesOfTheirNaturalSize)
{
    for (const char* name : { "p.png", "p.bmp", "p.jpg", "p.gif", "p.tif" }) {
        const QString path = MakePicture(QString::fromLatin1(name), 406, 203);
        CImage pic;
        ASSERT_TRUE(pic.LoadFromFile(nullptr, path, 0, false)) << name;
        EXPECT_EQ(pic.m_path, path);
        EXPECT_EQ(pic.GetBitmap().BitsPerPixel(), 1);
        EXPECT_EQ(pic.GetBitmap().Width(), 406);
        EXPECT_EQ(Ink(pic.GetBitmap(), 10, 10), 1) << name;
        EXPECT_EQ(Ink(pic.GetBitmap(), 300, 150), 0) << name;
        EXPECT_EQ(pic.GetNaturalRect(), CRect(0, 0, 508, 254)) << name;
    }
    CImage pic;
    ASSERT_TRUE(pic.LoadFromFile(nullptr, Path(QStringLiteral("p.png")), -1, false));
    m_model.resolution = 300;
    EXPECT_EQ(pic.GetNaturalRect(), CRect(0, 0, 344, 172));
    // Without a printer model pictures are sized at 203 dpi, never divided by 0.
    g_Printer.SetModel(nullptr);
    EXPECT_EQ(pic.GetNaturalRect(), CRect(0, 0, 508, 254));
    pic.GetBitmap().Free();
    EXPECT_EQ(pic.GetNaturalRect(), CRect(0, 0, 1, 1));
}

TEST_F(ImageTest, TurnsAboutTheOriginAndReloadStartsAgain)
{
    CImage pic;
    ASSERT_TRUE(pic.LoadFromFile(nullptr, MakePicture(QStringLiteral("p.png"), 406, 203), 0, false));
    pic.m_origin = QPoint(1000, 500);
    pic.m_rect = pic.GetNaturalRect();
    pic.Rotate(nullptr);
    EXPECT_EQ(pic.GetRotation(), 90);
    EXPECT_EQ(pic.m_rect, CRect(746, 500, 1000, 1008)); // the origin is its top-right corner
    EXPECT_EQ(pic.GetBitmap().Width(), 203);
    EXPECT_EQ(Ink(pic.GetBitmap(), 192, 10), 1); // the black quarter went to the top right
    EXPECT_EQ(Ink(pic.GetBitmap(), 10, 10), 0);
    pic.Rotate(nullptr);
    EXPECT_EQ(pic.m_rect, CRect(492, 246, 1000, 500));
    g_RotationAngle = 180;
    pic.Rotate(nullptr);
    EXPECT_EQ(pic.GetRotation(), 0);
    EXPECT_EQ(pic.m_rect, CRect(1000, 500, 1508, 754));
    EXPECT_EQ(Ink(pic.GetBitmap(), 10, 10), 1);
    g_RotationAngle = 90;
    pic.RotateAbout(nullptr, 0, 0);
    // The turned point is rounded as label files were laid out: toward zero.
    EXPECT_EQ(pic.m_origin, QPoint(-499, 1000));
    EXPECT_EQ(pic.m_rect, CRect(-753, 1000, -499, 1508));

    pic.m_invert = 1;
    pic.m_origin = QPoint(500, 400);
    pic.ReloadFromFile();
    EXPECT_EQ(pic.GetRotation(), 0);
    EXPECT_EQ(pic.m_invert, 0);
    // Natural size, cut at the label's right edge keeping its proportions.
    EXPECT_EQ(pic.m_rect, CRect(500, 400, 1000, 650));
    EXPECT_EQ(pic.m_designRect, pic.m_rect);
    EXPECT_EQ(pic.m_designPath, pic.m_path);
}

TEST_F(ImageTest, ClampingToTheLabel)
{
    struct Case {
        CRect in, out;
    } cases[] = {
        { { 100, 100, 600, 400 }, { 100, 100, 600, 400 } },
        { { 1200, 100, 2400, 1000 }, { 1200, 100, 2200, 900 } }, // beyond the label: cut to its size
        { { 500, 100, 1500, 600 }, { 500, 100, 1000, 350 } }, // too wide: narrowed keeping its ratio
        { { 900, 500, 1100, 1500 }, { 900, 500, 960, 800 } }, // then too tall as well
    };
    CImage pic;
    for (const Case& c : cases) {
        CRect r = c.in;
        pic.ClampToLabel(r);
        EXPECT_EQ(r, c.out);
    }
}

TEST_F(ImageTest, DataPicturesFitTheDesignedRectangle)
{
    const QString small = MakePicture(QStringLiteral("small.png"), 406, 203); // 508 x 254
    const QString wide = MakePicture(QStringLiteral("wide.png"), 2030, 406); // 2540 x 508
    const QString tall = MakePicture(QStringLiteral("tall.png"), 203, 2030); // 254 x 2540
    const CRect d(100, 100, 1100, 1100);
    struct Case {
        QString file;
        int fit, horz, vert, rotation;
        QPoint origin;
        CRect expected;
    } cases[] = {
        { small, 2, 0, 0, 0, { 100, 100 }, { 100, 100, 608, 354 } }, // smaller: natural size
        { wide, 2, 0, 0, 0, { 100, 100 }, { 100, 100, 1100, 300 } }, // too wide: to the design width
        { tall, 2, 0, 0, 0, { 100, 100 }, { 100, 100, 200, 1100 } }, // too tall: to the design height
        { small, 3, 0, 0, 0, { 100, 100 }, { 100, 100, 1100, 600 } }, // enlarged to fit
        { small, 1, 0, 0, 0, { 100, 100 }, d },
        { small, 0, 0, 0, 0, { 100, 100 }, { 100, 100, 608, 354 } },
        // Turned a quarter (254 x 508 placed left of the origin), centred
        // across: moved left by half the spare width.
        { small, 0, 1, 0, 90, { 1100, 100 }, { 473, 100, 727, 608 } },
        // Turned a half, at the far end down: moved up by the whole spare height.
        { small, 0, 0, 2, 180, { 1100, 1100 }, { 592, 100, 1100, 354 } },
    };
    for (const Case& c : cases) {
        CImage pic;
        pic.SetDataSource(kSourceKeyboard, QString());
        pic.m_rotation = c.rotation;
        pic.m_origin = c.origin;
        pic.m_designRect = d;
        pic.m_fitMode = c.fit;
        pic.m_horzAlign = c.horz;
        pic.m_vertAlign = c.vert;
        pic.SetInputValue(c.file, kSourceKeyboard, QString(), 1);
        EXPECT_EQ(pic.m_path, c.file);
        EXPECT_EQ(pic.m_rect, c.expected) << c.file.toStdString() << " fit " << c.fit << " at " << c.rotation;
    }
    // The designed picture itself keeps the designed rectangle.
    CImage pic;
    pic.SetDataSource(kSourceKeyboard, QString());
    pic.m_designPath = small.toUpper();
    pic.m_designRect = d;
    pic.SetInputValue(small, kSourceKeyboard, QString(), 1);
    EXPECT_EQ(pic.m_rect, d);
}

TEST_F(ImageTest, DataValuesNameTheFileThroughPrefixAndSuffix)
{
    const QString abc = MakePicture(QStringLiteral("ABC.png"), 40, 20);
    CImage pic;
    pic.SetDataSource(kSourceDatabase, QStringLiteral("Picture"));
    pic.m_prefix = ToStoredPath(m_dir.path()) + QLatin1Char('\\');
    pic.m_suffix = QStringLiteral(".png");
    MessageRecorder messages;
    pic.SetInputValue(QStringLiteral("ABC"), kSourceDatabase, QStringLiteral("Picture"), 1);
    EXPECT_EQ(pic.m_path, pic.m_prefix + QStringLiteral("ABC.png"));
    EXPECT_TRUE(pic.GetBitmap().IsAllocated());
    // A keyboard value is the file as typed.
    pic.SetInputValue(abc, kSourceKeyboard, QString(), 1);
    EXPECT_EQ(pic.m_path, abc);
    // An empty value: nothing drawn or printed.
    pic.SetInputValue(QString(), kSourceDatabase, QStringLiteral("Picture"), 1);
    EXPECT_TRUE(pic.m_path.isEmpty());
    EXPECT_TRUE(messages.Empty());
}

TEST_F(ImageTest, ADataPictureThatFailsRefusesTheLabelAndPrintModeEndsOnTheDesign)
{
    const QString design = MakePicture(QStringLiteral("design.png"), 40, 20);
    const QString data = MakePicture(QStringLiteral("data.png"), 80, 20);
    CImage pic;
    pic.m_name = QStringLiteral("Logo");
    ASSERT_TRUE(pic.LoadFromFile(nullptr, design, 0, false));
    pic.m_designPath = design;
    pic.m_rect = pic.m_designRect = pic.GetNaturalRect();
    pic.SetDataSource(kSourceKeyboard, QString());
    pic.EnterPrintMode();
    MessageRecorder messages;
    pic.SetInputValue(Path(QStringLiteral("gone.png")), kSourceKeyboard, QString(), 1);
    EXPECT_EQ(messages.Ids(), std::vector<int>({ 63011 }));
    EXPECT_FALSE(pic.GetBitmap().IsAllocated());
    messages.Clear();
    EXPECT_FALSE(pic.PrepareLabel());
    ASSERT_EQ(messages.Ids(), std::vector<int>({ 63013 }));
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("Logo")));
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("gone.png")));
    pic.SetInputValue(data, kSourceKeyboard, QString(), 1);
    EXPECT_TRUE(pic.PrepareLabel());
    EXPECT_EQ(pic.m_path, data);

    // The design file went away meanwhile: leaving print mode still returns
    // to the design path, so that a save never stores the last value.
    QFile::remove(design);
    messages.Clear();
    pic.LeavePrintMode();
    EXPECT_EQ(messages.Ids(), std::vector<int>({ 63011 }));
    EXPECT_EQ(pic.m_path, design);
    EXPECT_EQ(pic.m_rect, pic.m_designRect);
}

// Opening and closing the print pane takes the typed picture and then the
// design picture again: each file is read again only when its name, size or
// time of change differs. Here the files' pixels change behind the element
// while their size and time stay, so that a read would show.
TEST_F(ImageTest, PrintModeReadsAPictureAgainOnlyWhenItsFileChanges)
{
    // 24-bit BMP files of one size: ink in the left or in the right half.
    const auto write = [this](const QString& name, bool inkLeft) {
        QImage image(32, 16, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 0; y < 16; ++y)
            for (int x = inkLeft ? 0 : 16; x < (inkLeft ? 16 : 32); ++x)
                image.setPixel(x, y, qRgb(0, 0, 0));
        const QString path = Path(name);
        QFile file(path);
        const QDateTime modified = file.exists() ? QFileInfo(path).lastModified() : QDateTime();
        EXPECT_TRUE(image.save(path, "BMP"));
        if (modified.isValid()) {
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        return path;
    };
    const auto inkLeft = [](const CImage& pic) { return Ink(pic.GetBitmap(), 2, 8) == 1 && Ink(pic.GetBitmap(), 30, 8) == 0; };
    const QString design = write(QStringLiteral("design.bmp"), true);
    const QString typed = write(QStringLiteral("typed.bmp"), false);
    CImage pic;
    ASSERT_TRUE(pic.LoadFromFile(nullptr, design, 0, false));
    pic.m_designPath = design;
    pic.m_rect = pic.m_designRect = pic.GetNaturalRect();
    pic.SetDataSource(kSourceKeyboard, QString());
    const auto openAndClose = [&](const QString& value, bool typedInkLeft, bool designInkLeft) {
        pic.EnterPrintMode();
        pic.SetInputValue(value, kSourceKeyboard, QString(), 1);
        EXPECT_EQ(pic.m_path, value);
        EXPECT_EQ(inkLeft(pic), typedInkLeft);
        pic.LeavePrintMode();
        EXPECT_EQ(pic.m_path, design);
        EXPECT_EQ(inkLeft(pic), designInkLeft);
    };
    MessageRecorder messages;
    openAndClose(typed, false, true);

    // Same name, size and time: the pictures as read before.
    write(QStringLiteral("typed.bmp"), true);
    write(QStringLiteral("design.bmp"), false);
    for (int i = 0; i < 2; ++i)
        openAndClose(typed, false, true);

    // A new time of change, or another name for the file: read again.
    QFile touched(typed);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(QFileInfo(typed).lastModified().addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    openAndClose(typed, true, true);
    ASSERT_TRUE(QFile::copy(design, Path(QStringLiteral("design copy.bmp"))));
    pic.m_designPath = Path(QStringLiteral("design copy.bmp"));
    pic.EnterPrintMode();
    pic.LeavePrintMode();
    EXPECT_FALSE(inkLeft(pic));
    EXPECT_TRUE(messages.Empty());
}

TEST_F(ImageTest, FilesThatCannotBeReadGiveOneMessageAndLeaveTheElement)
{
    const QString good = MakePicture(QStringLiteral("good.png"), 40, 20);
    const QByteArray png = ReadFileBytes(MakePicture(QStringLiteral("whole.png"), 300, 300));
    struct Case {
        QString file;
        int id;
    } cases[] = {
        { WriteFile(QStringLiteral("cut.png"), png.left(png.size() / 2)), 63004 },
        { WriteFile(QStringLiteral("text.bmp"), "This is not a picture.\n"), 63004 },
        { WriteFile(QStringLiteral("huge.png"), PngHeader(100000, 100000)), 63004 },
        { WriteFile(QStringLiteral("paint.pcx"), QByteArray::fromHex("0a0501080000000013000900")), 63004 },
        { Path(QStringLiteral("missing.png")), 63011 },
    };
    for (const Case& c : cases) {
        CImage pic;
        ASSERT_TRUE(pic.LoadFromFile(nullptr, good, 0, false));
        MessageRecorder messages;
        EXPECT_FALSE(pic.LoadFromFile(nullptr, c.file, 0, false));
        ASSERT_EQ(messages.Ids(), std::vector<int>({ c.id })) << c.file.toStdString();
        EXPECT_TRUE(messages.Messages()[0].text.contains(c.file));
        EXPECT_EQ(pic.m_path, good);
        EXPECT_FALSE(pic.GetBitmap().IsAllocated());
    }
}

TEST_F(ImageTest, AMissingFileIsLocatedOrTheReadIsAbandoned)
{
    const QString found = MakePicture(QStringLiteral("found.png"), 40, 20);
    CImage pic;
    pic.m_path = pic.m_designPath = Path(QStringLiteral("moved.png"));
    CArchive out;
    pic.Serialize(out);

    QString asked;
    std::vector<GivingUp> said;
    SetMissingFileSearch([&](const QString& missing, GivingUp givingUp) {
        asked = missing;
        said.push_back(givingUp);
        return found;
    });
    g_LoadState.Reset();
    CArchive in(out.Buffer());
    CImage located;
    located.Serialize(in);
    EXPECT_EQ(asked, Path(QStringLiteral("moved.png")));
    EXPECT_EQ(int(g_LoadState), 3);
    EXPECT_EQ(located.m_path, found);
    EXPECT_EQ(located.m_designPath, found);
    EXPECT_TRUE(located.GetBitmap().IsAllocated());

    // Giving up a picture's search gives the label's open up, as the search
    // said it would, and says which picture.
    EXPECT_EQ(said, std::vector<GivingUp> { GivingUp::kOpenFails });
    SetMissingFileSearch([](const QString&, GivingUp) { return QString(); });
    g_LoadState.Reset();
    CArchive again(out.Buffer());
    CImage abandoned;
    abandoned.Serialize(again);
    EXPECT_EQ(int(g_LoadState), 4);
    EXPECT_EQ(g_LoadState.WhyAbandoned(), FormatResString(63991, { Path(QStringLiteral("moved.png")) }));
    // Once the open is given up, a later picture asks nothing and reads nothing.
    int askedAgain = 0;
    SetMissingFileSearch([&](const QString&, GivingUp) {
        ++askedAgain;
        return found;
    });
    CArchive third(out.Buffer());
    CImage after;
    after.Serialize(third);
    EXPECT_EQ(askedAgain, 0);
    EXPECT_FALSE(after.GetBitmap().IsAllocated());

    // A picture named only by data has no file to look for.
    CImage empty;
    CArchive emptyOut;
    empty.Serialize(emptyOut);
    asked.clear();
    g_LoadState.Reset();
    CArchive emptyIn(emptyOut.Buffer());
    CImage emptyBack;
    emptyBack.Serialize(emptyIn);
    EXPECT_EQ(int(g_LoadState), 0);
}

TEST_F(ImageTest, RelativePathsFollowTheLabelToAnotherFolder)
{
    const QString folder = Path(QStringLiteral("labels"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/pics")));
    QFile::copy(MakePicture(QStringLiteral("p.png"), 40, 20), folder + QStringLiteral("/p.png"));
    QFile::copy(Path(QStringLiteral("p.png")), folder + QStringLiteral("/pics/q.png"));
    auto* beside = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
    ASSERT_TRUE(beside->LoadFromFile(nullptr, folder + QStringLiteral("/p.png"), 0, false));
    beside->m_designPath = beside->m_path;
    auto* below = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
    ASSERT_TRUE(below->LoadFromFile(nullptr, folder + QStringLiteral("/pics/q.png"), 0, false));
    below->m_designPath = below->m_path;

    g_StoreRelativePaths = 1;
    CSignData doc;
    ASSERT_TRUE(doc.DoSave(folder + QStringLiteral("/label.labz")));
    const QByteArray bytes = ReadFileBytes(folder + QStringLiteral("/label.labz"));
    EXPECT_TRUE(bytes.contains(QByteArray("\x08..\\p.png", 9)));
    EXPECT_TRUE(bytes.contains(QByteArray("\x0d..\\pics\\q.png", 14)));

    const QString moved = Path(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().rename(folder, moved));
    ResetLabelState();
    g_Paper.Add(CPaper::BuiltInStock());
    MessageRecorder messages;
    ASSERT_TRUE(doc.OnOpenDocument(moved + QStringLiteral("/label.labz")));
    ASSERT_EQ(g_ElementList.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* pic = static_cast<CImage*>(g_ElementList.GetAt(i));
        EXPECT_TRUE(pic->GetBitmap().IsAllocated());
        EXPECT_TRUE(QFileInfo(MapStoredPath(pic->m_path)).absoluteFilePath().startsWith(moved));
    }
    EXPECT_TRUE(messages.Empty());
}

TEST_F(ImageTest, UndoingTheDeletionOfATurnedInvertedPictureGivesTheSamePixels)
{
    auto* pic = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
    ASSERT_TRUE(pic->LoadFromFile(nullptr, MakePicture(QStringLiteral("p.png"), 60, 20), 1, false));
    pic->m_invert = 1;
    pic->GetBitmap().Invert();
    pic->m_origin = QPoint(200, 200);
    pic->m_rect = pic->GetNaturalRect();
    pic->Rotate(nullptr);
    pic->UpdateTransparency();
    const QImage before = pic->GetBitmap().Image().convertToFormat(QImage::Format_RGB32);
    const CRect rect = pic->m_rect;

    g_UndoCtrl.AddEvent(kEventDeleted, pic);
    EXPECT_FALSE(g_UndoCtrl.GetRecord(0).copy->GetValue().isEmpty());
    // The history holds the picture without its image.
    EXPECT_FALSE(static_cast<CImage*>(g_UndoCtrl.GetRecord(0).copy.get())->GetBitmap().IsAllocated());
    g_ElementList.DeleteElement(pic);
    ASSERT_TRUE(g_UndoCtrl.Undo(nullptr));
    ASSERT_EQ(g_ElementList.GetCount(), 1);
    auto* back = static_cast<CImage*>(g_ElementList.GetAt(0));
    EXPECT_EQ(back->GetRotation(), 90);
    EXPECT_EQ(back->m_rect, rect);
    EXPECT_TRUE(back->GetBitmap().HasTransparentRegion());
    EXPECT_EQ(back->GetBitmap().Image().convertToFormat(QImage::Format_RGB32), before);
}

TEST_F(ImageTest, WhiteIsTransparentAndANonPrintingPictureIsGrey)
{
    CImage pic;
    ASSERT_TRUE(pic.LoadFromFile(nullptr, MakePicture(QStringLiteral("p.png"), 40, 20), 0, false));
    pic.m_rect = CRect(0, 0, 40, 20);
    pic.RecalcRects(nullptr);
    pic.UpdateTransparency();
    const auto draw = [&pic] {
        QImage canvas(40, 20, QImage::Format_RGB32);
        canvas.fill(QColor(255, 0, 0));
        QPainter painter(&canvas);
        CDC dc(&painter);
        pic.Draw(dc, CRect(0, 0, 40, 20));
        return canvas;
    };
    QImage canvas = draw();
    EXPECT_EQ(canvas.pixel(5, 5) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(canvas.pixel(30, 15) & 0xFFFFFF, 0xFF0000u);
    pic.m_noPrint = true;
    pic.SetNonPrintingPalette(true);
    canvas = draw();
    EXPECT_EQ(canvas.pixel(5, 5) & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_EQ(canvas.pixel(30, 15) & 0xFFFFFF, 0xFF0000u);
    pic.m_transparentWhite = 0;
    canvas = draw();
    EXPECT_EQ(canvas.pixel(30, 15) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ImageTest, BackgroundOrientation270OnATurnedLabel)
{
    // 400 x 100 pixels, black in the top-left quarter, kept in its colours.
    const QString path = MakePicture(QStringLiteral("bg.png"), 400, 100);
    g_Paper.m_current.backgroundImage = path;
    g_Paper.m_current.backgroundOrientation = 270;
    CBackground background;
    ASSERT_TRUE(background.CreateFromFile(nullptr, path, false));
    EXPECT_EQ(background.GetBitmap().BitsPerPixel(), 24);
    EXPECT_EQ(background.GetBitmap().Image().pixel(390, 90) & 0xFFFFFF, 0u); // a half turn
    g_Printer.SetOrientation(2);
    background.FollowOrientation(nullptr);
    // A half turn and a quarter back: a quarter turn forward in all.
    ASSERT_EQ(background.GetBitmap().Width(), 100);
    EXPECT_EQ(background.GetBitmap().Image().pixel(90, 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(background.GetBitmap().Image().pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    // Fitted to the turned label, 800 x 1000, and centred across.
    EXPECT_EQ(background.m_rect, CRect(275, 0, 525, 1000));
    EXPECT_FALSE(background.GetBitmap().HasTransparentRegion());

    // The thumbnail shows it the same way: dark at the top right.
    const QString label = Path(QStringLiteral("label.labz"));
    CSignData::WriteThumbnail(label);
    QImage thumb(ReplaceFileExtension(label, QStringLiteral(".cmp")));
    ASSERT_FALSE(thumb.isNull());
    const int w = thumb.width(), h = thumb.height();
    EXPECT_LT(qGray(thumb.pixel(w * 60 / 100, h / 20)), 128);
    EXPECT_GT(qGray(thumb.pixel(w * 40 / 100, h / 20)), 128);
    EXPECT_GT(qGray(thumb.pixel(w * 60 / 100, h * 95 / 100)), 128);

    // Without a background orientation a turned label turns it a quarter
    // back: the black quarter lies at the bottom left.
    g_Paper.m_current.backgroundOrientation = 0;
    CSignData::WriteThumbnail(label);
    thumb = QImage(ReplaceFileExtension(label, QStringLiteral(".cmp")));
    EXPECT_LT(qGray(thumb.pixel(w * 42 / 100, h * 80 / 100)), 128);
    EXPECT_GT(qGray(thumb.pixel(w * 60 / 100, h * 80 / 100)), 128);
    EXPECT_GT(qGray(thumb.pixel(w * 42 / 100, h * 20 / 100)), 128);
}

// A PostScript picture, as a picture element and as the stock's background,
// that tries to write, delete and read in the system's temporary folder: the
// interpreter refuses each (the picture stays white) and nothing there changes.
TEST_F(ImageTest, PostScriptOfAPictureOrABackgroundTouchesNoFileOutsideItsOwnFolder)
{
    const QString mark
        = QStringLiteral("%1/quorvane-image-%2-").arg(QDir::tempPath()).arg(QCoreApplication::applicationPid());
    const QString secret = mark + QStringLiteral("secret");
    const QString victim = mark + QStringLiteral("victim");
    const QString written = mark + QStringLiteral("written");
    for (const QString& path : { secret, victim }) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("line\n");
    }
    const QByteArray attempts[] = {
        "(" + QFile::encodeName(written) + ") (w) file closefile",
        "(" + QFile::encodeName(victim) + ") deletefile",
        "(" + QFile::encodeName(secret) + ") (r) file 16 string readline pop pop",
    };
    QByteArray ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n1 setgray 0 0 40 20 rectfill\n";
    for (const QByteArray& attempt : attempts)
        ps += "{ " + attempt + " } stopped not { 0 setgray 0 0 40 20 rectfill } if\n";
    const QString path = WriteFile(QStringLiteral("attempts.eps"), ps + "showpage\n");

    CImage pic;
    ASSERT_TRUE(pic.LoadFromFile(nullptr, path, 0, false));
    const CBitmap& drawn = pic.GetBitmap();
    ASSERT_TRUE(drawn.IsAllocated());
    EXPECT_EQ(Ink(drawn, drawn.Width() / 2, drawn.Height() / 2), 0);
    g_Paper.m_current.backgroundImage = path;
    CBackground background;
    ASSERT_TRUE(background.CreateFromFile(nullptr, path, false));
    const QImage& shown = background.GetBitmap().Image();
    EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFF, 0xFFFFFFu);

    EXPECT_FALSE(QFileInfo::exists(written));
    EXPECT_TRUE(QFileInfo::exists(victim));
    for (const QString& p : { secret, victim, written })
        QFile::remove(p);
}
