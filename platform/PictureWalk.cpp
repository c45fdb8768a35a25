#include "platform/PictureWalk.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "platform/PngRowsStream.h"

#include <zlib.h>

namespace
{
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

quint16 Le16(const uchar* at)
{
    return qFromLittleEndian<quint16>(at);
}

quint32 Le32(const uchar* at)
{
    return qFromLittleEndian<quint32>(at);
}

quint16 Be16(const uchar* at)
{
    return qFromBigEndian<quint16>(at);
}

quint32 Be32(const uchar* at)
{
    return qFromBigEndian<quint32>(at);
}

qint64 AllowedBytes(QSize size)
{
    // A declared size can reach 2^62 pixels (an icon's entry); no picture of
    // more than 2^40 is read, so the bytes it allows need go no higher.
    const qint64 pixels = size.isValid() ? std::min(qint64(size.width()) * size.height(), qint64(1) << 40) : 0;
    return kPictureSlackBytes + kPictureFileBytesPerPixel * pixels;
}

// The file as the walk reads it: a window of it at a time, read where the
// walk asks for bytes outside the window, never past the limit the walk sets
// (what the declared size allows), with the read's bounds looked at first.
class CSource
{
public:
    CSource(QIODevice& file, const std::function<bool()>& stopped)
        : m_file(file)
        , m_stopped(stopped)
        , m_size(file.size())
    {
    }
    qint64 Size() const { return m_size; }
    bool Stopped() const { return m_stop; }
    bool Beyond() const { return m_beyond; }
    // Bytes past the limit are not read, and the walk is beyond its bounds
    // when it asks for them.
    void SetLimit(qint64 limit) { m_limit = limit; }
    // count bytes from at (at most kWindow), or null where the file ends
    // before them or they cannot be read.
    const uchar* Need(qint64 at, qint64 count)
    {
        qint64 got = 0;
        const uchar* bytes = At(at, count, got);
        return bytes && got >= count ? bytes : nullptr;
    }
    // The bytes from at to the window's end (got of them, at least count
    // unless the file ends first), or null where none can be read.
    const uchar* At(qint64 at, qint64 count, qint64& got)
    {
        got = 0;
        if (at < 0 || at >= m_size || m_stop || m_failed)
            return nullptr;
        count = std::min(count, m_size - at);
        if (at + count > m_limit) {
            m_beyond = true;
            return nullptr;
        }
        if (at < m_windowAt || at + count > m_windowAt + m_window.size()) {
            if (m_stopped && m_stopped()) {
                m_stop = true;
                return nullptr;
            }
            const qint64 length = std::min({ std::max(count, kWindow), m_size - at, m_limit - at });
            m_window.resize(length);
            const qint64 read = m_file.seek(at) ? m_file.read(m_window.data(), length) : -1;
            if (read < count) {
                m_failed = true;
                m_window.clear();
                return nullptr;
            }
            m_window.resize(read);
            m_windowAt = at;
        }
        got = m_windowAt + m_window.size() - at;
        return reinterpret_cast<const uchar*>(m_window.constData()) + (at - m_windowAt);
    }
    // The next byte at or after at that is value, or the file's end.
    qint64 Find(qint64 at, uchar value)
    {
        while (at < m_size) {
            qint64 got = 0;
            const uchar* bytes = At(at, 1, got);
            if (!bytes)
                return m_size;
            if (const void* found = std::memchr(bytes, value, size_t(got)))
                return at + (static_cast<const uchar*>(found) - bytes);
            at += got;
        }
        return m_size;
    }

