#include "platform/tablereader/QtPictureHeaders.h"

#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "platform/tablereader/PictureBounds.h"

namespace
{
// The largest tile side taken: far beyond the largest picture's side, so that
// a tile's bytes are counted without overflow.
constexpr qint64 kMaxTileSide = 1 << 16;
// Beyond 64 bits a sample the library reads nothing; more samples than a
// 16-bit count holds are no TIFF's.
constexpr qint64 kMaxBitsPerSample = 64;
constexpr qint64 kMaxSamplesPerPixel = 65535;

enum Tag : quint16 {
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kPhotometric = 262,
    kPlanarConfiguration = 284,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kInkSet = 332,
    kSampleFormat = 339,
};

enum Photometric : qint64 {
    kMinIsWhite = 0,
    kMinIsBlack = 1,
    kRgb = 2,
    kPalette = 3,
    kSeparated = 5,
    kYCbCr = 6,
};

constexpr qint64 kIeeeFloat = 3;
constexpr qint64 kInkSetCmyk = 1;

enum Compression : quint32 {
    kNone = 1,
    kCcittRle = 2,
    kCcittFax3 = 3,
    kCcittFax4 = 4,
    kLzw = 5,
    kOldJpeg = 6,
    kJpeg = 7,
    kAdobeDeflate = 8,
    kCcittRleWord = 32771,
    kPackBits = 32773,
    kDeflate = 32946,
    kZstd = 50000,
};

bool CompressionRead(quint32 compression)
{
    switch (compression) {
    case kNone:
    case kCcittRle:
    case kCcittFax3:
    case kCcittFax4:
    case kLzw:
    case kOldJpeg:
    case kJpeg:
    case kAdobeDeflate:
    case kCcittRleWord:
    case kPackBits:
    case kDeflate:
    case kZstd:
        return true;
    default:
        return false;
    }
}

// A TIFF's bytes in its own byte order, classic or BigTIFF (whose counts and
// offsets take eight bytes).
class CTiffBytes
{
public:
    explicit CTiffBytes(const QByteArray& file)
        : m_file(file)
        , m_little(file.startsWith("II"))
        , m_big(file.size() >= 4 && uchar(file[m_little ? 2 : 3]) == 43)
    {
    }
    qint64 Size() const { return m_file.size(); }
    bool Holds(qint64 at, qint64 length) const { return at >= 0 && length >= 0 && length <= Size() - at; }
    quint16 U16(qint64 at) const
    {
        const char* p = m_file.constData() + at;
        return m_little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    }
    quint32 U32(qint64 at) const
    {
        const char* p = m_file.constData() + at;
        return m_little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    }
    quint64 U64(qint64 at) const
    {
        const char* p = m_file.constData() + at;
        return m_little ? qFromLittleEndian<quint64>(p) : qFromBigEndian<quint64>(p);
    }
    // A count or an offset of the file's own width; one beyond any file
    // becomes -1, which no file holds.
    qint64 Offset(qint64 at) const
    {
        if (!m_big)
            return U32(at);
        const quint64 value = U64(at);
        return value > quint64(std::numeric_limits<qint64>::max()) ? -1 : qint64(value);
    }
    qint64 OffsetSize() const { return m_big ? 8 : 4; }
    uchar Byte(qint64 at) const { return uchar(m_file[at]); }

private:
    const QByteArray& m_file;
    bool m_little;
    bool m_big;
};

// One entry of a directory: where its values lie (in the entry itself when
// they fit in its value field).
struct TiffEntry {
    quint16 type = 0;
    qint64 count = 0;
    qint64 valuesAt = 0;
};

qint64 TypeSize(quint16 type)
{
    switch (type) {
    case 1: // byte
    case 2: // text
    case 6: // signed byte
    case 7: // undefined
        return 1;
    case 3: // short
    case 8: // signed short
        return 2;
    case 4: // long
    case 9: // signed long
    case 11: // float
    case 13: // directory
        return 4;
    case 5: // rational
    case 10: // signed rational
    case 12: // double
    case 16: // BigTIFF's long
    case 17: // BigTIFF's signed long
    case 18: // BigTIFF's directory
        return 8;
    default:
        return 0;
    }
}

// The index-th value of an entry of whole numbers; none for another type, a
// value beyond the file or a negative one.
std::optional<qint64> Number(const CTiffBytes& tiff, const TiffEntry& entry, qint64 index)
{
    if (index >= entry.count)
        return std::nullopt;
    const qint64 at = entry.valuesAt + index * TypeSize(entry.type);
    if (!tiff.Holds(at, TypeSize(entry.type)))
        return std::nullopt;
    switch (entry.type) {
    case 1:
        return tiff.Byte(at);
    case 3:
        return tiff.U16(at);
    case 4:
    case 13:
        return tiff.U32(at);
    case 6:
        return qint8(tiff.Byte(at)) < 0 ? std::nullopt : std::optional<qint64>(tiff.Byte(at));
    case 8:
        return qint16(tiff.U16(at)) < 0 ? std::nullopt : std::optional<qint64>(tiff.U16(at));
    case 9:
        return qint32(tiff.U32(at)) < 0 ? std::nullopt : std::optional<qint64>(tiff.U32(at));
    case 16:
    case 17:
    case 18:
        return tiff.U64(at) > quint64(std::numeric_limits<qint64>::max()) ? std::nullopt
                                                                          : std::optional<qint64>(tiff.U64(at));
    default:
        return std::nullopt;
    }
}

qint64 CeilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

// A sequential JPEG (baseline or extended, Huffman-coded) whose scans cover
// each component once, as a JPEG strip or tile is; false for progressive,
// arithmetic, lossless or hierarchical coding, and for more scans. Only the
// markers are read: the coded data between them is passed over.
bool SequentialJpeg(const QByteArray& file, qint64 at, qint64 length)
{
    const auto* p = reinterpret_cast<const uchar*>(file.constData()) + at;
    if (length < 2 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    int components = -1, scanned = 0;
    for (qint64 i = 2; i < length;) {
        if (p[i] != 0xFF) {
            // Coded data of the last scan, or bytes the decoder skips.
            const void* mark = std::memchr(p + i, 0xFF, size_t(length - i));
            i = mark ? static_cast<const uchar*>(mark) - p : length;
            continue;
        }
        while (i < length && p[i] == 0xFF)
            ++i;
        if (i >= length)
            break;
        const uchar marker = p[i++];
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01)
            continue;
        if (marker == 0xD9)
            break;
        if (length - i < 2)
            break;
        const qint64 segment = (qint64(p[i]) << 8) | p[i + 1];
        if (segment < 2 || segment > length - i)
            break;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if ((marker != 0xC0 && marker != 0xC1) || components >= 0 || segment < 8)
                return false;
            components = p[i + 7];
        } else if (marker == 0xDA) {
            if (components < 0 || segment < 3)
                return false;
            scanned += p[i + 2];
            if (scanned > components)
                return false;
        }
        i += segment;
    }
    return true;
}

