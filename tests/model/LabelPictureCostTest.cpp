// What a label's pictures may cost is bounded by what does not change with
// the machine's load: the pixels their decoders make, counted from each
// picture's header before it is decoded. A label of real photos opens whole
// and alike on a busy machine; a label of hostile pictures stops after a few
// of them with one message, and the processor time charged to it is what its
// decoding threads really used.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QProcess>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "model/ElementList.h"
#include "model/Image.h"
#include "model/SignData.h"
#include "platform/InProcessPicture.h"
#include "platform/PictureReader.h"
#include "platform/PictureWork.h"
#include "platform/ReadBounds.h"
#include "tests/common/BusyLoad.h"
#include "tests/common/EmptyGif.h"
#include "tests/common/OutsidePhotos.h"
#include "tests/common/PictureLabel.h"
#include "tests/model/PictureFixture.h"

namespace
{
const QList<PhotoWriter> kWriters { PhotoWriter::kImageMagick, PhotoWriter::kGraphicsMagick, PhotoWriter::kPillow };

class LabelPictureCostTest : public PictureFixture
{
protected:
    void TearDown() override
    {
        SetPictureReadClockMs(-1);
        CPictureWork::SetDecodedPixels(-1);
        CPictureWork::SetProcessorMs(-1);
        CPictureWork::SetProcessorMsBeforePixels(-1);
        CPictureWork::SetClockMs(-1);
        PictureFixture::TearDown();
    }

    // The label's elements' pictures, in their order.
    static std::vector<const CBitmap*> Bitmaps()
    {
        std::vector<const CBitmap*> bitmaps;
        for (const auto& element : g_ElementList)
            if (const auto* picture = DynamicDowncast<CImage>(element.get()))
                bitmaps.push_back(&picture->GetBitmap());
        return bitmaps;
    }

    // A label of elements of 15 x 11 mm naming these files.
    QString Label(const QString& name, const QStringList& files)
    {
        const QString path = Path(name);
        EXPECT_TRUE(WritePictureLabel(path, files, QSize(150, 110)));
        return path;
    }

    // Names of its own for a file, as many as count: hard links, which the
    // program takes for files of their own.
    QStringList Names(const QString& file, int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            const QString name
                = Path(QStringLiteral("%1-%2.%3").arg(QFileInfo(file).baseName()).arg(i).arg(QFileInfo(file).suffix()));
            EXPECT_EQ(link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()), 0);
            names << name;
        }
        return names;
    }
};

// The processor time of the whole process, and of the threads beside this
// one (the pool's, which decode), with the children that ended (the reader
// program), in ms.
qint64 ChildrenMs()
{
    rusage children {};
    getrusage(RUSAGE_CHILDREN, &children);
    return (qint64(children.ru_utime.tv_sec) + children.ru_stime.tv_sec) * 1000
        + (children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1000;
}
} // namespace