    static constexpr qint64 kWindow = 64 * 1024;

private:
    QIODevice& m_file;
    const std::function<bool()>& m_stopped;
    const qint64 m_size;
    qint64 m_limit = LLONG_MAX;
    QByteArray m_window;
    qint64 m_windowAt = 0;
    bool m_stop = false;
    bool m_failed = false;
    bool m_beyond = false;
};

// The parts handed to the decoder, a stretch of the file that follows the
// last one joined to it unless it must be a read of its own.
class CParts
{
public:
    explicit CParts(PictureLayout& layout)
        : m_parts(layout.parts)
    {
    }
    void AddFile(qint64 offset, qint64 length, bool ownRead = false)
    {
        if (length <= 0)
            return;
        if (!ownRead && !m_lastOwnRead && !m_parts.empty() && m_parts.back().kind == PicturePart::Kind::kFile
            && m_parts.back().offset + m_parts.back().length == offset)
            m_parts.back().length += length;
        else
            m_parts.push_back({ PicturePart::Kind::kFile, offset, length, {}, 0 });
        m_lastOwnRead = ownRead;
    }
    void AddOwn(const QByteArray& bytes)
    {
        if (!bytes.isEmpty())
            m_parts.push_back({ PicturePart::Kind::kOwn, 0, 0, bytes, 0 });
    }
    void AddPngRows(qint64 offset, qint64 length, qint64 rows)
    {
        m_parts.push_back({ PicturePart::Kind::kPngRows, offset, length, {}, rows });
    }

private:
    std::vector<PicturePart>& m_parts;
    bool m_lastOwnRead = false;
};

// The bytes libpng inflates for the rows of a picture: a filter byte and the
// packed samples of every row, of each of the seven passes of an interlaced
// one (a pass without columns or rows has none). Kept below any sum that
// could overflow: a picture that large is beyond the pixel bound anyway.
qint64 PngRowsBytes(qint64 width, qint64 height, int pixelBits, bool interlaced)
{
    constexpr qint64 kMost = 1LL << 50;
    const auto pass = [pixelBits](qint64 columns, qint64 rows) {
        if (columns <= 0 || rows <= 0)
            return qint64(0);
        const qint64 row = 1 + (columns * pixelBits + 7) / 8;
        return rows > kMost / row ? kMost : rows * row;
    };
    if (!interlaced)
        return pass(width, height);
    static constexpr std::array<int, 7> kX { 0, 4, 0, 2, 0, 1, 0 }, kDx { 8, 8, 4, 4, 2, 2, 1 },
        kY { 0, 0, 4, 0, 2, 0, 1 }, kDy { 8, 8, 8, 4, 4, 2, 2 };
    qint64 total = 0;
    for (size_t p = 0; p < kX.size(); ++p)
        total = std::min(
            kMost, total + pass((width - kX[p] + kDx[p] - 1) / kDx[p], (height - kY[p] + kDy[p] - 1) / kDy[p]));
    return total;
}

// The bits of a pixel of a colour type at a depth, 0 where libpng takes no
// such picture.
int PngPixelBits(int colourType, int depth)
{
    const auto depthIn = [depth](std::initializer_list<int> depths) {
        return std::find(depths.begin(), depths.end(), depth) != depths.end();
    };
    switch (colourType) {
    case 0:
        return depthIn({ 1, 2, 4, 8, 16 }) ? depth : 0;
    case 2:
        return depthIn({ 8, 16 }) ? 3 * depth : 0;
    case 3:
        return depthIn({ 1, 2, 4, 8 }) ? depth : 0;
    case 4:
        return depthIn({ 8, 16 }) ? 2 * depth : 0;
    case 6:
        return depthIn({ 8, 16 }) ? 4 * depth : 0;
    default:
        return 0;
    }
}

// The PNG picture between start and end. libpng stores every text chunk
// inflated, however many there are, and Qt's reader reads all of them before
// it tells the size: only the chunks that make the pixels go on, and the
// others are passed over by their length. A critical chunk it does not know
// is passed on too, and refused there. The first run of image data chunks
// goes on as the rows alone (PngRowsStream.h): libpng inflates the stream to
// its end after the last row, however much it holds past the rows. Image
// data after that run is never read.
PictureWalk WalkPng(CSource& source, qint64 start, qint64 end, PictureLayout& layout)
{
    const uchar* signature = end - start >= 8 ? source.Need(start, 8) : nullptr;
    if (!signature || std::memcmp(signature, kPngSignature, 8) != 0)
        return PictureWalk::kDamaged;
    CParts parts(layout);
    parts.AddFile(start, 8);
    qint64 at = start + 8;
    qint64 rows = 0;
    qint64 runStart = -1;
    bool runDone = false;
    bool rgb16 = false;
    while (end - at >= 8) {
        const uchar* head = source.Need(at, 8);
        if (!head)
            break;
        const quint32 length = Be32(head);
        char type[4];
        std::memcpy(type, head + 4, 4);
        if (length > 0x7FFFFFFFu)
            return PictureWalk::kDamaged;
        if (!layout.size.isValid()) {
            const uchar* header = std::memcmp(type, "IHDR", 4) == 0 && length == 13 && end - at >= 21
                ? source.Need(at + 8, 13)
                : nullptr;
            if (!header)
                return PictureWalk::kDamaged;
            const quint32 width = Be32(header), height = Be32(header + 4);
            const int pixelBits = PngPixelBits(header[9], header[8]);
            if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || pixelBits == 0
                || header[10] != 0 || header[11] != 0 || header[12] > 1)
                return PictureWalk::kDamaged;
            layout.size = QSize(int(width), int(height));
            source.SetLimit(AllowedBytes(layout.size));
            rows = PngRowsBytes(width, height, pixelBits, header[12] == 1);
            rgb16 = header[9] == 2 && header[8] == 16;
        }
        const qint64 chunk = 12 + qint64(length);
        const bool data = std::memcmp(type, "IDAT", 4) == 0;
        const bool transparency = std::memcmp(type, "tRNS", 4) == 0;
        const bool kept = !data && ((type[0] >= 'A' && type[0] <= 'Z') || transparency);
        if (data && runStart < 0 && !runDone)
            runStart = at;
        if (kept && runStart >= 0) {
            parts.AddPngRows(runStart, at - runStart, rows);
            runStart = -1;
            runDone = true;
        }
        // The transparent colour of 16-bit RGB never goes to the decoder
        // (PictureLayout::transparentRgb16); the layout takes the one libpng
        // would take: the first whole chunk of six bytes with a right check
        // sum before the image data. libpng passes over any other.
        const bool handedOn = kept && !(rgb16 && transparency);
        if (rgb16 && transparency && end - at >= chunk && length == 6 && !runDone && !layout.transparentRgb16) {
            const uchar* colour = source.Need(at + 4, 14);
            if (!colour)
                return PictureWalk::kDamaged;
            if (crc32(0, colour, 10) == Be32(colour + 10))
                layout.transparentRgb16
                    = std::array<quint16, 3> { Be16(colour + 4), Be16(colour + 6), Be16(colour + 8) };
        }
        if (end - at < chunk) {
            // Cut short: the decoder sees as much as there is.
            if (handedOn)
                parts.AddFile(at, end - at);
            at = end;
            break;
        }
        if (handedOn)
            parts.AddFile(at, chunk);
        at += chunk;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
    }
    if (runStart >= 0)
        parts.AddPngRows(runStart, at - runStart, rows);
    return layout.size.isValid() ? PictureWalk::kReadable : PictureWalk::kDamaged;
}

