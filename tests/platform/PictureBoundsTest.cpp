// The pictures the program decodes itself are bounded before and while they
// are decoded: a JPEG whose scans would hold the program is refused before a
// scan is decoded, an arithmetic-coded one at once, and a read that runs past
// the picture clock is stopped.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "model/Image.h"
#include "platform/Bitmap.h"
#include "platform/PictureReader.h"
#include "platform/PictureWalk.h"
#include "tests/common/TestSupport.h"

namespace
{
jpeg_scan_info Scan(std::initializer_list<int> components, int ss, int se, int ah, int al)
{
    jpeg_scan_info scan {};
    for (const int c : components)
        scan.component_index[scan.comps_in_scan++] = c;
    scan.Ss = ss;
    scan.Se = se;
    scan.Ah = ah;
    scan.Al = al;
    return scan;
}

// A picture written by libjpeg: grey or colour, flat or with a pattern, with
// the scans given, or libjpeg's own progression, or one baseline scan.
QByteArray WriteJpeg(int side, int components, bool flat, const std::vector<jpeg_scan_info>& scans = {},
    bool progression = false, bool arithmetic = false)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = JDIMENSION(side);
    info.image_height = JDIMENSION(side);
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (progression)
        jpeg_simple_progression(&info);
    if (!scans.empty()) {
        info.scan_info = scans.data();
        info.num_scans = int(scans.size());
    }
    info.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(side) * size_t(components));
    while (info.next_scanline < info.image_height) {
        for (size_t x = 0; x < row.size(); ++x)
            row[x] = JSAMPLE(flat ? 128 : (x * 7 + info.next_scanline * 3) & 0xFF);
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(memory), qsizetype(size));
    std::free(memory);
    return bytes;
}

// Every coefficient of every component sent on its own and refined bit by
// bit: the most scans libjpeg's own writer takes (2,090 for colour).
QByteArray EveryBitItsOwnScan(int side)
{
    std::vector<jpeg_scan_info> scans { Scan({ 0, 1, 2 }, 0, 0, 0, 10) };
    for (int bit = 10; bit > 0; --bit)
        scans.push_back(Scan({ 0, 1, 2 }, 0, 0, bit, bit - 1));
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k <= 63; ++k) {
            scans.push_back(Scan({ c }, k, k, 0, 10));
            for (int bit = 10; bit > 0; --bit)
                scans.push_back(Scan({ c }, k, k, bit, bit - 1));
        }
    return WriteJpeg(side, 3, false, scans);
}

// A flat grey picture whose scan of its AC coefficients comes again and
// again: each repetition is a scan libjpeg takes without a word, a few bytes
// that cost a pass over every block.
QByteArray RepeatedScans(int side, int repeats)
{
    const QByteArray picture = WriteJpeg(side, 1, true, { Scan({ 0 }, 0, 0, 0, 0), Scan({ 0 }, 1, 63, 0, 0) });
    const qsizetype scan = picture.lastIndexOf("\xFF\xDA");
    const qsizetype end = picture.size() - 2;
    const QByteArray once = picture.mid(scan, end - scan);
    QByteArray repeated;
    repeated.reserve(once.size() * repeats);
    for (int i = 0; i < repeats; ++i)
        repeated += once;
    return picture.left(end) + repeated + picture.mid(end);
}

class PictureBoundsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetPictureReadClockMs(-1);
        SetPictureReadProcessorMs(-1);
    }
    QString Write(const QString& name, const QByteArray& bytes) { return WriteFileBytes(m_dir.path(), name, bytes); }
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(PictureBoundsTest, AJpegWhoseScansWouldHoldTheProgramIsRefusedBeforeItIsDecoded)
{
    const struct {
        const char* what;
        QByteArray bytes;
        int expected;
    } cases[] = {
        { "every bit its own scan, as libjpeg's writer allows", EveryBitItsOwnScan(64), CBitmap::kLoadTooLarge },
        { "one scan twenty thousand times", RepeatedScans(1024, 20000), CBitmap::kLoadTooLarge },
        { "six hundred passes over 4096 x 4096 blocks", RepeatedScans(4096, 600), CBitmap::kLoadTooLarge },
        { "libjpeg's progression for colour", WriteJpeg(2048, 3, false, {}, true), CBitmap::kLoadOk },
        { "a scan repeated within the bounds", RepeatedScans(64, kMaxJpegScans - 2), CBitmap::kLoadOk },
        { "a scan repeated once beyond them", RepeatedScans(64, kMaxJpegScans - 1), CBitmap::kLoadTooLarge },
        // libjpeg decodes arithmetic coding at several times the cost of the
        // same picture's Huffman coding; pictures do not use it.
        { "arithmetic coding", WriteJpeg(64, 3, false, {}, false, true), CBitmap::kLoadBadFormat },
        { "arithmetic coding, progressive", WriteJpeg(64, 3, false, {}, true, true), CBitmap::kLoadBadFormat },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap bitmap;
        EXPECT_EQ(bitmap.Load(Write(QStringLiteral("scans.jpg"), c.bytes)), c.expected);
        EXPECT_EQ(bitmap.IsAllocated(), c.expected == CBitmap::kLoadOk);
    }

    // The picture element says that it cannot read the file.
    ResetLabelState();
    MessageRecorder messages;
    CImage picture;
    EXPECT_FALSE(
        picture.LoadFromFile(nullptr, Write(QStringLiteral("held.jpg"), RepeatedScans(1024, 20000)), 0, false));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63004 });
    ResetLabelState();
}

// The program's own decoding keeps the bounds of a picture's read as the
// reader program does: a read that runs past the clock or uses up its
// processor time ends, and says which.
TEST_F(PictureBoundsTest, AReadInTheProgramThatRunsPastItsBoundsIsStopped)
{
    const QString path = Write(QStringLiteral("large.jpg"), WriteJpeg(4000, 1, false));
    const struct {
        const char* bound;
        qint64 clockMs;
        qint64 processorMs;
        int expected;
    } cases[] = {
        { "the clock", 1, 10000, CBitmap::kLoadTimedOut },
        { "the processor time", 20000, 1, CBitmap::kLoadOutOfProcessorTime },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        SetPictureReadClockMs(c.clockMs);
        SetPictureReadProcessorMs(c.processorMs);
        CBitmap bitmap;
        EXPECT_EQ(bitmap.Load(path), c.expected);
        EXPECT_FALSE(bitmap.IsAllocated());
    }

    SetPictureReadClockMs(-1);
    SetPictureReadProcessorMs(-1);
    CBitmap bitmap;
    EXPECT_EQ(bitmap.Load(path), CBitmap::kLoadOk);
    EXPECT_EQ(bitmap.Width(), 4000);
}
