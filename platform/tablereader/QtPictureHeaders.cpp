#include "platform/tablereader/QtPictureHeaders.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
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
    kPlanarConfiguration = 284,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
};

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

// A classic TIFF's bytes in its own byte order.
class CTiffBytes
{
public:
    explicit CTiffBytes(const QByteArray& file)
        : m_file(file)
        , m_little(file.startsWith("II"))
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
    uchar Byte(qint64 at) const { return uchar(m_file[at]); }

private:
    const QByteArray& m_file;
    bool m_little;
};

// One entry of a directory: where its values lie (in the entry itself when
// they fit in four bytes).
struct TiffEntry {
    quint16 type = 0;
    quint32 count = 0;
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
} // namespace

PictureHeader CheckTiffHeader(const QByteArray& file)
{
    const CTiffBytes tiff(file);
    if (!tiff.Holds(0, 8) || !(file.startsWith(QByteArray("II*\0", 4)) || file.startsWith(QByteArray("MM\0*", 4))))
        return PictureHeader::kNotRead;
    const qint64 directory = tiff.U32(4);
    if (!tiff.Holds(directory, 2))
        return PictureHeader::kNotRead;
    const qint64 entryCount = tiff.U16(directory);
    // The library reads the entries that are there of a directory cut short.
    const qint64 entriesRead = std::min(entryCount, (tiff.Size() - directory - 2) / 12);
    std::vector<std::pair<quint16, TiffEntry>> entries;
    for (qint64 i = 0; i < entriesRead; ++i) {
        const qint64 at = directory + 2 + 12 * i;
        TiffEntry entry;
        entry.type = tiff.U16(at + 2);
        entry.count = tiff.U32(at + 4);
        const qint64 bytes = qint64(entry.count) * TypeSize(entry.type);
        entry.valuesAt = bytes <= 4 ? at + 8 : qint64(tiff.U32(at + 8));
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
    if (twice || !widthEntry || !lengthEntry)
        return PictureHeader::kNotRead;

    const auto value = [&tiff](const TiffEntry* entry, qint64 absent) -> std::optional<qint64> {
        return entry ? Number(tiff, *entry, 0) : std::optional<qint64>(absent);
    };
    const std::optional<qint64> width = value(widthEntry, 0), length = value(lengthEntry, 0);
    const std::optional<qint64> samples = value(samplesEntry, 1), compression = value(compressionEntry, kNone);
    const std::optional<qint64> rows = value(rowsEntry, 0xFFFFFFFF), planar = value(planarEntry, 1);
    if (!width || !length || !samples || !compression || !rows || !planar)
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
