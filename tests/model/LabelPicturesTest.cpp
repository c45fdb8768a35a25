// A label is bounded as a whole: the pictures of one open share one
// allowance of time and pixels and end at one Cancel, a file that failed or
// was read is not read again within it, the label opens without the pictures
// it could not read and one message names them, and a picture is kept at no
// more pixels than its element prints.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "app/core/Quorvane.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/PictureReader.h"
#include "platform/PictureWork.h"
#include "platform/ProgressDialog.h"
#include "platform/StringTable.h"
#include "tests/model/PictureFixture.h"

namespace
{
class LabelPicturesTest : public PictureFixture
{
protected:
    void TearDown() override
    {
        SetProgressWindowFactory(nullptr);
        CPictureWork::SetProcessorMs(-1);
        CPictureWork::SetClockMs(-1);
        CPictureWork::SetKeptPixels(-1);
        SetPictureReadClockMs(-1);
        SetPictureReadProcessorMs(-1);
        PictureFixture::TearDown();
    }

    // A label whose picture elements name these files, each 20 x 10 mm.
    QString SaveLabel(const QStringList& files)
    {
        CSignData document;
        document.OnNewDocument();
        int y = 0;
        for (const QString& file : files) {
            auto* picture = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
            picture->m_path = picture->m_designPath = file;
            picture->m_origin = QPoint(0, y);
            picture->m_rect = CRect(0, y, 200, y + 100);
            y += 50;
        }
        const QString label = Path(QStringLiteral("pictures.labz"));
        EXPECT_TRUE(document.WriteCopy(label));
        document.OnNewDocument();
        return label;
    }

    static std::vector<CImage*> Pictures()
    {
        std::vector<CImage*> pictures;
        for (const auto& element : g_ElementList)
            if (auto* picture = DynamicDowncast<CImage>(element.get()))
                pictures.push_back(picture);
        return pictures;
    }

    // A 4000 x 4000 grey JPEG with a pattern, whose decoding takes far more
    // than a millisecond of processor time.
    QString Large(const QString& name)
    {
        QImage image(4000, 4000, QImage::Format_Grayscale8);
        for (int y = 0; y < image.height(); ++y) {
            uchar* line = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x)
                line[x] = uchar((x * 7 + y * 3) & 0xFF);
        }
        const QString path = Path(name);
        EXPECT_TRUE(image.save(path, "JPEG", 90));
        return path;
    }