// Labels of photos of 4000 x 3000 pixels each (names of their own for each
// photo of three outside writers), kept at 15 x 11 mm, in JPEG and in PNG,
// open whole while every processor is busy, with the pictures of the same
// photo read alone on an idle machine. The program's allowance is that of a
// label of thirty such photos; each label here gets the share of it that its
// own photos have, which they take nearly whole as thirty take the whole: a
// label of thirty would cost five times the length on a busy machine, and
// prove no more.
TEST_F(LabelPictureCostTest, ALabelOfRealPhotosOpensWholeAndAlikeOnABusyMachine)
{
    constexpr int kNames = 2;
    const int kPhotos = kNames * int(kWriters.size());
    constexpr int kAllowedPhotos = 30;
    CPictureWork::SetDecodedPixels(CPictureWork::DecodedPixels() * kPhotos / kAllowedPhotos);
    CPictureWork::SetProcessorMs(CPictureWork::ProcessorMs() * kPhotos / kAllowedPhotos);
    CPictureWork::SetProcessorMsBeforePixels(CPictureWork::ProcessorMsBeforePixels() * kPhotos / kAllowedPhotos);
    CPictureWork::SetClockMs(CPictureWork::ClockMs() * kPhotos / kAllowedPhotos);
    ASSERT_GT(CPictureWork::DecodedPixels(), kPhotos * 4000LL * 3000);
    ASSERT_LT(CPictureWork::DecodedPixels(), (kPhotos + 1) * 4000LL * 3000);
    const QStringList formats { QStringLiteral("jpg"), QStringLiteral("png") };
    if (const QList<PhotoWriter> missing = WriteOutsidePhotos(m_dir.path(), kWriters, formats); !missing.isEmpty())
        GTEST_SKIP() << PhotoWriterName(missing[0]).toStdString() << " is missing (scripts/setup installs it)";
    for (const QString& format : formats) {
        SCOPED_TRACE(format.toStdString());
        QStringList photos;
        QStringList files;
        for (const PhotoWriter writer : kWriters) {
            photos << OutsidePhotoPath(m_dir.path(), writer, format);
            files << Names(photos.back(), kNames);
        }
        // Each photo read alone, on an idle machine.
        std::vector<CBitmap> alone(photos.size());
        {
            CSignData document;
            ASSERT_TRUE(document.OnOpenDocument(Label(QStringLiteral("alone.labz"), photos)));
            const std::vector<const CBitmap*> read = Bitmaps();
            ASSERT_EQ(read.size(), size_t(photos.size()));
            for (size_t i = 0; i < read.size(); ++i) {
                ASSERT_TRUE(read[i]->IsAllocated());
                alone[i].Copy(*read[i]);
            }
        }

        const QString label = Label(QStringLiteral("photos.labz"), files);
        MessageRecorder messages;
        CSignData document;
        {
            const CBusyLoad load;
            ASSERT_GT(load.Spinners(), 1);
            ASSERT_TRUE(document.OnOpenDocument(label));
        }
        EXPECT_TRUE(messages.Empty()) << (messages.Empty() ? "" : messages.Messages()[0].text.toStdString());
        const std::vector<const CBitmap*> read = Bitmaps();
        ASSERT_EQ(read.size(), size_t(kPhotos));
        for (size_t i = 0; i < read.size(); ++i) {
            ASSERT_TRUE(read[i]->IsAllocated()) << files[int(i)].toStdString();
            EXPECT_EQ(read[i]->Image(), alone[i / kNames].Image()) << files[int(i)].toStdString();
        }
    }
}

// Labels of hostile pictures that each decode to 64 million pixels and cost
// their decoder little reading: a PNG of one bit a pixel of 17 KB, scaled to
// what its element keeps after its last read, and a GIF of 34 bytes that
// holds no pixel at all. Six of them take the allowance of decoded pixels;
// the rest are refused unread and named in one message; the processor time
// charged to the open is what the decoding threads used.
TEST_F(LabelPictureCostTest, ALabelOfHostilePicturesStopsAfterAFewAndIsChargedWhatTheyCost)
{
    const QString bits = Path(QStringLiteral("bits.png"));
    QProcess pillow;
    pillow.start(QStringLiteral("/usr/bin/python3"),
        { "-c", "import sys\nfrom PIL import Image\nImage.new('1', (8000, 8000), 1).save(sys.argv[1], optimize=True)\n",
            bits });
    if (!pillow.waitForFinished(120000) || pillow.exitCode() != 0)
        GTEST_SKIP() << "Pillow is missing (scripts/setup installs it)";
    const struct {
        const char* what;
        QString file;
        int copies;
    } cases[] = {
        { "thirty PNGs of one bit", bits, 30 },
        { "ten empty GIFs", WriteFile(QStringLiteral("empty.gif"), EmptyGif(8000, 8000)), 10 },
    };
    const int decodes = int(CPictureWork::DecodedPixels() / (8000LL * 8000));
    ASSERT_EQ(decodes, 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList files = Names(c.file, c.copies);
        const QString label = Label(QStringLiteral("hostile.labz"), files);
        MessageRecorder messages;
        CSignData document;
        qint64 charged = 0;
        qint64 beside = 0;
        qint64 all = 0;
        {
            const qint64 processBefore = ProcessProcessorMs() + ChildrenMs();
            const qint64 threadBefore = ThreadProcessorMs();
            const CPictureWork work(&CImage::ReportUnreadablePictures);
            ASSERT_TRUE(document.OnOpenDocument(label));
            all = ProcessProcessorMs() + ChildrenMs() - processBefore;
            beside = all - (ThreadProcessorMs() - threadBefore);
            charged = work.ProcessorMsSpent();
        }
        ASSERT_EQ(messages.Ids(), std::vector<int> { 63010 });
        const std::vector<const CBitmap*> read = Bitmaps();
        ASSERT_EQ(read.size(), size_t(c.copies));
        // The message names as many as it names of one kind.
        for (int i = 0; i < c.copies; ++i) {
            EXPECT_EQ(read[size_t(i)]->IsAllocated(), i < decodes) << i;
            EXPECT_EQ(messages.Messages()[0].text.contains(files[i]),
                i >= decodes && i < decodes + CPictureWork::kNamedInMessage)
                << i;
        }
        // The threads beside this one decode, convert and scale; this one
        // reads the label and reduces what its elements keep, which is
        // charged too.
        EXPECT_GE(charged, beside * 9 / 10) << "charged " << charged << " ms of " << beside << " beside";
        EXPECT_LE(charged, all + 100) << "charged " << charged << " ms of " << all << " in all";
    }
}