// The picture Qt's reader makes of a TIFF: its bits a pixel, and, for the
// kinds it reads by taking the samples straight into that picture rather
// than through the library's conversion to 8-bit RGBA, the samples a pixel
// of the file must have to land where it takes them (0: converted).
struct QtTiffImage {
    qint64 depth = 32;
    qint64 straightSamples = 0;

    qint64 Bytes(qint64 width, qint64 height) const { return (width * depth + 31) / 32 * 4 * height; }
};

QtTiffImage QtTiffImageOf(qint64 photometric, qint64 bits, qint64 samples, bool floatingPoint)
{
    const bool grey = photometric == kMinIsBlack || photometric == kMinIsWhite;
    const bool rgb = photometric == kRgb;
    if (samples == 1 && ((grey && bits == 1) || ((grey || photometric == kPalette) && bits == 8)))
        return { bits, 1 };
    if (samples == 1 && photometric == kMinIsBlack && bits == 16 && !floatingPoint)
        return { 16, 1 };
    if (samples < 4 && samples != 2 && (rgb || photometric == kMinIsBlack)) {
        if (bits == 16)
            return { 64, rgb ? 3 : 1 };
        if (bits == 32 && floatingPoint)
            return { 128, rgb ? 3 : 1 };
    }
    if (samples >= 4 && rgb && (bits == 16 || (bits == 32 && floatingPoint)))
        return { bits * 4, 4 };
    return {};
}
} // namespace

