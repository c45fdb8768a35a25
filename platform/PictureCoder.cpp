#include "platform/PictureCoder.h"

namespace
{
using PictureHead::Little16;
using PictureHead::Little32;
using PictureHead::MarkAt;

// Whether the bytes, read as UTF-16 in either order, are characters of a
// text: none of them a control character but the white space of a text
// (tab, line feed, vertical tab, form feed, carriage return) or an escape,
// and none U+FFFE or U+FFFF.
bool ReadsAsUtf16Text(const QByteArray& bytes)
{
    const auto text = [&bytes](bool bigEndian) {
        for (qsizetype at = 0; at + 1 < bytes.size(); at += 2) {
            const uint first = uchar(bytes[at]), second = uchar(bytes[at + 1]);
            const uint unit = bigEndian ? first << 8 | second : second << 8 | first;
            if ((unit < 0x20 && !(unit >= 0x09 && unit <= 0x0D) && unit != 0x1B) || unit >= 0xFFFE)
                return false;
        }
        return true;
    };
    return text(false) || text(true);
}

// Whether the bytes, read as UTF-32 in either order, are characters of a
// text: each a character of Unicode (no surrogate, nothing past U+10FFFF),
// none of them a control character but the white space of a text or an
// escape, and none U+FFFE or U+FFFF.
bool ReadsAsUtf32Text(const QByteArray& bytes)
{
    const auto text = [&bytes](bool bigEndian) {
        for (qsizetype at = 0; at + 3 < bytes.size(); at += 4) {
            const auto p = reinterpret_cast<const uchar*>(bytes.constData() + at);
            const quint32 unit = bigEndian ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                                           : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
            if ((unit < 0x20 && !(unit >= 0x09 && unit <= 0x0D) && unit != 0x1B) || (unit >= 0xD800 && unit <= 0xDFFF)
                || unit == 0xFFFE || unit == 0xFFFF || unit > 0x10FFFF)
                return false;
        }
        return true;
    };
    return text(false) || text(true);
}

// A Targa header as the reader program's own reader takes it, in the forms
// the format gives it: a kind of picture (colour-mapped, true-colour or grey,
// raw or run-length), the format's own colour map (type 1) or none (type 0,
// its specification then all zero; an application's own map, of a type from
// 128 up, is refused, though the reader passes over one), a depth of that
// kind, rows that are not interleaved, and a size. No text is such a header:
// in an 8-bit code (ASCII, UTF-8, the ISO and Windows code pages) its second
// byte, the map's type, would be 0 or 1, which no text holds; in UTF-32 a map
// of none has a character U+0000 where its specification lies, and one of
// type 1 an entry size of 0; and a header that reads as UTF-16 text is
// refused as such.
bool IsTargaHeader(const QByteArray& head)
{
    if (head.size() < 18)
        return false;
    const auto byte = [&head](int at) { return int(uchar(head[at])); };
    const int mapType = byte(1), type = byte(2), depth = byte(16), descriptor = byte(17);
    const int kind = type & ~8;
    const bool hasMap = mapType == 1;
    const bool noMapSpecified = byte(3) == 0 && byte(4) == 0 && byte(5) == 0 && byte(6) == 0 && byte(7) == 0;
    const int mapBits = byte(7);
    if ((type & ~(8 | 3)) != 0 || kind == 0 || (kind == 1 && !hasMap) || mapType > 1
        || (hasMap ? mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32 : !noMapSpecified)
        || (descriptor & 0xC0) != 0 || Little16(head, 12) == 0 || Little16(head, 14) == 0
        || ReadsAsUtf16Text(head.left(18)))
        return false;
    if (kind == 1)
        return (depth == 8 || depth == 16) && (byte(7) == 15 || byte(7) == 16 || byte(7) == 24 || byte(7) == 32);
    if (kind == 2)
        return depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return depth == 8 || depth == 16;
}

// A PICT file's header, past the 512 bytes that its writers keep for
// themselves: the picture's size, a frame whose sides do not cross, and the
// version opcode of version 1 or 2 after any padding. Its opcode's byte 0x11
// is in no text of an 8-bit code (nor UTF-8), and a header that reads as
// UTF-16 or UTF-32 text, up to the characters that hold the version, is
// refused as such.
bool IsPictHeader(const QByteArray& head)
{
    constexpr int kFrame = 512 + 2;
    if (head.size() < kFrame + 8 + 2)
        return false;
    const auto word = [&head](int at) { return qint16(qFromBigEndian<quint16>(head.constData() + at)); };
    if (word(kFrame + 4) < word(kFrame) || word(kFrame + 6) < word(kFrame + 2))
        return false;
    int at = kFrame + 8;
    while (at < head.size() && head[at] == 0)
        ++at;
    if (at + 1 >= head.size() || head[at] != 0x11)
        return false;
    const bool version = head[at + 1] == 1 || (head[at + 1] == 2 && at + 2 < head.size() && uchar(head[at + 2]) == 0xFF);
    const qsizetype header = at + 2 - 512;
    return version && !ReadsAsUtf16Text(head.mid(512, (header + 1) & ~1))
        && !ReadsAsUtf32Text(head.mid(512, (header + 3) & ~3));
}

// Photo CD's mark where its reader looks for it, whole: its image pack's at
// the second sector, or an overview pack's at the start. A text passes only
// where it holds that mark in that place.
bool IsPhotoCdHeader(const QByteArray& head)
{
    return MarkAt(head, "PCD_IPI", 7, 2048) || MarkAt(head, "PCD_OPA", 7);
}
} // namespace

