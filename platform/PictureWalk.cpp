#include "platform/PictureWalk.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>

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

// The parts handed to the decoder, a stretch that follows the last one
// joined to it unless it must be a read of its own.
class CParts
{
public:
    explicit CParts(PictureLayout& layout)
        : m_parts(layout.parts)
    {
    }
    void Add(qsizetype offset, qsizetype length, bool ownRead = false)
    {
        if (length <= 0)
            return;
        if (!ownRead && !m_parts.empty() && !m_lastOwnRead && m_parts.back().offset + m_parts.back().length == offset)
            m_parts.back().length += length;
        else
            m_parts.push_back({ offset, length });
        m_lastOwnRead = ownRead;
    }

private:
    std::vector<PicturePart>& m_parts;
    bool m_lastOwnRead = false;
};

// A file cut short within its header: damaged when it is the whole file, and
// no verdict yet when more may follow.
PictureWalk EndedEarly(bool whole)
{
    return whole ? PictureWalk::kDamaged : PictureWalk::kReadable;
}

// The PNG picture between start and end. libpng stores every text chunk
// inflated, however many there are, and Qt's reader reads all of them before
// it tells the size: only the chunks that make the pixels go on. A critical
// chunk it does not know is passed on too, and refused there.
PictureWalk WalkPng(const QByteArray& bytes, qsizetype start, qsizetype end, bool whole, PictureLayout& layout)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    if (end - start < 8)
        return EndedEarly(whole);
    if (std::memcmp(b + start, kPngSignature, 8) != 0)
        return PictureWalk::kDamaged;
    CParts parts(layout);
    parts.Add(start, 8);
    qsizetype at = start + 8;
    bool first = true;
    while (end - at >= 8) {
        const quint32 length = Be32(b + at);
        const uchar* type = b + at + 4;
        if (length > 0x7FFFFFFFu)
            return PictureWalk::kDamaged;
        if (first) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13)
                return PictureWalk::kDamaged;
            if (end - at < 16)
                break;
            const quint32 width = Be32(b + at + 8), height = Be32(b + at + 12);
            if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
                return PictureWalk::kDamaged;
            layout.size = QSize(int(width), int(height));
            first = false;
        }
        const qsizetype chunk = 12 + qsizetype(length);
        const bool kept = (type[0] >= 'A' && type[0] <= 'Z') || std::memcmp(type, "tRNS", 4) == 0;
        if (end - at < chunk) {
            // Cut short: the decoder sees as much as there is.
            if (kept)
                parts.Add(at, end - at);
            break;
        }
        if (kept)
            parts.Add(at, chunk);
        at += chunk;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
    }
    if (first && whole)
        return PictureWalk::kDamaged;
    return PictureWalk::kReadable;
}

bool IsFrameMarker(uchar marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A JPEG picture. libjpeg reads a progressive picture's every scan into its
// coefficients before the first row comes out, each scan a pass over the
// blocks of the components it names, however few bytes it holds: the scans
// and the blocks they pass over are counted here, from the frame's sampling.
// Each scan goes to the decoder as a read of its own.
PictureWalk WalkJpeg(const QByteArray& bytes, bool whole, PictureLayout& layout)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype end = bytes.size();
    if (end < 2)
        return EndedEarly(whole);
    if (b[0] != 0xFF || b[1] != 0xD8)
        return PictureWalk::kDamaged;
    struct Component {
        int id, h, v;
    };
    std::vector<Component> components;
    int width = 0, height = 0, hMax = 1, vMax = 1;
    int scans = 0;
    qint64 blocks = 0;
    CParts parts(layout);
    qsizetype partStart = 0;
    qsizetype at = 2;
    while (at < end) {
        // The next marker: libjpeg passes over anything before it, and over
        // any number of fill bytes.
        const void* mark = std::memchr(b + at, 0xFF, size_t(end - at));
        if (!mark) {
            at = end;
            break;
        }
        at = static_cast<const uchar*>(mark) - b;
        while (at < end && b[at] == 0xFF)
            ++at;
        if (at >= end)
            break;
        const uchar marker = b[at++];
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (marker == 0xD9)
            break;
        if (marker == 0xD8)
            return PictureWalk::kDamaged;
        if (end - at < 2)
            break;
        const int length = Be16(b + at);
        if (length < 2)
            return PictureWalk::kDamaged;
        if (end - at < length) {
            at = end;
            break;
        }
        const uchar* segment = b + at;
        at += length;
        if (IsFrameMarker(marker)) {
            if (!components.empty() || length < 8)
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
                const void* next = std::memchr(b + at, 0xFF, size_t(end - at));
                if (!next || static_cast<const uchar*>(next) - b + 1 >= end) {
                    at = end;
                    break;
                }
                at = static_cast<const uchar*>(next) - b;
                const uchar after = b[at + 1];
                if (after == 0xFF)
                    ++at;
                else if (after == 0x00 || (after >= 0xD0 && after <= 0xD7))
                    at += 2;
                else
                    break;
            }
            parts.Add(partStart, at - partStart, true);
            partStart = at;
        }
    }
    parts.Add(partStart, at - partStart, true);
    if (components.empty() && whole)
        return PictureWalk::kDamaged;
    return PictureWalk::kReadable;
}

// Past a run of sub-blocks and the empty one that ends it; false when the
// bytes end first.
bool SkipSubBlocks(const uchar* b, qsizetype end, qsizetype& at)
{
    while (at < end) {
        const int length = b[at];
        at += 1 + length;
        if (length == 0)
            return true;
    }
    at = end;
    return false;
}