PictureHeader CheckTiffHeader(const QByteArray& file, QString* notRead)
{
    const CTiffBytes tiff(file);
    const bool classic = file.startsWith(QByteArray("II*\0", 4)) || file.startsWith(QByteArray("MM\0*", 4));
    // A BigTIFF says that its offsets take eight bytes, and no more.
    const bool big = tiff.Holds(0, 16)
        && (file.startsWith(QByteArray("II+\0", 4)) || file.startsWith(QByteArray("MM\0+", 4))) && tiff.U16(4) == 8
        && tiff.U16(6) == 0;
    if (!tiff.Holds(0, 8) || !(classic || big))
        return PictureHeader::kNotRead;
    const qint64 directory = tiff.Offset(tiff.OffsetSize());
    const qint64 countSize = big ? 8 : 2, entrySize = big ? 20 : 12;
    if (!tiff.Holds(directory, countSize))
        return PictureHeader::kNotRead;
    const qint64 entryCount = big ? tiff.Offset(directory) : tiff.U16(directory);
    // The library reads the entries that are there of a directory cut short.
    const qint64 entriesRead
        = entryCount < 0 ? 0 : std::min(entryCount, (tiff.Size() - directory - countSize) / entrySize);
    std::vector<std::pair<quint16, TiffEntry>> entries;
    for (qint64 i = 0; i < entriesRead; ++i) {
        const qint64 at = directory + countSize + entrySize * i;
        TiffEntry entry;
        entry.type = tiff.U16(at + 2);
        entry.count = tiff.Offset(at + 4);
        // Values that fit in the entry's own field are held there.
        const qint64 size = TypeSize(entry.type);
        const qint64 field = at + 4 + tiff.OffsetSize();
        const bool inEntry = size > 0 && entry.count >= 0 && entry.count <= tiff.OffsetSize() / size;
        entry.valuesAt = inEntry ? field : tiff.Offset(field);
        entries.emplace_back(tiff.U16(at), entry);
    }
    // A tag that counts for the bounds is taken once: a second one that the
    // library may read in its place could say otherwise.
    const auto find = [&entries](quint16 tag, bool& twice) -> const TiffEntry* {
        const TiffEntry* found = nullptr;
        for (const auto& [t, entry] : entries)
            if (t == tag) {
                twice = twice || found;
                found = &entry;
            }
        return found;
    };
    bool twice = false;
    const TiffEntry* widthEntry = find(kImageWidth, twice);
    const TiffEntry* lengthEntry = find(kImageLength, twice);
    const TiffEntry* bitsEntry = find(kBitsPerSample, twice);
    const TiffEntry* compressionEntry = find(kCompression, twice);
    const TiffEntry* samplesEntry = find(kSamplesPerPixel, twice);
    const TiffEntry* rowsEntry = find(kRowsPerStrip, twice);
    const TiffEntry* planarEntry = find(kPlanarConfiguration, twice);
    const TiffEntry* tileWidthEntry = find(kTileWidth, twice);
    const TiffEntry* tileLengthEntry = find(kTileLength, twice);
    const TiffEntry* stripOffsets = find(kStripOffsets, twice);
    const TiffEntry* stripCounts = find(kStripByteCounts, twice);
    const TiffEntry* tileOffsets = find(kTileOffsets, twice);
    const TiffEntry* tileCounts = find(kTileByteCounts, twice);
    const TiffEntry* photometricEntry = find(kPhotometric, twice);
    const TiffEntry* sampleFormatEntry = find(kSampleFormat, twice);
    const TiffEntry* inkSetEntry = find(kInkSet, twice);
    if (twice || !widthEntry || !lengthEntry)
        return PictureHeader::kNotRead;

    const auto value = [&tiff](const TiffEntry* entry, qint64 absent) -> std::optional<qint64> {
        return entry ? Number(tiff, *entry, 0) : std::optional<qint64>(absent);
    };
    const std::optional<qint64> width = value(widthEntry, 0), length = value(lengthEntry, 0);
    const std::optional<qint64> samples = value(samplesEntry, 1), compression = value(compressionEntry, kNone);
    const std::optional<qint64> rows = value(rowsEntry, 0xFFFFFFFF), planar = value(planarEntry, 1);
    // A picture without its kind of colour the library may take for one of
    // several: unknown (-1) here.
    const std::optional<qint64> photometric = value(photometricEntry, -1), sampleFormat = value(sampleFormatEntry, 1);
    const std::optional<qint64> inkSet = value(inkSetEntry, kInkSetCmyk);
    if (!width || !length || !samples || !compression || !rows || !planar || !photometric || !sampleFormat || !inkSet)
        return PictureHeader::kNotRead;
    if (!PictureWithinBound(*width, *length))
        return PictureHeader::kBeyondBounds;
    if (*samples < 1 || *samples > kMaxSamplesPerPixel || *rows < 1 || (*planar != 1 && *planar != 2))
        return PictureHeader::kNotRead;
    if (!CompressionRead(quint32(*compression)))
        return PictureHeader::kNotRead;
    // The samples may have bits of their own each: the widest counts.
    qint64 bits = 1;
    if (bitsEntry) {
        if (bitsEntry->count < 1)
            return PictureHeader::kNotRead;
        bits = 0;
        for (qint64 i = 0; i < std::min<qint64>(bitsEntry->count, *samples); ++i) {
            const std::optional<qint64> b = Number(tiff, *bitsEntry, i);
            if (!b)
                return PictureHeader::kNotRead;
            bits = std::max(bits, *b);
        }
    }
    if (bits < 1 || bits > kMaxBitsPerSample)
        return PictureHeader::kNotRead;
    const QtTiffImage image = QtTiffImageOf(*photometric, bits, *samples, *sampleFormat == kIeeeFloat);
    if (image.Bytes(*width, *length) > kMaxDecodedPictureBytes)
        return PictureHeader::kBeyondBounds;

    // The pieces the picture is stored in, and the samples they unpack to.
    const bool separate = *planar == 2;
    const qint64 samplesInPiece = separate ? 1 : *samples;
    const qint64 planes = separate ? *samples : 1;
    const bool tiled = tileWidthEntry || tileLengthEntry || tileOffsets;
    qint64 pieces = 0, pieceBytes = 0;
    const TiffEntry* offsets = stripOffsets;
    const TiffEntry* counts = stripCounts;
    if (tiled) {
        const std::optional<qint64> tileWidth = value(tileWidthEntry, 0), tileLength = value(tileLengthEntry, 0);
        if (!tileWidth || !tileLength || *tileWidth < 1 || *tileLength < 1)
            return PictureHeader::kNotRead;
        if (*tileWidth > kMaxTileSide || *tileLength > kMaxTileSide)
            return PictureHeader::kBeyondBounds;
        pieces = CeilDiv(*width, *tileWidth) * CeilDiv(*length, *tileLength) * planes;
        pieceBytes = CeilDiv(*tileWidth * samplesInPiece * bits, 8) * *tileLength;
        offsets = tileOffsets;
        counts = tileCounts;
    } else {
        const qint64 rowsInStrip = std::min(*rows, *length);
        pieces = CeilDiv(*length, rowsInStrip) * planes;
        pieceBytes = CeilDiv(*width * samplesInPiece * bits, 8) * rowsInStrip;
    }
    const bool jpeg = *compression == kJpeg || *compression == kOldJpeg;
    if (pieces > (jpeg ? kMaxTiffJpegPieces : kMaxTiffPieces) || pieceBytes > kMaxTiffSampleBytes
        || pieces * pieceBytes > kMaxTiffSampleBytes)
        return PictureHeader::kBeyondBounds;

    // What Qt's reader would read wrong, or refuses only after it has made
    // the picture, is refused here with its reason. Samples it takes straight
    // into its picture must lie there as its picture holds them: side by
    // side, as many as its kind of picture has; it would read only the first
    // of separate planes, and leave the rest of its picture as the memory
    // held it.
    const auto refuse = [notRead](const char* reason) {
        if (notRead)
            *notRead = QString::fromLatin1(reason);
        return PictureHeader::kNotRead;
    };
    if (separate && *samples > 1 && bits > 8)
        return refuse("its samples of more than 8 bits lie in separate planes");
    if (image.straightSamples > 0 && *samples != image.straightSamples)
        return refuse("its pixels have more or fewer samples than its kind of colour");
    // The library's conversion takes CMYK in 8 bits a sample alone.
    if (*photometric == kSeparated && (bits != 8 || *inkSet != kInkSetCmyk))
        return refuse("its inks are other than CMYK of 8 bits a sample");
    // A tile larger than the whole picture Qt takes for a damaged file.
    // (Sub-sampled YCbCr tiles are smaller than their samples say.)
    if (tiled && *photometric >= 0 && *photometric != kYCbCr && pieceBytes > image.Bytes(*width, *length))
        return refuse("one of its tiles holds more than the whole picture");

    // The compressed bytes read for the pieces, each cut at the file's end:
    // no more than the largest file holds, however the pieces share them. A
    // compressed picture without its counts would have each piece read to
    // the file's end.
    if (!offsets || (!counts && *compression != kNone))
        return PictureHeader::kNotRead;
    qint64 read = 0;
    for (qint64 i = 0; i < pieces && counts; ++i) {
        const std::optional<qint64> at = Number(tiff, *offsets, i), count = Number(tiff, *counts, i);
        if (!at || !count || *at >= tiff.Size())
            continue;
        const qint64 bytes = std::min(*count, tiff.Size() - *at);
        read += bytes;
        if (read > kMaxPictureFileBytes)
            return PictureHeader::kBeyondBounds;
        if (*compression == kJpeg && !SequentialJpeg(file, *at, bytes))
            return PictureHeader::kNotRead;
    }
    return PictureHeader::kReadable;
}

