// Pictures as other programs write them, at real sizes, read by the program
// as a picture element loads them: each prints as Qt's own reader reads the
// plain file. The pictures are made here by ImageMagick, GraphicsMagick,
// Pillow, FFmpeg, libtiff's tiffcp and cwebp (tests/common/RealPictures.h);
// a row whose program is not installed is skipped. A few rows are of a
// photograph's size (3000 x 2000), the rest small, of odd sides.
#include <gtest/gtest.h>

#include <QtEndian>

#include <algorithm>

#include "tests/common/RealPictures.h"
#include "tests/common/TestSupport.h"

namespace
{
// A PNG's depth, colour type and interlacing, from its header.
int PngDepth(const QByteArray& png)
{
    // The signature takes bytes 0 to 7, and the header chunk's length and type 8 to 15. Width and
    // height follow up to byte 23, so the depth is byte 24. A shorter file gives -1, a depth that
    // no row asks for.
    return png.size() > 24 ? uchar(png[24]) : -1;
}
int PngColourType(const QByteArray& png)
{
    // Colour type follows the depth directly: 0 is grey, 2 colour, 3 a palette, 6 colour with
    // alpha. The cast to uchar keeps a byte above 127 from turning negative and passing for the -1
    // of a short file.
    return png.size() > 25 ? uchar(png[25]) : -1;
}
bool PngInterlaced(const QByteArray& png)
{
    // Compression and filter methods take bytes 26 and 27, so interlacing is byte 28, where 1
    // means Adam7. A file too short to hold it counts as not interlaced.
    return png.size() > 28 && png[28] == 1;
}

// A JPEG's frame: progressive or not, and its components.
bool JpegProgressive(const QByteArray& jpeg)
{
    // FF C2 opens a progressive frame. In compressed scan data an FF byte is followed by 00 or by
    // a restart marker (D0 to D7), so coded pixels do not produce this pair.
    return jpeg.contains("\xFF\xC2");
}
int JpegComponents(const QByteArray& jpeg)
{
    // The frame may be baseline (C0), extended sequential (C1) or progressive (C2), and the first
    // of these kinds that is found gives the answer.
    for (const char* frame : { "\xFF\xC0", "\xFF\xC1", "\xFF\xC2" }) {
        const qsizetype at = jpeg.indexOf(frame);
        // From the marker on, a frame holds the marker (2 bytes), its length (2), the precision
        // (1), the height (2) and the width (2), which puts the component count at offset 9. A
        // marker too near the end of the file is passed over.
        if (at >= 0 && jpeg.size() > at + 9)
            return uchar(jpeg[at + 9]);
    }
    // No frame gives 0, which matches none of the counts the rows ask for: 1 for grey, 3 for
    // colour, 4 for CMYK.
    return 0;
}

// A TIFF's compression and photometric interpretation, from its first
// directory.
int TiffTag(const QByteArray& tiff, quint16 tag)
{
    // The header is 8 bytes: byte order, the number 42, and the offset of the first directory.
    // With less there is no offset to read.
    if (tiff.size() < 8)
        return -1;
    // "II" means little-endian and anything else is taken as big-endian. Both readers below follow
    // this flag, so a row does not depend on which order the writing program chose.
    const bool little = tiff.startsWith("II");
    // Reads past the end give -1 instead of touching memory outside the array. The value is
    // widened to int, so codes above 32767, such as PackBits' 32773 and Zstandard's 50000, stay
    // positive.
    const auto u16 = [&](qsizetype at) {
        return at + 2 <= tiff.size() ? int(little ? qFromLittleEndian<quint16>(tiff.constData() + at)
                                                  : qFromBigEndian<quint16>(tiff.constData() + at))
                                     : -1;
    };
    // The qint64 result holds any 32-bit offset as a positive number and leaves -1 free to mean
    // past the end.
    const auto u32 = [&](qsizetype at) {
        return at + 4 <= tiff.size() ? qint64(little ? qFromLittleEndian<quint32>(tiff.constData() + at)
                                                     : qFromBigEndian<quint32>(tiff.constData() + at))
                                     : -1;
    };
    const qint64 directory = u32(4);
    // If the directory's offset lies beyond the file, the count is -1, the loop does not run, and
    // the tag is reported as absent.
    const int entries = u16(directory);
    for (int i = 0; i < entries; ++i) {
        // A directory is a 2-byte count followed by entries of 12 bytes: tag (2), type (2), count
        // (4), value (4). With the directory at 8, entry 3 starts at 8 + 2 + 36 = 46.
        const qint64 entry = directory + 2 + 12 * i;
        // Type 3 is a 16-bit value, stored in the first two bytes of the 4-byte field. A
        // big-endian file holds LZW's 5 as 00 05 00 00: read as 16 bits that is 5, but as 32 bits
        // it would be 327680.
        if (u16(entry) == tag)
            return u16(entry + 2) == 3 ? u16(entry + 8) : int(u32(entry + 8));
    }
    return -1;
}

// An aggregate filled by position, so a new field belongs at the end. The defaults let a row stop
// after its recipe, as the GIF and icon rows do: no shape is then checked and no difference is
// allowed.
struct RealPictureRow {
    // Becomes the last part of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char* id;
    RealPictureRecipe recipe;
    // What the file must be for the row to read what its name says.
    std::function<bool(const QByteArray&)> shaped = {};
    // Transparency laid on white by the reader program rounds on its own.
    int tolerance = 0;
};

// Called when GoogleTest registers the cases, before any test body runs. To add a format, add a
// row here; the single test body serves them all.
std::vector<RealPictureRow> Rows()
{
    // The three helpers below build a row's shape check. Each returned lambda captures by value,
    // because it is stored in the row and called long after the helper's arguments are gone. For
    // bitmaps the compression codes are 0 for plain, 1 for RLE8, 2 for RLE4 and 3 for bit fields.
    const auto bmp = [](int bits, quint32 compression) {
        return
            [bits, compression](const QByteArray& b) { return BmpBits(b) == bits && BmpCompression(b) == compression; };
    };
    const auto png = [](int depth, int colourType, bool interlaced = false) {
        return [=](const QByteArray& b) {
            return PngDepth(b) == depth && PngColourType(b) == colourType && PngInterlaced(b) == interlaced;
        };
    };
    // Tag 259 is Compression. The rows expect 1 for none, 3 and 4 for fax, 5 for LZW, 7 for JPEG,
    // 8 for Deflate, 32773 for PackBits and 50000 for Zstandard.
    const auto tiff
        = [](int compression) { return [compression](const QByteArray& b) { return TiffTag(b, 259) == compression; }; };
    // Shared by the Pillow rows that save the picture as it is; rows that convert it first or pass
    // options to save() spell out their own statement.
    const QString pillowSaves = QStringLiteral("im.save('{out}')");
    // A trailing 1 is the tolerance. It stands on the TIFF and WebP rows with alpha, while the PNG
    // and BMP rows with alpha must match exactly.
    return {
        // Bitmaps: ImageMagick writes every 8-bit bitmap in RLE8.
        { "BmpRle8ByImageMagickLarge",
            MagickRecipe("rle8-large.bmp",
                MagickPhoto(kRealLargeWidth, kRealLargeHeight) + QStringList { "-colors", "256", "BMP3:{out}" }),
            bmp(8, 1) },
        { "BmpRle8ByGraphicsMagick",
            GraphicsMagickRecipe("rle8-gm.bmp",
                QStringList { "-size", PictureSize(kRealSmallWidth, kRealSmallHeight), "plasma:fractal", "-colors",
                    "200", "{out}" }),
            bmp(8, 1) },
        { "BmpRle4Large",
            { "rle4-large.bmp",
                { { PictureTool::kGraphicsMagick,
                    { "convert", "-size", PictureSize(kRealLargeWidth, kRealLargeHeight), "plasma:fractal", "+dither",
                        "-colors", "16", "BMP3:{out}" } } },
                Rle4Bitmap },
            bmp(4, 2) },
        { "BmpTopDown",
            { "top-down.bmp", { { PictureTool::kPillow, PillowPicture() + QStringList { pillowSaves } } },
                TopDownBitmap },
            [](const QByteArray& b) { return qint32(BmpLe32(b, 22)) < 0; } },
        { "Bmp1Bit", MagickRecipe("bits1.bmp", MagickPhoto() + QStringList { "-type", "bilevel", "BMP3:{out}" }),
            bmp(1, 0) },
        { "Bmp4Bit",
            GraphicsMagickRecipe("bits4.bmp",
                { "-size", PictureSize(kRealSmallWidth, kRealSmallHeight), "plasma:fractal", "-colors", "16",
                    "BMP3:{out}" }),
            bmp(4, 0) },
        { "Bmp8BitByPillow",
            PillowRecipe("bits8.bmp", PillowPicture() + QStringList { "im.convert('P').save('{out}')" }), bmp(8, 0) },
        { "Bmp16BitByFfmpeg", FfmpegRecipe("bits16.bmp", FfmpegPicture() + QStringList { "-pix_fmt", "rgb565" }),
            bmp(16, 3) },
        { "Bmp24Bit", MagickRecipe("bits24.bmp", MagickPhoto() + QStringList { "BMP3:{out}" }), bmp(24, 0) },
        { "Bmp32BitWithAlpha", MagickRecipe("bits32.bmp", MagickTransparentPhoto() + QStringList { "BMP:{out}" }),
            bmp(32, 3) },
        { "Bmp32BitByFfmpeg", FfmpegRecipe("bits32-ff.bmp", FfmpegPicture() + QStringList { "-pix_fmt", "bgra" }),
            bmp(32, 0) },

        // PNG.
        { "PngGrey", PillowRecipe("grey.png", PillowPicture() + QStringList { "im.convert('L').save('{out}')" }),
            png(8, 0) },
        { "PngBlackAndWhite", MagickRecipe("bilevel.png", MagickPhoto() + QStringList { "-type", "bilevel", "{out}" }),
            png(1, 0) },
        { "PngPalette", PillowRecipe("palette.png", PillowPicture() + QStringList { "im.convert('P').save('{out}')" }),
            png(8, 3) },
        { "PngPaletteWithTransparency",
            MagickRecipe("palette-alpha.png", MagickTransparentPhoto() + QStringList { "PNG8:{out}" }), png(8, 3) },
        { "PngColourLarge",
            MagickRecipe(
                "colour-large.png", MagickPhoto(kRealLargeWidth, kRealLargeHeight) + QStringList { "PNG24:{out}" }),
            png(8, 2) },
        { "PngColourAndAlpha", MagickRecipe("alpha.png", MagickTransparentPhoto() + QStringList { "PNG32:{out}" }),
            png(8, 6) },
        { "Png16Bit", MagickRecipe("deep.png", MagickPhoto() + QStringList { "-depth", "16", "PNG48:{out}" }),
            png(16, 2) },
        { "Png16BitGreyByFfmpeg",
            FfmpegRecipe("deep-grey.png", FfmpegPicture() + QStringList { "-pix_fmt", "gray16be" }), png(16, 0) },
        { "PngInterlaced",
            MagickRecipe("interlaced.png", MagickPhoto() + QStringList { "-interlace", "PNG", "PNG24:{out}" }),
            png(8, 2, true) },
        { "PngInByteChunks",
            { "byte-chunks.png", { { PictureTool::kPillow, PillowPicture(2000, 2000) + QStringList { pillowSaves } } },
                PngOfByteChunks },
            [](const QByteArray& b) {
                const auto chunks = PngChunks(b);
                // Counts the chunks that carry pixel data. More than 10000 shows that the stream
                // really was cut into tiny pieces, so the row tests joining them and not an
                // ordinary PNG.
                return std::count_if(chunks.begin(), chunks.end(), [](const auto& c) { return c.first == "IDAT"; })
                    > 10000;
            } },

        // JPEG.
        { "JpegBaselineLarge",
            MagickRecipe("baseline-large.jpg",
                MagickPhoto(kRealLargeWidth, kRealLargeHeight) + QStringList { "-quality", "90", "{out}" }),
            [](const QByteArray& b) { return !JpegProgressive(b) && JpegComponents(b) == 3; } },
        { "JpegProgressive",
            MagickRecipe("progressive.jpg", MagickPhoto() + QStringList { "-interlace", "Plane", "{out}" }),
            JpegProgressive },
        { "JpegProgressiveByPillow",
            PillowRecipe("progressive-pil.jpg", PillowPicture() + QStringList { "im.save('{out}', progressive=True)" }),
            JpegProgressive },
        { "JpegGrey", PillowRecipe("grey.jpg", PillowPicture() + QStringList { "im.convert('L').save('{out}')" }),
            [](const QByteArray& b) { return JpegComponents(b) == 1; } },
        { "JpegCmyk", MagickRecipe("cmyk.jpg", MagickPhoto() + QStringList { "-colorspace", "CMYK", "{out}" }),
            [](const QByteArray& b) { return JpegComponents(b) == 4; } },
        { "JpegByFfmpeg", FfmpegRecipe("ffmpeg.jpg", FfmpegPicture()),
            [](const QByteArray& b) { return JpegComponents(b) == 3; } },

        // GIF: the first frame of each.
        { "Gif", MagickRecipe("photo.gif", MagickPhoto() + QStringList { "{out}" }) },
        { "GifInterlaced",
            MagickRecipe("interlaced.gif", MagickPhoto() + QStringList { "-interlace", "GIF", "{out}" }) },
        { "GifByGraphicsMagick",
            GraphicsMagickRecipe(
                "gm.gif", { "-size", PictureSize(kRealSmallWidth, kRealSmallHeight), "plasma:fractal", "{out}" }) },
        { "GifByPillow", PillowRecipe("pil.gif", PillowPicture() + QStringList { pillowSaves }) },
        { "GifByFfmpeg", FfmpegRecipe("ffmpeg.gif", FfmpegPicture()) },

        // Icons and a cursor: their first entry.
        { "IcoOfBitmaps",
            MagickRecipe(
                "bitmaps.ico", MagickPhoto() + QStringList { "-define", "icon:auto-resize=48,32,16", "{out}" }) },
        { "IcoOfAPng",
            PillowRecipe("png.ico", PillowPicture(256, 256) + QStringList { "im.save('{out}', sizes=[(256, 256)])" }) },
        { "IcoByFfmpeg", FfmpegRecipe("ffmpeg.ico", FfmpegPicture(64, 64)) },
        { "Cur", MagickRecipe("cursor.cur", MagickPhoto(32, 32) + QStringList { "CUR:{out}" }) },

        // TIFF, in each compression that is read, through the reader program.
        { "TiffUncompressed", TiffcpRecipe("none.tif", MagickPhoto(), { "-c", "none" }), tiff(1) },
        { "TiffLzwLarge",
            TiffcpRecipe("lzw-large.tif", MagickPhoto(kRealLargeWidth, kRealLargeHeight), { "-c", "lzw:2" }), tiff(5) },
        { "TiffDeflate", TiffcpRecipe("deflate.tif", MagickPhoto(), { "-c", "zip" }), tiff(8) },
        { "TiffPackBits", TiffcpRecipe("packbits.tif", MagickPhoto(), { "-c", "packbits" }), tiff(32773) },
        { "TiffJpeg", TiffcpRecipe("jpeg.tif", MagickPhoto(), { "-c", "jpeg", "-r", "16" }), tiff(7) },
        { "TiffZstd", TiffcpRecipe("zstd.tif", MagickPhoto(), { "-c", "zstd" }), tiff(50000) },
        { "TiffFaxGroup3",
            TiffcpRecipe("g3.tif", MagickPhoto() + QStringList { "-type", "bilevel", "-depth", "1" }, { "-c", "g3" }),
            tiff(3) },
        { "TiffFaxGroup4",
            TiffcpRecipe("g4.tif", MagickPhoto() + QStringList { "-type", "bilevel", "-depth", "1" }, { "-c", "g4" }),
            tiff(4) },
        { "TiffGreyInTiles",
            TiffcpRecipe(
                "grey-tiles.tif", MagickPhoto() + QStringList { "-colorspace", "Gray" }, { "-c", "lzw", "-t" }),
            tiff(5) },
        { "TiffWithAlpha", TiffcpRecipe("alpha.tif", MagickTransparentPhoto(), { "-c", "zip" }), tiff(8), 1 },

        // WebP, through the reader program.
        { "WebpLossyLarge", CwebpRecipe("lossy-large.webp", MagickPhoto(kRealLargeWidth, kRealLargeHeight), {}),
            [](const QByteArray& b) { return b.mid(12, 4) == "VP8 "; } },
        { "WebpLossless", CwebpRecipe("lossless.webp", MagickPhoto(), { "-lossless" }),
            [](const QByteArray& b) { return b.mid(12, 4) == "VP8L"; } },
        { "WebpLossyWithAlpha", CwebpRecipe("lossy-alpha.webp", MagickTransparentPhoto(), {}),
            [](const QByteArray& b) { return b.contains("ALPH"); }, 1 },
        { "WebpLosslessWithAlpha", CwebpRecipe("lossless-alpha.webp", MagickTransparentPhoto(), { "-lossless" }),
            [](const QByteArray& b) { return b.contains("VP8L"); }, 1 },
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row's own namespace.
// Without it a failing case would be described by the raw bytes of the struct.
void PrintTo(const RealPictureRow& row, std::ostream* out)
{
    *out << row.id;
}

class RealPictureTest : public ::testing::TestWithParam<RealPictureRow>
{
};
} // namespace

TEST_P(RealPictureTest, PrintsAsQtReadsIt)
{
    const RealPictureRow& row = GetParam();
    // An empty name means that nothing is missing. This comes before the picture is made, so an
    // absent program skips the row instead of failing it.
    if (const QString missing = MissingPictureTool(row.recipe); !missing.isEmpty())
        GTEST_SKIP() << "needs Debian's " << missing.toStdString();
    QString why;
    const QString path = MakeRealPicture(row.recipe, why);
    // An empty path means that the picture could not be made. The assertion ends the test here,
    // with the reason, before anything tries to read it.
    ASSERT_FALSE(path.isEmpty()) << why.toStdString();
    // An empty function counts as false, so rows without a check go straight on. The check comes
    // before the comparison because a program may write another variant than the row names: a
    // plain 8-bit bitmap in an RLE8 row has compression 0, not 1, and would otherwise pass without
    // testing RLE at all.
    if (row.shaped) {
        ASSERT_TRUE(row.shaped(ReadFileBytes(path))) << "the program did not write the shape the row reads";
    }
    const ProgramPictureRead ours = ProgramReadsPicture(path);
    // Fatal, because the image is worth comparing only after a successful load; a refusal is then
    // reported as its load code and not as a difference in pixels.
    ASSERT_EQ(ours.code, CBitmap::kLoadOk);
    EXPECT_TRUE(PrintsAsReference(ours.image, QtReadsPicture(path), row.tolerance));
}

// Names each case after its row, as in Real/RealPictureTest.PrintsAsQtReadsIt/BmpRle4Large, so
// that one format can be picked with a filter. Without this the cases would be numbered, and their
// names would shift whenever a row is inserted.
INSTANTIATE_TEST_SUITE_P(Real, RealPictureTest, ::testing::ValuesIn(Rows()),
    [](const ::testing::TestParamInfo<RealPictureRow>& info) { return std::string(info.param.id); });