bool IsFrameMarker(uchar marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A JPEG picture. libjpeg reads a progressive picture's every scan into its
// coefficients before the first row comes out, each scan a pass over the
// blocks of the components it names, however few bytes it holds: the scans
// and the blocks they pass over are counted here, from the frame's sampling.
// Each scan goes to the decoder as a read of its own. Nothing after the end
// of the picture is read.
PictureWalk WalkJpeg(CSource& source, PictureLayout& layout)
{
    const qint64 end = source.Size();
    const uchar* start = source.Need(0, 2);
    if (!start || start[0] != 0xFF || start[1] != 0xD8)
        return PictureWalk::kDamaged;
    struct Component {
        int id, h, v;
    };
    std::vector<Component> components;
    int width = 0, height = 0, hMax = 1, vMax = 1;
    int scans = 0;
    qint64 blocks = 0;
    CParts parts(layout);
    qint64 partStart = 0;
    qint64 at = 2;
    const auto byteAt = [&source](qint64 offset) {
        const uchar* byte = source.Need(offset, 1);
        return byte ? int(*byte) : -1;
    };
    while (at < end) {
        // The next marker: libjpeg passes over anything before it, and over
        // any number of fill bytes.
        at = source.Find(at, 0xFF);
        while (at < end && byteAt(at) == 0xFF)
            ++at;
        if (at >= end)
            break;
        const int marker = byteAt(at++);
        if (marker < 0)
            break;
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (marker == 0xD9)
            break;
        if (marker == 0xD8)
            return PictureWalk::kDamaged;
        const uchar* lengthBytes = source.Need(at, 2);
        if (!lengthBytes)
            break;
        const int length = Be16(lengthBytes);
        if (length < 2)
            return PictureWalk::kDamaged;
        const uchar* segment = source.Need(at, length);
        if (!segment) {
            at = end;
            break;
        }
        at += length;
        if (IsFrameMarker(uchar(marker))) {
            // Frames 9 to 15 are arithmetic-coded.
            if (!components.empty() || length < 8 || marker >= 0xC9)
                return PictureWalk::kDamaged;
            height = Be16(segment + 3);
            width = Be16(segment + 5);
            const int count = segment[7];
            // A height of 0 leaves it to a later marker, which libjpeg does not read.
            if (width == 0 || height == 0 || count == 0 || length < 8 + 3 * count)
                return PictureWalk::kDamaged;
            for (int i = 0; i < count; ++i) {
                const uchar* c = segment + 8 + 3 * i;
                const Component component { c[0], c[1] >> 4, c[1] & 15 };
                if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4)
                    return PictureWalk::kDamaged;
                hMax = std::max(hMax, component.h);
                vMax = std::max(vMax, component.v);
                components.push_back(component);
            }
            layout.size = QSize(width, height);
            source.SetLimit(AllowedBytes(layout.size));
        } else if (marker == 0xDA) {
            if (components.empty() || length < 3)
                return PictureWalk::kDamaged;
            const int count = segment[2];
            if (count < 1 || count > 4 || length < 6 + 2 * count)
                return PictureWalk::kDamaged;
            int samplesPerMcu = 0;
            for (int i = 0; i < count; ++i) {
                const int id = segment[3 + 2 * i];
                const auto found = std::find_if(
                    components.begin(), components.end(), [id](const Component& c) { return c.id == id; });
                if (found == components.end())
                    return PictureWalk::kDamaged;
                samplesPerMcu += found->h * found->v;
            }
            // The blocks of a scan of one component are at most those of its
            // place in every unit of the frame.
            const qint64 units = qint64((width + 8 * hMax - 1) / (8 * hMax)) * ((height + 8 * vMax - 1) / (8 * vMax));
            blocks += units * samplesPerMcu;
            if (++scans > kMaxJpegScans || blocks > kMaxJpegScanBlocks)
                return PictureWalk::kBeyondBounds;
            // The scan's data runs to the first marker that is neither a
            // restart nor a stuffed byte.
            while (at < end) {
                at = source.Find(at, 0xFF);
                const int after = at + 1 < end ? byteAt(at + 1) : -1;
                if (after < 0) {
                    at = end;
                    break;
                }
                if (after == 0xFF)
                    ++at;
                else if (after == 0x00 || (after >= 0xD0 && after <= 0xD7))
                    at += 2;
                else
                    break;
            }
            parts.AddFile(partStart, at - partStart, true);
            partStart = at;
        }
    }
    parts.AddFile(partStart, std::min(at, end) - partStart, true);
    return components.empty() ? PictureWalk::kDamaged : PictureWalk::kReadable;
}