// A label of one picture of 8000 x 8000 pixels followed by three JPEG photos
// opens whole while four busy loops for each processor, at the program's own
// priority, keep every processor busy. Its picture clock is three times the
// processor time the large picture's read takes alone: beside the loops the
// read waits for a processor most of the time, and runs past that on the
// clock, but not on its clock less those waits. Whether a label opens does
// not depend on the machine's load.
TEST_F(LabelPictureCostTest, ALabelOfALargePictureAndPhotosOpensWholeWhileEveryProcessorHasMoreToDo)
{
    QImage large(8000, 8000, QImage::Format_RGB888);
    ASSERT_FALSE(large.isNull());
    for (int y = 0; y < large.height(); ++y) {
        uchar* line = large.scanLine(y);
        for (int x = 0; x < large.width(); ++x) {
            line[3 * x] = uchar(x * 255 / 8000);
            line[3 * x + 1] = uchar(y * 255 / 8000);
            line[3 * x + 2] = uchar((x / 3) ^ (y / 5));
        }
    }
    QStringList files { Path(QStringLiteral("large.png")) };
    QImageWriter writer(files[0], "png");
    writer.setQuality(80);
    ASSERT_TRUE(writer.write(large)) << writer.errorString().toStdString();
    large = QImage();
    if (const QList<PhotoWriter> missing = WriteOutsidePhotos(m_dir.path(), kWriters, { QStringLiteral("jpg") });
        !missing.isEmpty())
        GTEST_SKIP() << PhotoWriterName(missing[0]).toStdString() << " is missing (scripts/setup installs it)";
    for (const PhotoWriter writer : kWriters)
        files << OutsidePhotoPath(m_dir.path(), writer, QStringLiteral("jpg"));
    const QString label = Path(QStringLiteral("label.labz"));
    ASSERT_TRUE(WritePictureLabel(label, files));
    const QString largeLabel = Path(QStringLiteral("large.labz"));
    ASSERT_TRUE(WritePictureLabel(largeLabel, { files[0] }));

    // The large picture alone, and the whole label read alone.
    qint64 largeMs = 0;
    {
        CSignData document;
        const CPictureWork work;
        ASSERT_TRUE(document.OnOpenDocument(largeLabel));
        largeMs = work.ProcessorMsSpent();
        ASSERT_EQ(Bitmaps().size(), 1u);
        ASSERT_TRUE(Bitmaps()[0]->IsAllocated());
    }
    std::vector<CBitmap> alone(files.size());
    {
        CSignData document;
        ASSERT_TRUE(document.OnOpenDocument(label));
        const std::vector<const CBitmap*> read = Bitmaps();
        ASSERT_EQ(read.size(), size_t(files.size()));
        for (size_t i = 0; i < read.size(); ++i) {
            ASSERT_TRUE(read[i]->IsAllocated()) << files[int(i)].toStdString();
            alone[i].Copy(*read[i]);
        }
    }

    SetPictureReadClockMs(3 * largeMs);
    MessageRecorder messages;
    CSignData document;
    {
        const CBusyLoad load(4);
        ASSERT_EQ(load.Spinners(), 4 * CBusyLoad::Processors());
        ASSERT_TRUE(document.OnOpenDocument(label));
    }
    EXPECT_TRUE(messages.Empty()) << "picture clock " << 3 * largeMs
                                  << " ms: " << (messages.Empty() ? "" : messages.Messages()[0].text.toStdString());
    const std::vector<const CBitmap*> read = Bitmaps();
    ASSERT_EQ(read.size(), size_t(files.size()));
    for (size_t i = 0; i < read.size(); ++i) {
        ASSERT_TRUE(read[i]->IsAllocated()) << files[int(i)].toStdString();
        EXPECT_EQ(read[i]->Image(), alone[i].Image()) << files[int(i)].toStdString();
    }
}