    // A picture whose interpreter never ends, under that name.
    QString Endless(const QString& name)
    {
        return WriteFile(name, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n{ } loop\n");
    }

    // Writes new bytes of the same size into the file and gives it back its
    // time of change: to the program, the same file.
    static void ChangeBehind(const QString& path, const QByteArray& bytes)
    {
        const QDateTime modified = QFileInfo(path).lastModified();
        QFile file(path);
        ASSERT_EQ(file.size(), bytes.size());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    // A picture element's record naming the file, 20 x 10 mm.
    static QByteArray Record(const QString& file)
    {
        CImage picture;
        picture.m_path = picture.m_designPath = file;
        picture.m_rect = CRect(0, 0, 200, 100);
        CArchive out;
        picture.Serialize(out);
        return out.Buffer();
    }
};

// Each picture element's read as a label file gives it: the first picture
// whose record is that.
std::unique_ptr<CImage> ReadRecord(const QByteArray& record)
{
    auto picture = std::make_unique<CImage>();
    CArchive in(record);
    picture->Serialize(in);
    return picture;
}
} // namespace

TEST_F(LabelPicturesTest, ALabelOpensWithoutThePicturesItCannotReadAndOneMessageNamesThem)
{
    const QString good = MakePicture(QStringLiteral("good.png"), 40, 20);
    const QByteArray png = ReadFileBytes(MakePicture(QStringLiteral("whole.png"), 300, 300));
    const QString cut = WriteFile(QStringLiteral("cut.png"), png.left(png.size() / 2));
    const QString text = WriteFile(QStringLiteral("text.bmp"), "This is not a picture.\n");
    const QString stopped = Endless(QStringLiteral("endless.eps"));
    // A picture past its own bounds ends the reads of its label: the good
    // picture after it is refused unread.
    const QString after = MakePicture(QStringLiteral("after.png"), 40, 20);
    SetPictureReadProcessorMs(1000);
    const QString label = SaveLabel({ good, cut, text, stopped, text, after });

    MessageRecorder messages;
    CSignData document;
    ASSERT_TRUE(document.OnOpenDocument(label));
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63004 }) << "one message for all of them";
    const QString said = messages.Messages()[0].text;
    EXPECT_EQ(said.count(cut), 1) << said.toStdString();
    EXPECT_EQ(said.count(text), 1) << "a file named twice is named once";
    EXPECT_EQ(said.count(stopped), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("longer than 1 seconds"))) << "and why each one failed";
    EXPECT_EQ(said.count(after), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("ran past the bounds"))) << said.toStdString();
    EXPECT_FALSE(said.contains(good));

    // The pictures it could not read are kept by name and show nothing.
    const std::vector<CImage*> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 6u);
    EXPECT_TRUE(pictures[0]->GetBitmap().IsAllocated());
    for (size_t i = 1; i < pictures.size(); ++i) {
        EXPECT_FALSE(pictures[i]->GetBitmap().IsAllocated()) << i;
        EXPECT_FALSE(pictures[i]->m_path.isEmpty()) << i;
    }
    EXPECT_FALSE(document.IsModified());

    // Nor does the label print without them.
    messages.Clear();
    EXPECT_FALSE(g_ElementList.PrepareLabel());
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63013 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(cut));
}

// The reads of one open share one allowance: once a large picture has used it
// up, the small ones after it are refused unread, and the message says which
// bound stopped them.
TEST_F(LabelPicturesTest, TheReadsOfALabelShareOneAllowance)
{
    const struct {
        const char* bound;
        qint64 clockMs;
        qint64 processorMs;
        int id;
    } cases[] = {
        { "the clock", 1, 60000, 63007 },
        { "the processor time", 60000, 1, 63008 },
    };
    QStringList files { Large(QStringLiteral("large.jpg")) };
    for (int i = 0; i < 4; ++i)
        files << MakePicture(QStringLiteral("small%1.png").arg(i), 40, 20);
    const QString label = SaveLabel(files);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        CPictureWork::SetClockMs(c.clockMs);
        CPictureWork::SetProcessorMs(c.processorMs);
        MessageRecorder messages;
        CSignData document;
        ASSERT_TRUE(document.OnOpenDocument(label));
        ASSERT_EQ(messages.Ids(), std::vector<int> { c.id });
        for (const QString& file : files)
            EXPECT_TRUE(messages.Messages()[0].text.contains(file)) << file.toStdString();
        for (CImage* picture : Pictures())
            EXPECT_FALSE(picture->GetBitmap().IsAllocated());
    }

    // With the program's own figures the same label reads whole.
    CPictureWork::SetClockMs(-1);
    CPictureWork::SetProcessorMs(-1);
    MessageRecorder messages;
    CSignData document;
    ASSERT_TRUE(document.OnOpenDocument(label));
    EXPECT_TRUE(messages.Empty());
    for (CImage* picture : Pictures())
        EXPECT_TRUE(picture->GetBitmap().IsAllocated());
}