// Counts the pixels a GIF image's codes make, as an LZW decoder makes them,
// without making them: each code of the table stands for the length of its
// string.
class CGifCodes
{
public:
    enum class Taken { kMore, kFilled, kEnded };

    // A code size that is not counted (Counts) makes a counter that is never
    // used, of the smallest size, so that no shift goes past an int.
    CGifCodes(int codeSize, qint64 pixels)
        : m_rootBits(Counts(codeSize) ? codeSize : 1)
        , m_pixels(pixels)
    {
        // A clear code starts the table again without these: the codes past
        // the roots are each written before they are read.
        m_lengths.fill(1);
        Clear();
    }
    // Whether codes of that size are what a decoder reads.
    static bool Counts(int codeSize) { return codeSize >= 1 && codeSize <= 11; }
    // Takes one byte of the codes: kFilled once they made the frame's pixels,
    // kEnded at the end code or a code no table holds.
    Taken Take(uchar byte)
    {
        m_bits |= quint32(byte) << m_held;
        m_held += 8;
        while (m_held >= m_codeBits) {
            const int code = int(m_bits & ((1u << m_codeBits) - 1));
            m_bits >>= m_codeBits;
            m_held -= m_codeBits;
            const int clear = 1 << m_rootBits;
            if (code == clear) {
                Clear();
                continue;
            }
            if (code == clear + 1 || code > m_next || (m_previous < 0 && code > clear))
                return Taken::kEnded;
            qint64 length = 0;
            if (m_previous < 0) {
                length = 1;
            } else {
                length = code < m_next ? m_lengths[size_t(code)] : m_lengths[size_t(m_previous)] + 1;
                if (m_next < kTable)
                    m_lengths[size_t(m_next++)] = m_lengths[size_t(m_previous)] + 1;
                if (m_next == (1 << m_codeBits) && m_codeBits < 12)
                    ++m_codeBits;
            }
            m_previous = code;
            m_made += length;
            if (m_made >= m_pixels)
                return Taken::kFilled;
        }
        return Taken::kMore;
    }

private:
    static constexpr int kTable = 4096;
    void Clear()
    {
        m_codeBits = m_rootBits + 1;
        m_next = (1 << m_rootBits) + 2;
        m_previous = -1;
    }