// A label of ten encapsulated pictures, each of whose interpreters counts two
// seconds of its own processor time before it draws a little: each is within
// a picture's own bounds, but together they make next to no pixels for their
// time. The reads of a label get a fixed processor time beyond what their
// pixels cost (three seconds here, in place of the program's thirty): the
// first picture reads, the second is stopped when that is used up, and the
// rest are refused unread and named in one message. The label costs about
// what one such picture costs, not what ten do.
TEST_F(LabelPictureCostTest, ALabelOfPicturesThatCostMuchAndMakeLittleEndsAfterTheFirst)
{
    constexpr qint64 kBeforePixels = 3000;
    CPictureWork::SetProcessorMsBeforePixels(kBeforePixels);
    const QString looping = WriteFile(QStringLiteral("looping.eps"),
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n"
        "{ usertime 2000 ge { exit } if } loop 0 setgray 0 0 20 20 rectfill showpage\n");
    const QStringList files = Names(looping, 10);
    const QString label = Label(QStringLiteral("looping.labz"), files);
    MessageRecorder messages;
    CSignData document;
    qint64 charged = 0;
    qint64 allowed = 0;
    {
        const CPictureWork work(&CImage::ReportUnreadablePictures);
        ASSERT_TRUE(document.OnOpenDocument(label));
        charged = work.ProcessorMsSpent();
        allowed = CPictureWork::ProcessorMsFor(work.DecodedPixelsSpent());
    }
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63008 });
    const std::vector<const CBitmap*> read = Bitmaps();
    ASSERT_EQ(read.size(), size_t(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        EXPECT_EQ(read[size_t(i)]->IsAllocated(), i == 0) << i;
        EXPECT_EQ(messages.Messages()[0].text.contains(files[i]), i > 0) << i;
    }
    EXPECT_LT(allowed, kBeforePixels + 100) << "the pixels made add next to nothing";
    EXPECT_GE(charged, allowed);
    EXPECT_LE(charged, allowed + 1000);
}

// A GIF's decoder makes its whole logical screen, however small its image:
// each GIF of one pixel on a screen of 2400 x 2100 counts the screen's
// pixels, and a label of more of them than its allowance holds reads as many
// as it holds, each as large as its screen.
TEST_F(LabelPictureCostTest, AGifCountsTheScreenItsDecoderMakes)
{
    constexpr qint64 kScreen = 2400LL * 2100;
    CPictureWork::SetDecodedPixels(3 * kScreen);
    struct Renew {
        ~Renew() { CPictureWork::SetDecodedPixels(-1); }
    } renew;
    const QStringList files = Names(WriteFile(QStringLiteral("pixel.gif"), PixelOnAScreenGif(2400, 2100, 7, 5)), 5);
    const QString label = Label(QStringLiteral("screens.labz"), files);
    MessageRecorder messages;
    CSignData document;
    {
        const CPictureWork work(&CImage::ReportUnreadablePictures);
        ASSERT_TRUE(document.OnOpenDocument(label));
        EXPECT_EQ(work.DecodedPixelsSpent(), 3 * kScreen);
    }
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63010 });
    const std::vector<const CBitmap*> read = Bitmaps();
    ASSERT_EQ(read.size(), 5u);
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i]->IsAllocated(), i < 3) << i;
}