// A label's pictures together keep no more pixels than the allowance: the
// picture beyond it is refused and named with that reason. A picture that
// takes the place of an element's last one counts in its place, as the
// labels of a run do one after another.
TEST_F(LabelPicturesTest, ALabelsPicturesKeepNoMorePixelsTogetherThanItsAllowance)
{
    CPictureWork::SetKeptPixels(2000);
    QStringList files;
    for (int i = 0; i < 3; ++i)
        files << MakePicture(QStringLiteral("logo%1.png").arg(i), 40, 20);
    MessageRecorder messages;
    CSignData document;
    ASSERT_TRUE(document.OnOpenDocument(SaveLabel(files)));
    const std::vector<CImage*> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_TRUE(pictures[0]->GetBitmap().IsAllocated());
    EXPECT_TRUE(pictures[1]->GetBitmap().IsAllocated());
    EXPECT_FALSE(pictures[2]->GetBitmap().IsAllocated());
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63009 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(files[2]));
    EXPECT_FALSE(messages.Messages()[0].text.contains(files[0]));

    messages.Clear();
    CImage data;
    data.SetDataSource(kSourceKeyboard, QString());
    data.m_designRect = CRect(0, 0, 200, 100);
    {
        const CPictureWork run(&CImage::ReportUnreadablePictures);
        for (int i = 0; i < 6; ++i) {
            data.SetInputValue(files[i % 3], kSourceKeyboard, QString(), 1);
            EXPECT_TRUE(data.GetBitmap().IsAllocated()) << i;
        }
    }
    EXPECT_TRUE(messages.Empty());
}

// The operator's Cancel in the open's progress window ends the reads of the
// whole open, the one under way too: no read waits on in a window of its
// own; the label opens without those pictures, and one message names them.
// The message names one file in the singular and several in the plural,
// each kind of failure for itself.
TEST_F(LabelPicturesTest, SeveralFilesThatFailedAlikeAreNamedInThePlural)
{
    const QByteArray png = ReadFileBytes(MakePicture(QStringLiteral("whole.png"), 300, 300));
    const QString first = WriteFile(QStringLiteral("first.png"), png.left(png.size() / 2));
    const QString second = WriteFile(QStringLiteral("second.png"), png.left(png.size() / 3));
    const struct {
        QStringList files;
        QString text;
    } cases[] = {
        { { first }, FormatResString(63004, { first }) },
        { { first, second }, FormatResString(63932, { first + QStringLiteral(", ") + second }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.join(QLatin1Char(' ')).toStdString());
        const QString label = SaveLabel(c.files);
        MessageRecorder messages;
        CSignData document;
        ASSERT_TRUE(document.OnOpenDocument(label));
        ASSERT_EQ(messages.Ids(), std::vector<int> { 63004 });
        EXPECT_EQ(messages.Messages()[0].text, c.text);
    }
}

TEST_F(LabelPicturesTest, OneCancelEndsAllTheReadsOfALabel)
{
    const QString good = MakePicture(QStringLiteral("good.png"), 40, 20);
    const QString label = SaveLabel({ Endless(QStringLiteral("a.eps")), Endless(QStringLiteral("b.eps")), good,
        Endless(QStringLiteral("c.eps")), Endless(QStringLiteral("d.eps")) });
    int readWindows = 0;
    SetProgressWindowFactory([&readWindows](QWidget*, const QString& caption) -> std::unique_ptr<CProgressWindow> {
        const bool open = caption == LoadResString(63030);
        readWindows += open ? 0 : 1;
        return std::make_unique<CTestProgressWindow>(open);
    });
    MessageRecorder messages;
    CSignData document;
    ASSERT_TRUE(document.OnOpenDocument(label));
    EXPECT_EQ(readWindows, 0);
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63002 });
    const std::vector<CImage*> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 5u);
    for (CImage* picture : pictures) {
        EXPECT_FALSE(picture->GetBitmap().IsAllocated()) << picture->m_path.toStdString();
        EXPECT_TRUE(messages.Messages()[0].text.contains(picture->m_path)) << picture->m_path.toStdString();
    }
}