    const int m_rootBits;
    const qint64 m_pixels;
    std::array<qint32, kTable> m_lengths {};
    int m_codeBits = 0;
    int m_next = 0;
    int m_previous = -1;
    quint32 m_bits = 0;
    int m_held = 0;
    qint64 m_made = 0;
};

// The data sub-blocks of a GIF image from at: what goes on is the codes up
// to the one that fills the frame (or the end code), and at most the bytes
// the frame's pixels allow; they end in a terminator of the program's own.
// Data that runs past the end of the file ends there, as the file does.
void AddGifImageData(CSource& source, qint64 at, int codeSize, qint64 pixels, CParts& parts)
{
    const qint64 end = source.Size();
    qint64 budget = pixels * 3 / 2 + kGifSlackBytes;
    CGifCodes codes(codeSize, pixels);
    const bool counted = CGifCodes::Counts(codeSize);
    while (at < end) {
        const uchar* lengthByte = source.Need(at, 1);
        if (!lengthByte)
            return;
        const int length = *lengthByte;
        if (length == 0)
            break;
        const uchar* data = source.Need(at + 1, length);
        if (!data) {
            parts.AddFile(at, end - at);
            return;
        }
        int taken = int(std::min<qint64>(length, budget));
        bool last = taken < length;
        for (int i = 0; counted && i < taken; ++i)
            if (codes.Take(data[i]) != CGifCodes::Taken::kMore) {
                taken = i + 1;
                last = true;
                break;
            }
        if (taken == length) {
            parts.AddFile(at, 1 + length);
        } else {
            parts.AddOwn(QByteArray(1, char(taken)));
            parts.AddFile(at + 1, taken);
        }
        budget -= taken;
        at += 1 + length;
        if (last || budget == 0)
            break;
    }
    parts.AddOwn(QByteArrayLiteral("\0\x3B"));
}

// Past a run of sub-blocks and the empty one that ends it; false when the
// bytes end first.
bool SkipSubBlocks(CSource& source, qint64& at)
{
    while (const uchar* length = source.Need(at, 1)) {
        at += 1 + *length;
        if (*length == 0)
            return true;
    }
    at = source.Size();
    return false;
}