QString ReaderPictureCoder(const QByteArray& head, const QString& suffix)
{
    if (MarkAt(head, "8BPS", 4))
        return QStringLiteral("PSD");
    if (MarkAt(head, "%!PS", 4))
        return QStringLiteral("EPS");
    if (MarkAt(head, "\xC5\xD0\xD3\xC6", 4))
        return QStringLiteral("EPT");
    if (MarkAt(head, "PCD_IPI", 7, 2048))
        return QStringLiteral("PCD");
    if (MarkAt(head, "\x59\xA6\x6A\x95", 4))
        return QStringLiteral("SUN");
    if (MarkAt(head, "\xB1\x68\xDE\x3A", 4))
        return QStringLiteral("DCX");
    if (MarkAt(head,
            "\xFF"
            "WPC",
            4))
        return QStringLiteral("WPG");
    if (MarkAt(head, "\xD7\xCD\xC6\x9A", 4))
        return QStringLiteral("WMF");
    // An enhanced metafile's first record is its header (type 1), which holds
    // the format's signature.
    if (head.size() >= 88 && Little32(head, 0) == 1 && MarkAt(head, " EMF", 4, 40))
        return QStringLiteral("EMF");
    if (MarkAt(head, "RIFF", 4) && MarkAt(head, "AVI ", 4, 8))
        return QStringLiteral("AVI");
    // Qt's readers of TIFF and WebP, whose codecs and containers no walk of
    // ours bounds in advance, read here too.
    if (MarkAt(head, "II*\0", 4) || MarkAt(head, "MM\0*", 4) || MarkAt(head, "II+\0", 4) || MarkAt(head, "MM\0+", 4))
        return QStringLiteral("TIFF");
    if (MarkAt(head, "RIFF", 4) && MarkAt(head, "WEBP", 4, 8))
        return QStringLiteral("WEBP");
    if (MarkAt(head, "DanM", 4) || MarkAt(head, "LinS", 4))
        return QStringLiteral("MSP");
    // A compound document is a FlashPix picture only by its name: the same
    // container holds office documents.
    if (MarkAt(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)
        && suffix.compare(QLatin1String("fpx"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("FPX");
    // A metafile without the placeable header: its own, on the disk or in memory.
    if (head.size() >= 18 && (Little16(head, 0) == 1 || Little16(head, 0) == 2) && Little16(head, 2) == 9
        && (Little16(head, 4) == 0x0100 || Little16(head, 4) == 0x0300))
        return QStringLiteral("WMF");
    // ZSoft's mark, a known version, run-length coding or none, and a pixel depth.
    if (head.size() >= 128 && head[0] == 0x0A && QByteArray("\0\2\3\4\5", 5).contains(head[1])
        && (head[2] == 0 || head[2] == 1) && QByteArray("\1\2\4\x8", 4).contains(head[3]))
        return QStringLiteral("PCX");
    const QString s = suffix.toLower();
    if (s == QLatin1String("pct") || s == QLatin1String("pict"))
        return QStringLiteral("PICT");
    if (s == QLatin1String("pcd"))
        return QStringLiteral("PCD");
    if (s == QLatin1String("tga"))
        return QStringLiteral("TGA");
    return QString();
}

bool IsPictureOfCoder(const QByteArray& head, const QString& suffix, const QString& coder)
{
    if (coder.isEmpty() || ReaderPictureCoder(head, suffix) != coder)
        return false;
    if (coder == QLatin1String("TGA"))
        return IsTargaHeader(head);
    if (coder == QLatin1String("PICT"))
        return IsPictHeader(head);
    if (coder == QLatin1String("PCD"))
        return IsPhotoCdHeader(head);
    return true;
}
