// The look at a file's first bytes that tells which coder of the reader
// program reads it, and whether a file of root's alone is a picture of that
// coder by more than its name (the first byte of the input names the file:
// .tga, .pct, .pcd or .bin; the rest are its first bytes): the look stays
// within the bytes, a picture of a coder is that coder's, and no text (no
// control character but white space and escape) of an 8-bit code, UTF-16 or
// UTF-32, in either byte order, passes as a Targa or PICT picture, the
// formats told by their name and a header of control bytes.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <algorithm>

#include "fuzz/FuzzSupport.h"
#include "platform/PictureCoder.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeProgram(argc, argv);
    return 0;
}

namespace
{
bool EightBitText(const QByteArray& bytes)
{
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if (u < 0x20 && !(u >= 0x09 && u <= 0x0D) && u != 0x1B)
            return false;
    }
    return true;
}

// Whether the bytes decode whole, as Qt's decoder of that encoding reads
// them, to characters of a text: none a control character but white space
// and escape, and none of the two that are no character.
bool DecodesAsText(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decode(encoding, QStringConverter::Flag::Stateless);
    const QString text = decode(bytes);
    if (decode.hasError())
        return false;
    for (const char32_t c : text.toUcs4())
        if ((c < 0x20 && !(c >= 0x09 && c <= 0x0D) && c != 0x1B) || c == 0xFFFE || c == 0xFFFF)
            return false;
    return true;
}

bool Text(const QByteArray& bytes)
{
    return EightBitText(bytes) || DecodesAsText(bytes, QStringConverter::Utf16LE)
        || DecodesAsText(bytes, QStringConverter::Utf16BE) || DecodesAsText(bytes, QStringConverter::Utf32LE)
        || DecodesAsText(bytes, QStringConverter::Utf32BE);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const QString suffixes[] = { QStringLiteral("tga"), QStringLiteral("pct"), QStringLiteral("pcd"),
        QStringLiteral("bin") };
    const QString suffix = suffixes[data[0] % 4];
    // A copy of its own size, so that a read past it is seen.
    const QByteArray head(reinterpret_cast<const char*>(data + 1), qsizetype(std::min<size_t>(size - 1, kPictureHeadSize)));
    const QString coder = ReaderPictureCoder(head, suffix);
    for (const QString& asked : { coder, QStringLiteral("TGA"), QStringLiteral("PICT"), QStringLiteral("PCD") }) {
        const bool picture = IsPictureOfCoder(head, suffix, asked);
        Require(!picture || asked == coder, "a picture of a coder is the coder's to read");
        const bool toldByHeader = asked == QLatin1String("TGA") || asked == QLatin1String("PICT");
        Require(!picture || !toldByHeader || !Text(head), "no text passes as a Targa or PICT picture");
    }
    return 0;
}