// Within one work a file is read once: a picture read is taken again while
// the file keeps its name, size and time of change, and so is a failure.
// The test changes the files behind the reads so that a second read would
// show; without a work each element reads its file.
TEST_F(LabelPicturesTest, AFileNamedBySeveralElementsIsReadOnce)
{
    const auto inkAt = [](const CImage& picture, int x) { return picture.GetBitmap().Image().pixelIndex(x, 5) == 0; };
    const QString picture = MakePicture(QStringLiteral("logo.bmp"), 40, 20, "BMP");
    const QByteArray before = ReadFileBytes(picture);
    QImage flipped(40, 20, QImage::Format_RGB32);
    flipped.fill(Qt::white);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            flipped.setPixel(x, y, qRgb(0, 0, 0));
    ASSERT_TRUE(flipped.save(Path(QStringLiteral("flipped.bmp")), "BMP"));
    const QByteArray after = ReadFileBytes(Path(QStringLiteral("flipped.bmp")));
    // A damaged copy of the same size: its header names no depth there is.
    QByteArray damaged = after;
    damaged[28] = char(7);
    const QString failing = WriteFile(QStringLiteral("damaged.bmp"), damaged);

    for (const bool inWork : { true, false }) {
        SCOPED_TRACE(inWork ? "in a work" : "alone");
        ChangeBehind(picture, before);
        ChangeBehind(failing, damaged);
        MessageRecorder messages;
        std::optional<CPictureWork> work;
        if (inWork)
            work.emplace(&CImage::ReportUnreadablePictures);
        const auto first = ReadRecord(Record(picture));
        const auto firstFailing = ReadRecord(Record(failing));
        ChangeBehind(picture, after);
        ChangeBehind(failing, after);
        const auto second = ReadRecord(Record(picture));
        const auto secondFailing = ReadRecord(Record(failing));
        EXPECT_TRUE(inkAt(*first, 2));
        EXPECT_EQ(inkAt(*second, 2), inWork);
        EXPECT_FALSE(firstFailing->GetBitmap().IsAllocated());
        EXPECT_EQ(secondFailing->GetBitmap().IsAllocated(), !inWork);
        work.reset();
        EXPECT_EQ(messages.Ids(), std::vector<int> { 63004 });
    }
}

// A picture is kept at the pixels its element prints at the printer's
// highest resolution (of the models the program ships, 600 dpi, or of the
// printer's own when finer): a label opens with large pictures at the size of
// their rectangles, a picture that grows is read again, and a data picture
// takes its rectangle from its own size all the same.
TEST_F(LabelPicturesTest, APictureIsKeptAtThePixelsItsElementPrints)
{
    ASSERT_TRUE(CQuorvane::InstallDataFiles());
    ASSERT_GT(g_Printer.LoadPrinterDefinitions(QString(), false), 0);
    int highest = 0;
    for (const auto& model : g_Printer.GetModels())
        highest = std::max(highest, model.second->resolution);
    ASSERT_EQ(highest, 600);
    tagPRINTERDATA fine;
    fine.resolution = 1200;
    fine.fontFlags[0] = 1;
    const QString large = MakePicture(QStringLiteral("large.png"), 4000, 2000);
    // 20 x 10 mm at 600 dpi, while the printer's own is 203 dpi, and at the
    // 1200 dpi of a printer's own; then at twice that size.
    const struct {
        const tagPRINTERDATA* printer;
        QSize kept;
        QSize grown;
    } printers[] = { { &m_model, QSize(474, 237), QSize(946, 473) }, { &fine, QSize(946, 473), QSize(1890, 945) } };
    for (const auto& p : printers) {
        SCOPED_TRACE(p.printer->resolution);
        g_Printer.SetModel(p.printer);
        const QString label = SaveLabel({ large });
        CSignData document;
        ASSERT_TRUE(document.OnOpenDocument(label));
        const std::vector<CImage*> pictures = Pictures();
        ASSERT_EQ(pictures.size(), 1u);
        const CBitmap& bitmap = pictures[0]->GetBitmap();
        EXPECT_EQ(QSize(bitmap.Width(), bitmap.Height()), p.kept);
        EXPECT_EQ(bitmap.BitsPerPixel(), 1);
        // The black quarter is where it was.
        EXPECT_EQ(bitmap.Image().pixelIndex(10, 10), 0);
        EXPECT_EQ(bitmap.Image().pixelIndex(p.kept.width() - 10, p.kept.height() - 10), 1);

        // Grown to twice the size by the operator: read again for it.
        CImage& picture = *pictures[0];
        picture.m_track = CRect(0, 0, 400, 200);
        picture.ApplyTrackRect(nullptr);
        EXPECT_EQ(QSize(picture.GetBitmap().Width(), picture.GetBitmap().Height()), p.grown);
    }
    g_Printer.SetModel(&m_model);

    // Shrunk to fit a 100 x 50 mm design: the rectangle comes from the
    // picture's own size (500 x 250 mm at 203 dpi), its pixels from that
    // rectangle.
    CImage data;
    data.SetDataSource(kSourceKeyboard, QString());
    data.m_origin = QPoint(100, 100);
    data.m_designRect = CRect(100, 100, 1100, 600);
    data.m_fitMode = 2;
    data.SetInputValue(large, kSourceKeyboard, QString(), 1);
    EXPECT_EQ(data.m_rect, CRect(100, 100, 1100, 600));
    EXPECT_EQ(QSize(data.GetBitmap().Width(), data.GetBitmap().Height()), QSize(2364, 1182));
}