// A GIF picture: its first image, with the graphic control that tells its
// transparent colour. Qt takes the size of the logical screen, or of the
// image where the screen has none; the larger of the two is bounded.
PictureWalk WalkGif(CSource& source, PictureLayout& layout)
{
    const uchar* header = source.Need(0, 13);
    if (!header || (std::memcmp(header, "GIF87a", 6) != 0 && std::memcmp(header, "GIF89a", 6) != 0))
        return PictureWalk::kDamaged;
    const int screenWidth = Le16(header + 6), screenHeight = Le16(header + 8);
    qint64 at = 13;
    if (header[10] & 0x80)
        at += 3 << ((header[10] & 7) + 1);
    if (at > source.Size())
        return PictureWalk::kDamaged;
    CParts parts(layout);
    parts.AddFile(0, at);
    while (const uchar* introducer = source.Need(at, 1)) {
        const qint64 start = at;
        if (*introducer == 0x21) {
            const uchar* label = source.Need(at + 1, 1);
            if (!label)
                break;
            const bool control = *label == 0xF9;
            at += 2;
            const bool complete = SkipSubBlocks(source, at);
            if (control)
                parts.AddFile(start, at - start);
            if (!complete)
                break;
        } else if (*introducer == 0x2C) {
            const uchar* image = source.Need(at, 11);
            if (!image)
                break;
            const int frameWidth = Le16(image + 5), frameHeight = Le16(image + 7);
            const int right = Le16(image + 1) + frameWidth, bottom = Le16(image + 3) + frameHeight;
            layout.size = QSize(std::max(screenWidth, right), std::max(screenHeight, bottom));
            source.SetLimit(AllowedBytes(layout.size));
            const uchar flags = image[9];
            at += 10;
            if (flags & 0x80)
                at += 3 << ((flags & 7) + 1);
            const uchar* codeSize = source.Need(at, 1);
            if (!codeSize) {
                parts.AddFile(start, source.Size() - start);
                return PictureWalk::kReadable;
            }
            parts.AddFile(start, ++at - start);
            AddGifImageData(source, at, *codeSize, qint64(frameWidth) * frameHeight, parts);
            return PictureWalk::kReadable;
        } else if (*introducer == 0x3B) {
            break;
        } else {
            return PictureWalk::kDamaged;
        }
    }
    return PictureWalk::kDamaged;
}

// A bitmap: its size from its header, the old one of 16-bit sides or a later
// one of 32-bit sides (the height negative for rows from the top).
PictureWalk WalkBmp(CSource& source, PictureLayout& layout)
{
    const uchar* b = source.Need(0, 18);
    if (!b || b[0] != 'B' || b[1] != 'M')
        return PictureWalk::kDamaged;
    const quint32 header = Le32(b + 14);
    if (header == 12) {
        b = source.Need(0, 22);
        if (!b)
            return PictureWalk::kDamaged;
        layout.size = QSize(Le16(b + 18), Le16(b + 20));
    } else if (header >= 16) {
        b = source.Need(0, 26);
        if (!b)
            return PictureWalk::kDamaged;
        const qint32 width = qint32(Le32(b + 18)), height = qint32(Le32(b + 22));
        if (width <= 0 || height == 0 || height == INT_MIN)
            return PictureWalk::kDamaged;
        layout.size = QSize(width, height < 0 ? -height : height);
    } else {
        return PictureWalk::kDamaged;
    }
    CParts(layout).AddFile(0, source.Size());
    return PictureWalk::kReadable;
}