// A GIF picture: its first image, with the graphic control that tells its
// transparent colour. Qt takes the size of the logical screen, or of the
// image where the screen has none; the larger of the two is bounded.
PictureWalk WalkGif(const QByteArray& bytes, bool whole, PictureLayout& layout)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype end = bytes.size();
    if (end < 13)
        return EndedEarly(whole);
    if (std::memcmp(b, "GIF87a", 6) != 0 && std::memcmp(b, "GIF89a", 6) != 0)
        return PictureWalk::kDamaged;
    const int screenWidth = Le16(b + 6), screenHeight = Le16(b + 8);
    qsizetype at = 13;
    if (b[10] & 0x80)
        at += 3 << ((b[10] & 7) + 1);
    if (at > end)
        return EndedEarly(whole);
    CParts parts(layout);
    parts.Add(0, at);
    bool image = false;
    while (at < end && !image) {
        const qsizetype start = at;
        if (b[at] == 0x21) {
            if (end - at < 2)
                break;
            const bool control = b[at + 1] == 0xF9;
            at += 2;
            const bool complete = SkipSubBlocks(b, end, at);
            if (control)
                parts.Add(start, at - start);
            if (!complete)
                break;
        } else if (b[at] == 0x2C) {
            if (end - at < 11)
                break;
            const int right = Le16(b + at + 1) + Le16(b + at + 5), bottom = Le16(b + at + 3) + Le16(b + at + 7);
            layout.size = QSize(std::max(screenWidth, right), std::max(screenHeight, bottom));
            const uchar flags = b[at + 9];
            at += 10;
            if (flags & 0x80)
                at += 3 << ((flags & 7) + 1);
            ++at; // the code size
            SkipSubBlocks(b, end, at);
            parts.Add(start, at - start);
            image = true;
        } else if (b[at] == 0x3B) {
            break;
        } else {
            return PictureWalk::kDamaged;
        }
    }
    if (!image) {
        if (whole)
            return PictureWalk::kDamaged;
        // A first part of the file: the screen, until the image is reached.
        layout.size = QSize(screenWidth, screenHeight);
        return PictureWalk::kReadable;
    }
    layout.tail = QByteArrayLiteral("\x3B");
    return PictureWalk::kReadable;
}

// A bitmap: its size from its header, the old one of 16-bit sides or a later
// one of 32-bit sides (the height negative for rows from the top).
PictureWalk WalkBmp(const QByteArray& bytes, bool whole, PictureLayout& layout)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype end = bytes.size();
    if (end < 18)
        return EndedEarly(whole);
    if (b[0] != 'B' || b[1] != 'M')
        return PictureWalk::kDamaged;
    const quint32 header = Le32(b + 14);
    if (header == 12) {
        if (end < 22)
            return EndedEarly(whole);
        layout.size = QSize(Le16(b + 18), Le16(b + 20));
    } else if (header >= 16) {
        if (end < 26)
            return EndedEarly(whole);
        const qint32 width = qint32(Le32(b + 18)), height = qint32(Le32(b + 22));
        if (width <= 0 || height == 0 || height == INT_MIN)
            return PictureWalk::kDamaged;
        layout.size = QSize(width, height < 0 ? -height : height);
    } else {
        return PictureWalk::kDamaged;
    }
    CParts(layout).Add(0, end);
    return PictureWalk::kReadable;
}

// An icon or a cursor: Qt reads its first entry alone, a PNG picture (read
// here as one) or a bitmap with its mask. The bitmap's size is the entry's,
// or where that says 256 its header's; Qt makes the picture of that size
// before it reads a row, so the rows must be in the file.
PictureWalk WalkIcon(const QByteArray& format, const QByteArray& bytes, bool whole, PictureLayout& layout)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype end = bytes.size();
    if (end < 22)
        return EndedEarly(whole);
    if (Le16(b) != 0 || (Le16(b + 2) != 1 && Le16(b + 2) != 2) || Le16(b + 4) == 0)
        return PictureWalk::kDamaged;
    const uchar* entry = b + 6;
    const quint32 resourceBytes = Le32(entry + 8);
    const quint32 offset = Le32(entry + 12);
    if (offset >= quint32(INT_MAX))
        return PictureWalk::kDamaged;
    if (end - qsizetype(offset) < 40)
        return EndedEarly(whole);
    if (std::memcmp(b + offset, kPngSignature, 8) == 0) {
        layout.decoder = QByteArrayLiteral("png");
        return WalkPng(bytes, offset, offset + std::min<qsizetype>(resourceBytes, end - offset), whole, layout);
    }
    const uchar* info = b + offset;
    const int bits = Le16(info + 14) ? Le16(info + 14) : Le16(entry + 6);
    const quint32 headerWidth = Le32(info + 4), headerHeight = Le32(info + 8) / 2;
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
    const qint64 maskBytes = (width + 31) / 32 * 4;
    layout.decoder = format;
    layout.size = QSize(int(width), int(height));
    if (colours > 256 || 40 + colours * 4 + (rowBytes + maskBytes) * height > end - qsizetype(offset))
        return whole ? PictureWalk::kDamaged : PictureWalk::kReadable;
    CParts(layout).Add(0, end);
    return PictureWalk::kReadable;
}
} // namespace

PictureWalk WalkPicture(const QByteArray& format, const QByteArray& bytes, bool whole, PictureLayout& layout)
{
    layout = PictureLayout();
    layout.decoder = format;
    if (format == "png")
        return WalkPng(bytes, 0, bytes.size(), whole, layout);
    if (format == "jpeg")
        return WalkJpeg(bytes, whole, layout);
    if (format == "gif")
        return WalkGif(bytes, whole, layout);
    if (format == "bmp")
        return WalkBmp(bytes, whole, layout);
    if (format == "ico" || format == "cur")
        return WalkIcon(format, bytes, whole, layout);
    return PictureWalk::kDamaged;
}