// A picture with transparency kept smaller lies on white as the whole
// picture does: laid on white, then scaled, as Pillow (an independent
// reader) makes it, in 8 and in 16 bits a sample. Qt's smooth scaling of
// 16-bit samples with alpha, asked first, gives a picture far lighter.
TEST_F(LabelPicturesTest, APictureWithTransparencyKeptSmallerLiesOnWhiteAsTheWholeDoes)
{
    constexpr int kWidth = 400, kHeight = 300;
    QImage wide(kWidth, kHeight, QImage::Format_RGBA64);
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgba64*>(wide.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            line[x] = QRgba64::fromRgba64(
                quint16(x * 163), quint16(y * 211), quint16((x + y) * 97), quint16((x * y) % 256 * 257));
    }
    const struct {
        const char* what;
        QImage picture;
    } cases[] = {
        { "16 bits a sample", wide },
        { "8 bits a sample", wide.convertToFormat(QImage::Format_ARGB32) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Path(QStringLiteral("alpha.png"));
        ASSERT_TRUE(c.picture.save(path, "PNG"));
        const QString reference = Path(QStringLiteral("reference.png"));
        QProcess pillow;
        pillow.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"),
                QStringLiteral("import sys\nfrom PIL import Image\n"
                               "picture = Image.open(sys.argv[1]).convert('RGBA')\n"
                               "white = Image.new('RGBA', picture.size, (255, 255, 255, 255))\n"
                               "shown = Image.alpha_composite(white, picture).convert('RGB')\n"
                               "shown.resize((%1, %2), Image.BOX).save(sys.argv[2])\n")
                    .arg(kWidth / 4)
                    .arg(kHeight / 4),
                path, reference });
        if (!pillow.waitForFinished(120000) || pillow.exitCode() != 0)
            GTEST_SKIP() << "Pillow is missing (scripts/setup installs it)";
        const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(expected.size(), QSize(kWidth / 4, kHeight / 4));

        const CPictureWork work;
        CBitmap kept;
        ASSERT_EQ(kept.LoadKept(path, [](QSize natural) { return natural / 4; }), CBitmap::kLoadOk);
        const QImage ours = kept.Image().convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(ours.size(), expected.size());
        double difference = 0, brightness = 0, expectedBrightness = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width() * 3; ++x) {
                difference += std::abs(ours.constScanLine(y)[x] - expected.constScanLine(y)[x]);
                brightness += ours.constScanLine(y)[x];
                expectedBrightness += expected.constScanLine(y)[x];
            }
        const double values = double(ours.width()) * ours.height() * 3;
        EXPECT_LT(difference / values, 1.5) << "mean difference of a value";
        EXPECT_NEAR(brightness / values, expectedBrightness / values, 0.75) << "mean brightness";
    }
}