// An icon or a cursor: Qt reads its first entry alone, a PNG picture (read
// here as one) or a bitmap with its mask. The bitmap's size is the entry's,
// or where that says 256 its header's; Qt makes the picture of that size
// before it reads a row, so the rows must be in the file. Qt reads a 24- or
// 32-bit entry without its mask, and the mask of a smaller one.
PictureWalk WalkIcon(const QByteArray& format, CSource& source, PictureLayout& layout)
{
    const qint64 end = source.Size();
    const uchar* directory = source.Need(0, 22);
    if (!directory)
        return PictureWalk::kDamaged;
    if (Le16(directory) != 0 || (Le16(directory + 2) != 1 && Le16(directory + 2) != 2) || Le16(directory + 4) == 0)
        return PictureWalk::kDamaged;
    uchar entry[16];
    std::memcpy(entry, directory + 6, sizeof entry);
    const quint32 resourceBytes = Le32(entry + 8);
    const qint64 offset = Le32(entry + 12);
    const uchar* info = source.Need(offset, 40);
    if (!info)
        return PictureWalk::kDamaged;
    if (std::memcmp(info, kPngSignature, 8) == 0) {
        layout.decoder = QByteArrayLiteral("png");
        return WalkPng(source, offset, offset + std::min<qint64>(resourceBytes, end - offset), layout);
    }
    const int bits = Le16(info + 14) ? Le16(info + 14) : Le16(entry + 6);
    const qint64 headerWidth = Le32(info + 4), headerHeight = Le32(info + 8) / 2;
    const qint64 width = entry[0] ? entry[0] : headerWidth;
    const qint64 height = entry[1] ? entry[1] : headerHeight;
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return PictureWalk::kDamaged;
    qint64 colours = 0;
    if (bits <= 8)
        colours = Le32(info + 32) ? Le32(info + 32) : qint64(1) << bits;
    qint64 rowBytes = 0;
    switch (bits) {
    case 1:
        rowBytes = (width + 31) / 32 * 4;
        break;
    case 4:
        rowBytes = (width + 7) / 8 * 4;
        break;
    case 8:
        rowBytes = (width + 3) / 4 * 4;
        break;
    case 16:
    case 24:
    case 32:
        rowBytes = (width * bits + 31) / 32 * 4;
        break;
    default:
        break;
    }
    const qint64 maskBytes = bits >= 24 ? 0 : (width + 31) / 32 * 4;
    layout.decoder = format;
    layout.size = QSize(int(width), int(height));
    // Each row's bytes are at most a few times 2^31, the rows as many: their
    // product is not formed, only the rows that the file could hold.
    const qint64 room = end - offset - 40 - colours * 4;
    if (colours > 256 || room < 0 || (rowBytes + maskBytes > 0 && height > room / (rowBytes + maskBytes)))
        return PictureWalk::kDamaged;
    CParts(layout).AddFile(0, end);
    return PictureWalk::kReadable;
}

qint64 FileBytes(const PictureLayout& layout)
{
    qint64 bytes = 0;
    for (const PicturePart& part : layout.parts)
        bytes += part.length;
    return bytes;
}
} // namespace

qint64 PicturePartSize(const PicturePart& part)
{
    switch (part.kind) {
    case PicturePart::Kind::kFile:
        return part.length;
    case PicturePart::Kind::kOwn:
        return part.own.size();
    case PicturePart::Kind::kPngRows:
        return CPngRowsStream::Size(part.rows);
    }
    return 0;
}

PictureWalk WalkPicture(
    const QByteArray& format, QIODevice& file, const std::function<bool()>& stopped, PictureLayout& layout)
{
    layout = PictureLayout();
    layout.decoder = format;
    CSource source(file, stopped);
    source.SetLimit(kPictureSlackBytes);
    PictureWalk walked = PictureWalk::kDamaged;
    if (format == "png")
        walked = WalkPng(source, 0, source.Size(), layout);
    else if (format == "jpeg")
        walked = WalkJpeg(source, layout);
    else if (format == "gif")
        walked = WalkGif(source, layout);
    else if (format == "bmp")
        walked = WalkBmp(source, layout);
    else if (format == "ico" || format == "cur")
        walked = WalkIcon(format, source, layout);
    if (source.Stopped())
        return PictureWalk::kStopped;
    if (source.Beyond())
        return PictureWalk::kBeyondBounds;
    if (walked != PictureWalk::kReadable)
        return walked;
    if (!layout.size.isValid())
        return PictureWalk::kDamaged;
    return FileBytes(layout) > AllowedBytes(layout.size) ? PictureWalk::kBeyondBounds : PictureWalk::kReadable;
}

QImage WithTransparentRgb16(QImage opaque, const std::array<quint16, 3>& colour)
{
    if (opaque.format() != QImage::Format_RGBX64 && opaque.format() != QImage::Format_RGBA64)
        return QImage();
    // The same pixels, with an alpha that is opaque throughout.
    opaque.reinterpretAsFormat(QImage::Format_RGBA64);
    const int width = opaque.width();
    for (int y = 0; y < opaque.height(); ++y) {
        auto* line = reinterpret_cast<QRgba64*>(opaque.scanLine(y));
        if (!line)
            return QImage();
        for (int x = 0; x < width; ++x) {
            const QRgba64 c = line[x];
            if (c.red() == colour[0] && c.green() == colour[1] && c.blue() == colour[2])
                line[x].setAlpha(0);
        }
    }
    return opaque;
}
