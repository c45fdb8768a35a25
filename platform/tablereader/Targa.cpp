// Truevision Targa pictures, versions 1 and 2 (whose footer and extension
// area only follow the pixels): grey, colour-mapped and true-colour, raw or
// run-length coded, 8, 15, 16, 24 and 32 bits a pixel, their rows from the
// bottom or the top. A run may go on into the next row, as version 1 allows;
// a grey or true-colour picture may carry a colour map, which it does not use.
#include <QtEndian>

#include <vector>

#include "platform/tablereader/PictureBounds.h"
#include "platform/tablereader/TableReaders.h"

namespace
{
constexpr int kTargaHeaderSize = 18;

enum TargaKind { kColourMapped = 1, kTrueColour = 2, kGrey = 3 };
constexpr int kRunLength = 8;

// The descriptor byte: the number of alpha bits, rows right to left, rows
// from the top, and the interleaving of rows of the earliest files.
constexpr int kAlphaBits = 0x0F;
constexpr int kRightToLeft = 0x10;
constexpr int kTopFirst = 0x20;
constexpr int kInterleaved = 0xC0;

struct Rgba {
    uchar r = 0, g = 0, b = 0, a = 255;
};

quint16 Word(const uchar* at)
{
    return qFromLittleEndian<quint16>(at);
}

// Five bits of a 15- or 16-bit colour to eight.
uchar Five(int bits)
{
    return uchar((bits & 31) * 255 / 31);
}

// A 15- or 16-bit colour: blue in the low bits. Its top bit, where it counts,
// marks a transparent pixel, as the programs that write it use it.
Rgba FromWord(quint16 v, bool topBitIsAlpha)
{
    return { Five(v >> 10), Five(v >> 5), Five(v), uchar(topBitIsAlpha && (v & 0x8000) ? 0 : 255) };
}

// A colour as stored in the map or in a true-colour pixel: blue, green, red,
// and alpha in 32 bits.
Rgba FromStored(const uchar* at, int bytes, bool alpha)
{
    switch (bytes) {
    case 2:
        return FromWord(Word(at), alpha);
    case 3:
        return { at[2], at[1], at[0], 255 };
    default:
        return { at[2], at[1], at[0], alpha ? at[3] : uchar(255) };
    }
}

void LayOnWhite(const Rgba& c, uchar* out)
{
    out[0] = OnWhite(c.r, c.a);
    out[1] = OnWhite(c.g, c.a);
    out[2] = OnWhite(c.b, c.a);
}

class CTargaPixels
{
public:
    CTargaPixels(const uchar* data, qsizetype size, int bytes)
        : m_data(data)
        , m_size(size)
        , m_bytes(bytes)
    {
    }
    // The next stored pixel, raw or from a run; null when the file ends first.
    const uchar* NextRaw()
    {
        if (m_size - m_at < m_bytes)
            return nullptr;
        const uchar* p = m_data + m_at;
        m_at += m_bytes;
        return p;
    }
    const uchar* NextCoded()
    {
        if (m_left == 0) {
            if (m_at >= m_size)
                return nullptr;
            const uchar packet = m_data[m_at++];
            m_left = (packet & 0x7F) + 1;
            m_repeat = (packet & 0x80) != 0;
            if (m_repeat && !(m_run = NextRaw()))
                return nullptr;
        }
        --m_left;
        return m_repeat ? m_run : NextRaw();
    }

private:
    const uchar* m_data;
    qsizetype m_size;
    int m_bytes;
    qsizetype m_at = 0;
    int m_left = 0;
    bool m_repeat = false;
    const uchar* m_run = nullptr;
};
} // namespace

bool WriteTargaPicture(const QString& path, CDbTableStreamWriter& out, QString& error)
{
    error = PictureReadError(path);
    const QByteArray file = ReadPictureFile(path);
    if (file.size() < kTargaHeaderSize)
        return false;
    const auto* head = reinterpret_cast<const uchar*>(file.constData());
    const int idLength = head[0], mapType = head[1], type = head[2];
    const int mapFirst = Word(head + 3), mapLength = Word(head + 5), mapBits = head[7];
    const int width = Word(head + 12), height = Word(head + 14), depth = head[16], descriptor = head[17];
    const int kind = type & ~kRunLength;
    // A colour-mapped picture needs its map. Any other may carry a map it
    // does not use, which is passed over: of type 1, or of a type from 128
    // up, which the format leaves to applications; either lies where the
    // colour map specification says (types 2 to 127 are reserved).
    const bool hasMap = mapType == 1 || mapType >= 128;
    if ((type & ~(kRunLength | 3)) != 0 || kind == 0 || (kind == kColourMapped ? mapType != 1 : !hasMap && mapType != 0)
        || (descriptor & kInterleaved) != 0 || width == 0 || height == 0)
        return false;
    // A 15-bit colour has no bit for transparency, a 24-bit one no byte.
    const bool alpha = (descriptor & kAlphaBits) != 0 && depth != 15;
    const bool fitting = (kind == kColourMapped && (depth == 8 || depth == 16))
        || (kind == kTrueColour && (depth == 15 || depth == 16 || depth == 24 || depth == 32))
        || (kind == kGrey && (depth == 8 || depth == 16));
    if (!fitting)
        return false;
    if (!PictureWithinBound(width, height)) {
        error = PictureTooLargeError();
        return false;
    }

    // The colour map lies after the picture's id, whatever the kind of
    // picture; only a colour-mapped picture uses it. Its entries carry no
    // transparency: the descriptor's alpha bits are those of the pixels.
    const int mapBytes = hasMap ? (mapBits + 7) / 8 : 0;
    if (kind == kColourMapped && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
        return false;
    const qsizetype mapAt = kTargaHeaderSize + idLength;
    const qsizetype pixelsAt = mapAt + qsizetype(mapLength) * mapBytes;
    if (file.size() < pixelsAt)
        return false;
    std::vector<Rgba> map;
    if (kind == kColourMapped) {
        map.reserve(size_t(mapLength));
        for (int i = 0; i < mapLength; ++i)
            map.push_back(FromStored(head + mapAt + qsizetype(i) * mapBytes, mapBytes, mapBits == 32 && alpha));
    }

    const int pixelBytes = (depth + 7) / 8;
    CTargaPixels pixels(head + pixelsAt, file.size() - pixelsAt, pixelBytes);
    const bool coded = (type & kRunLength) != 0;
    std::vector<uchar> rgb(size_t(width) * size_t(height) * 3);
    for (int row = 0; row < height; ++row) {
        const int y = (descriptor & kTopFirst) ? row : height - 1 - row;
        uchar* line = rgb.data() + size_t(y) * size_t(width) * 3;
        for (int column = 0; column < width; ++column) {
            const uchar* p = coded ? pixels.NextCoded() : pixels.NextRaw();
            if (!p)
                return false;
            Rgba c;
            if (kind == kColourMapped) {
                const int index = (pixelBytes == 1 ? p[0] : Word(p)) - mapFirst;
                if (index < 0 || index >= mapLength)
                    return false;
                c = map[size_t(index)];
            } else if (kind == kGrey) {
                c = { p[0], p[0], p[0], pixelBytes == 2 && alpha ? p[1] : uchar(255) };
            } else {
                c = FromStored(p, pixelBytes, alpha);
            }
            const int x = (descriptor & kRightToLeft) ? width - 1 - column : column;
            LayOnWhite(c, line + size_t(x) * 3);
        }
    }
    out.Picture(width, height, rgb.data());
    return out.IsGood();
}