namespace
{
quint32 Le24(const uchar* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16;
}

// The size a picture chunk's bitstream declares (lossy or lossless).
std::optional<std::pair<qint64, qint64>> BitstreamSize(const QByteArray& fourcc, const uchar* p, qint64 size)
{
    if (fourcc == "VP8 ") {
        // A key frame: its tag, the start code, then the sides in 14 bits.
        if (size < 10 || (p[0] & 1) != 0 || p[3] != 0x9D || p[4] != 0x01 || p[5] != 0x2A)
            return std::nullopt;
        return std::make_pair(
            qint64(qFromLittleEndian<quint16>(p + 6) & 0x3FFF), qint64(qFromLittleEndian<quint16>(p + 8) & 0x3FFF));
    }
    if (fourcc == "VP8L") {
        if (size < 5 || p[0] != 0x2F)
            return std::nullopt;
        const quint32 bits = qFromLittleEndian<quint32>(p + 1);
        if ((bits >> 29) != 0)
            return std::nullopt; // a version that is not read
        return std::make_pair(qint64(bits & 0x3FFF) + 1, qint64((bits >> 14) & 0x3FFF) + 1);
    }
    return std::nullopt;
}
} // namespace

PictureHeader CheckWebpHeader(const QByteArray& file)
{
    if (file.size() < 20 || !file.startsWith("RIFF") || file.mid(8, 4) != "WEBP")
        return PictureHeader::kNotRead;
    const auto* p = reinterpret_cast<const uchar*>(file.constData());
    const qint64 end = std::min<qint64>(file.size(), 8 + qint64(qFromLittleEndian<quint32>(p + 4)));
    const QByteArray first = file.mid(12, 4);
    const qint64 firstSize = qFromLittleEndian<quint32>(p + 16);
    if (first != "VP8X") {
        const auto size = BitstreamSize(first, p + 20, std::min(firstSize, end - 20));
        if (!size)
            return PictureHeader::kNotRead;
        return PictureWithinBound(size->first, size->second) ? PictureHeader::kReadable : PictureHeader::kBeyondBounds;
    }
    if (firstSize < 10 || end < 30)
        return PictureHeader::kNotRead;
    const qint64 canvasWidth = qint64(Le24(p + 24)) + 1, canvasHeight = qint64(Le24(p + 27)) + 1;
    if (!PictureWithinBound(canvasWidth, canvasHeight))
        return PictureHeader::kBeyondBounds;
    // The frames of an animation, each a chunk of its own.
    qint64 frames = 0;
    for (qint64 at = 20 + firstSize + (firstSize & 1); at + 8 <= end;) {
        const qint64 size = qFromLittleEndian<quint32>(p + at + 4);
        if (std::memcmp(p + at, "ANMF", 4) == 0 && ++frames > kMaxWebpFrames)
            return PictureHeader::kBeyondBounds;
        at += 8 + size + (size & 1);
    }
    return PictureHeader::kReadable;
}