// A read cancelled while its picture is decoded ends at once, and so does the
// decoding: it stops at its next look at its bounds and lets its memory go,
// and what it used is charged to the work all the same, though the read
// stopped waiting for it: a progressive JPEG's decoder makes nothing of the
// scans it read, a baseline one's still makes the rest of its rows of
// nothing. A whole read is charged what the threads beside this one used:
// the decoding thread's and the pool's, over which Qt spreads its
// conversion.
TEST_F(LabelPictureCostTest, ACancelledReadsDecodingEndsAndIsChargedWhatItUsed)
{
    QImage image(4000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * x + y) & 0xFF, (x + y * y / 7) & 0xFF, ((x ^ y) * 13) & 0xFF);
    }
    // The processor time of the threads beside this one since the last call.
    qint64 processBefore = ProcessProcessorMs();
    qint64 threadBefore = ThreadProcessorMs();
    const auto beside = [&] {
        const qint64 process = ProcessProcessorMs(), thread = ThreadProcessorMs();
        const qint64 used = (process - processBefore) - (thread - threadBefore);
        processBefore = process;
        threadBefore = thread;
        return used;
    };
    // The milliseconds lost to the clocks' rounding.
    constexpr qint64 kRounding = 10;

    for (const bool progressive : { true, false }) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const QString path = Path(QStringLiteral("photo.jpg"));
        QImageWriter writer(path, "jpeg");
        writer.setQuality(90);
        writer.setProgressiveScanWrite(progressive);
        ASSERT_TRUE(writer.write(image));

        qint64 whole = 0;
        {
            const CPictureWork work;
            CBitmap bitmap;
            beside();
            ASSERT_EQ(bitmap.LoadKept(path), CBitmap::kLoadOk);
            const qint64 used = beside();
            whole = work.ProcessorMsSpent();
            EXPECT_NEAR(whole, used, kRounding) << "charged of what the threads beside used";
        }

        CPictureWork work;
        const std::shared_ptr<CPictureWork::Shared> shared = work.SharedState();
        // Cancels once the decoder counted what it is to make, which it does
        // as it starts on the pixels.
        std::atomic<bool> sawDecoding { false };
        // The canceller's own looking is no part of the read: on a busy
        // machine its wake-ups add up to more than the clocks' rounding.
        std::atomic<qint64> cancellerMs { 0 };
        std::thread canceller([&] {
            const qint64 started = ThreadProcessorMs();
            QElapsedTimer waited;
            waited.start();
            while (shared->decodedPixels == 0 && waited.elapsed() < 120000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawDecoding = shared->decodedPixels > 0;
            work.Cancel();
            cancellerMs = ThreadProcessorMs() - started;
        });
        CBitmap bitmap;
        beside();
        const int result = bitmap.LoadKept(path);
        canceller.join();
        ASSERT_TRUE(sawDecoding) << "the decoding never started";
        EXPECT_EQ(result, CBitmap::kLoadCancelled);
        EXPECT_FALSE(bitmap.IsAllocated());

        QElapsedTimer waited;
        waited.start();
        while (InProcessDecodingsUnderWay() > 0 && waited.elapsed() < 120000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(InProcessDecodingsUnderWay(), 0) << "the decoding ran on for two minutes";
        const qint64 used = beside() - cancellerMs;
        const qint64 charged = work.ProcessorMsSpent();
        EXPECT_NEAR(charged, used, kRounding) << "charged of what the threads beside used";
        if (progressive) {
            EXPECT_LT(charged * 3, whole) << "the cancelled decoding took " << charged << " ms, a whole read " << whole;
        }
    }
}
