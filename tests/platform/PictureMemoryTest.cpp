// What one picture read costs the process that reads it, through each of the
// program's callers (a picture element, a stock's background, a label's
// thumbnail): a small file that would inflate to far more than its pixels,
// or a picture padded far past its end, costs no more than a plain picture. Each read runs in a process of its own
// (picture_peer), which tells the peak of its memory that the kernel counted.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <vector>

#include <tiffio.h>

#include "tests/common/EmptyGif.h"
#include "tests/common/PictureLabel.h"
#include "tests/common/PngChunk.h"
#include "tests/common/TestSupport.h"

namespace
{
struct PeerRun {
    int status = -1;
    long peakMb = 0;
};

// Runs the peer on the file; its own peak comes on its output.
PeerRun RunPeer(const char* how, const QString& path)
{
    QProcess peer;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Qt makes a runtime folder in the temporary folder when none is given:
    // the test's own, not the system's.
    for (const char* name : { "TMPDIR", "XDG_RUNTIME_DIR" })
        environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    peer.setProcessEnvironment(environment);
    peer.setProcessChannelMode(QProcess::SeparateChannels);
    peer.start(QStringLiteral(QUORVANE_PICTURE_PEER), { QString::fromLatin1(how), path });
    PeerRun run;
    // Above the peer's own clock for its read.
    if (!peer.waitForFinished(180000)) {
        peer.kill();
        peer.waitForFinished();
        return run;
    }
    if (peer.exitStatus() == QProcess::NormalExit)
        run.status = peer.exitCode();
    run.peakMb = peer.readAllStandardOutput().trimmed().toLong() / 1024;
    return run;
}

// An 8 x 8 grey picture, with compressed text chunks before its pixels, each
// almost as much text as libpng inflates for one chunk (8 MB).
QByteArray PngWithInflatingText(int texts)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(8, header.data());
    qToBigEndian<quint32>(8, header.data() + 4);
    header[8] = 8; // bits a sample
    QByteArray rows;
    for (int y = 0; y < 8; ++y)
        rows += QByteArray(1, '\0') + QByteArray(8, char(y * 30));
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header);
    const QByteArray text = qCompress(QByteArray(7900000, 'a'), 9).mid(4); // zlib's stream alone
    for (int i = 0; i < texts; ++i)
        png += PngChunk(i % 2 ? "zTXt" : "iTXt",
            (i % 2 ? QByteArray("Comment\0\0", 9) : QByteArray("Comment\0\1\0\0\0", 13)) + text);
    return png + PngChunk("IDAT", qCompress(rows, 9).mid(4)) + PngChunk("IEND", QByteArray());
}

// An icon whose first entry is that PNG picture.
QByteArray IconHoldingPng(const QByteArray& png)
{
    return QByteArray("\0\0\1\0\1\0", 6) + QByteArray("\x08\x08\0\0\1\0\x20\0", 8)
        + LittleEndianWords({ quint32(png.size()), 22 }) + png;
}

// A TIFF of libtiff's writing, side x side pixels of a hundred 16-bit grey
// samples each in one deflated strip: a small file that a decoder unpacks
// into 200 bytes a pixel.
QByteArray ManySampleTiff(const QString& path, int side)
{
    constexpr int kSamples = 100;
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, kSamples);
    const std::vector<uint16_t> extra(kSamples - 1, EXTRASAMPLE_UNSPECIFIED);
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, kSamples - 1, extra.data());
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, side);
    std::vector<uint16_t> row(size_t(side) * kSamples, 0x8000);
    for (int y = 0; y < side; ++y)
        TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
    TIFFClose(tiff);
    return ReadFileBytes(path);
}

// A flat grey PNG of side x side pixels; padded, the file is then made a
// gigabyte long by a hole past its end, which costs the disk nothing.
QString FlatPng(const QString& path, int side, bool padded)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(side), header.data());
    qToBigEndian<quint32>(quint32(side), header.data() + 4);
    header[8] = 8;
    const QByteArray rows(qsizetype(side) * (side + 1), '\0');
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header)
        + PngChunk("IDAT", qCompress(rows, 9).mid(4)) + PngChunk("IEND", QByteArray());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || (padded && !file.resize(1LL << 30)))
        return {};
    return path;
}

class PictureMemoryTest : public ::testing::Test
{
protected:
    // A label of a picture element for each file.
    QString LabelOf(const QString& name, const QStringList& files)
    {
        ResetLabelState();
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(WritePictureLabel(path, files));
        ResetLabelState();
        return path;
    }
    QString Write(const QString& name, const QByteArray& bytes) { return WriteFileBytes(m_dir.path(), name, bytes); }
    // A label file with that thumbnail beside it.
    QString Label(const QString& name, const QByteArray& thumbnail)
    {
        Write(name + QStringLiteral(".cmp"), thumbnail);
        return Write(name + QStringLiteral(".labz"), "label");
    }
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(PictureMemoryTest, APictureThatWouldInflateCostsNoMoreThanAPlainOne)
{
    const QByteArray plain = PngWithInflatingText(0);
    const QByteArray inflating = PngWithInflatingText(12);
    ASSERT_LT(inflating.size(), 200 * 1024);
    const QString tiffPath = m_dir.filePath(QStringLiteral("samples.tif"));
    ASSERT_FALSE(ManySampleTiff(tiffPath, 1500).isEmpty());
    const QString large = FlatPng(m_dir.filePath(QStringLiteral("large.png")), 8000, false);
    const QString padded = FlatPng(m_dir.filePath(QStringLiteral("padded.png")), 8000, true);
    ASSERT_FALSE(large.isEmpty() || padded.isEmpty());
    const struct {
        const char* what;
        const char* how;
        QString plain;
        QString hostile;
    } cases[] = {
        { "a picture element's PNG", "picture", Write(QStringLiteral("plain.png"), plain),
            Write(QStringLiteral("text.png"), inflating) },
        { "a stock's background PNG", "background", Write(QStringLiteral("plain.png"), plain),
            Write(QStringLiteral("text.png"), inflating) },
        { "the zip export's check of a picture", "export", Write(QStringLiteral("plain.png"), plain),
            Write(QStringLiteral("text.png"), inflating) },
        { "a label's thumbnail", "thumbnail", Label(QStringLiteral("plain"), plain),
            Label(QStringLiteral("text"), inflating) },
        { "an icon holding the PNG", "picture", Write(QStringLiteral("plain.ico"), IconHoldingPng(plain)),
            Write(QStringLiteral("text.ico"), IconHoldingPng(inflating)) },
        { "a TIFF of a hundred samples a pixel", "picture", Write(QStringLiteral("plain.png"), plain), tiffPath },
        { "a PNG of 8000 x 8000 padded to a gigabyte", "picture", large, padded },
        { "the zip export's check of that PNG", "export", large, padded },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PeerRun reference = RunPeer(c.how, c.plain);
        ASSERT_EQ(reference.status, 0);
        const PeerRun run = RunPeer(c.how, c.hostile);
        EXPECT_EQ(run.status, 0) << "the picture itself is sound";
        EXPECT_LE(run.peakMb, reference.peakMb + 64)
            << "the plain picture's read peaked at " << reference.peakMb << " MB";
    }
}

// A label's pictures hold about one decoding at a time and what they keep:
// pictures that declare the largest size and hold nothing, each kept at what
// its element prints, cost little more together than one of them. (Kept
// whole, with the picture as the canvas paints it, each would cost 260 MB.)
TEST_F(PictureMemoryTest, ALabelOfTheLargestPicturesHoldsAboutOneDecodingAtATime)
{
    QStringList files;
    for (int i = 0; i < 6; ++i)
        files << Write(QStringLiteral("empty%1.gif").arg(i), EmptyGif(8000, 8000));
    const PeerRun one = RunPeer("label", LabelOf(QStringLiteral("one.labz"), files.mid(0, 1)));
    ASSERT_EQ(one.status, 0);
    const PeerRun six = RunPeer("label", LabelOf(QStringLiteral("six.labz"), files));
    EXPECT_EQ(six.status, 0) << "every picture is read";
    EXPECT_LE(six.peakMb, one.peakMb + 100) << "one picture's label peaked at " << one.peakMb << " MB";
}
