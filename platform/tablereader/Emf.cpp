// Enhanced metafiles: libemf2svg turns the records into an SVG document,
// which Qt's SVG renderer draws on white, the part of it within the file's
// frame at the frame's size (in the pixels of the reference device that the
// header names). The header is checked before the converter sees the file,
// and the document before the renderer does: it may take nothing from outside
// itself, and each PNG it carries that Qt's reader gets wrong is read by the
// program's own walk and handed to the renderer again in a form it reads.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include <dlfcn.h>
#include <emf2svg.h>

#include "platform/PicturePartsDevice.h"
#include "platform/PictureWalk.h"
#include "platform/tablereader/PictureBounds.h"
#include "platform/tablereader/TableReaders.h"

namespace
{
constexpr qint64 kHeaderSize = 88;
// The header's size when it names a pixel format.
constexpr qint64 kHeaderWithPixelFormat = 100;

qint32 Int(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

quint32 Uint(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Whether what the header points at lies inside it: the converter follows its
// offsets without looking where they lead, and reads the description up to
// the first null character wherever that is. The description is two texts,
// each ended by a null character; the first must end inside it.
bool HeaderPointsInside(const QByteArray& file, qint64 headerSize)
{
    const qint64 offDescription = Uint(file, 64), nDescription = Uint(file, 60);
    if (offDescription != 0) {
        if (nDescription == 0 || offDescription < kHeaderSize || offDescription % 2 != 0
            || offDescription + 2 * nDescription > headerSize)
            return false;
        bool ended = false;
        for (qint64 at = offDescription; at < offDescription + 2 * nDescription && !ended; at += 2)
            ended = qFromLittleEndian<quint16>(file.constData() + at) == 0;
        if (!ended)
            return false;
    }
    if (headerSize >= kHeaderWithPixelFormat) {
        const qint64 cbPixelFormat = Uint(file, 88), offPixelFormat = Uint(file, 92);
        if ((cbPixelFormat != 0 || offPixelFormat != 0)
            && (offPixelFormat < kHeaderSize || offPixelFormat + cbPixelFormat > headerSize))
            return false;
    }
    return true;
}

// The frame (hundredths of a millimetre) in the pixels of the reference
// device the header names; false when the header is not one of a metafile, or
// points outside itself.
bool DeviceFrame(const QByteArray& file, QRectF& frame)
{
    if (file.size() < kHeaderSize || Int(file, 0) != 1 || Int(file, 4) < kHeaderSize || Int(file, 4) > file.size()
        || file.mid(40, 4) != " EMF" || quint32(Int(file, 48)) > quint32(file.size())
        || !HeaderPointsInside(file, Int(file, 4)))
        return false;
    const double devicePixelsX = Int(file, 72), devicePixelsY = Int(file, 76);
    const double deviceMmX = Int(file, 80), deviceMmY = Int(file, 84);
    if (devicePixelsX <= 0 || devicePixelsY <= 0 || deviceMmX <= 0 || deviceMmY <= 0)
        return false;
    const double pixelX = devicePixelsX / (deviceMmX * 100), pixelY = devicePixelsY / (deviceMmY * 100);
    frame = QRectF(QPointF(Int(file, 24) * pixelX, Int(file, 28) * pixelY),
        QPointF(Int(file, 32) * pixelX, Int(file, 36) * pixelY));
    return frame.width() > 0 && frame.height() > 0;
}

constexpr QByteArrayView kPngMark("\x89PNG\r\n\x1A\n");

// The bytes of a picture's reference as the renderer takes them: those after
// the last "base64,", decoded leniently.
QByteArray InlineBytes(const QString& value)
{
    return QByteArray::fromBase64(value.mid(value.lastIndexOf(QLatin1String("base64,")) + 7).toLatin1());
}

// Whether an attribute of that name references something: href, in any
// namespace.
bool IsReference(QStringView name)
{
    return name == QLatin1String("href") || name.endsWith(QLatin1String(":href"));
}

// A picture inside the document that the renderer may draw: a PNG or JPEG
// whose bytes are that format by their mark and by what the image library
// takes them for. The renderer hands such bytes to the image library to find
// their format itself, which would draw an SVG document (with references of
// its own) just as well.
bool IsInlineRaster(const QString& value)
{
    static const QRegularExpression uri(QStringLiteral(R"(^data:image/(png|jpe?g);base64,[A-Za-z0-9+/=\s]*$)"));
    const QRegularExpressionMatch match = uri.match(value);
    if (!match.hasMatch())
        return false;
    const bool png = match.captured(1) == QLatin1String("png");
    const QByteArray bytes = InlineBytes(value);
    if (!bytes.startsWith(png ? kPngMark : QByteArrayView("\xFF\xD8\xFF")))
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).format() == (png ? "png" : "jpeg");
}

// Whether the converter's document takes nothing from outside itself: every
// reference (an attribute named href, in any namespace) is to an element of
// the document or, on a picture, an inline raster picture, and every url() of
// a property or style sheet names an element. It holds no processing
// instruction (the XML declaration is none): the renderer opens and reads the
// file that a style sheet's instruction names, wherever it stands. Text of
// the metafile that closes the converter's character data becomes markup of
// the document, so nothing in it is trusted. The document is read as the
// renderer reads it, without namespaces, so that both see the same attributes.
bool TakesNothingFromOutside(const QByteArray& svg)
{
    static const QRegularExpression outsideUrl(
        QStringLiteral(R"(url\s*\(\s*(?!['"]?#))"), QRegularExpression::CaseInsensitiveOption);
    QXmlStreamReader xml(svg);
    xml.setNamespaceProcessing(false);
    bool inStyle = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::ProcessingInstruction:
            return false;
        case QXmlStreamReader::StartElement: {
            const bool picture = xml.name() == QLatin1String("image");
            inStyle = xml.name() == QLatin1String("style");
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                const QStringView name = attribute.qualifiedName();
                const QString value = attribute.value().toString();
                if (IsReference(name)) {
                    if (picture ? !IsInlineRaster(value) : !value.startsWith(QLatin1Char('#')))
                        return false;
                } else if (value.contains(outsideUrl)) {
                    return false;
                }
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            inStyle = false;
            break;
        case QXmlStreamReader::Characters:
            if (inStyle
                && (xml.text().toString().contains(outsideUrl) || xml.text().contains(QLatin1String("@import"))))
                return false;
            break;
        default:
            break;
        }
    }
    return !xml.hasError();
}

// Whether the PNG's header declares 16-bit RGB samples. Qt's reader makes
// such a picture with a transparent colour of 16-bit samples with alpha but
// has libpng write its rows without the alpha: the pixels shift, and the
// last quarter of each row is whatever the heap held.
bool IsPngOf16BitRgb(const QByteArray& png)
{
    return png.startsWith(kPngMark) && png.size() >= 33 && png.mid(12, 4) == "IHDR" && uchar(png[24]) == 16
        && uchar(png[25]) == 2;
}

// Such a PNG read as the program reads it (PictureWalk.h: the decoder never
// gets the transparent colour, whose pixels are made transparent after) and
// written again with an alpha of its own, opaque or not, as 16-bit samples:
// a PNG of 16-bit RGB samples with alpha, which Qt's reader reads right.
// Nothing where the walk or the decoder refuses it.
QByteArray PngReadAsWritten(const QByteArray& png)
{
    QBuffer file;
    file.setData(png);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The reader program's own limits bound the read.
    const auto never = [] { return false; };
    PictureLayout layout;
    if (WalkPicture("png", file, never, layout) != PictureWalk::kReadable || layout.decoder != "png"
        || !PictureWithinBound(layout.size.width(), layout.size.height()))
        return {};
    CPicturePartsDevice parts(file, layout, never);
    QImageReader reader(&parts, "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.size() != layout.size)
        return {};
    image = layout.transparentRgb16 ? WithTransparentRgb16(std::move(image), *layout.transparentRgb16)
                                    : image.convertToFormat(QImage::Format_RGBA64);
    if (image.format() != QImage::Format_RGBA64)
        return {};
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    return writer.write(image) ? out.data() : QByteArray();
}

// The inline PNGs of 16-bit RGB samples that pictures of the document draw,
// each reference once.
std::vector<QString> PngsOf16BitRgb(const QByteArray& svg, bool& readable)
{
    std::vector<QString> found;
    QXmlStreamReader xml(svg);
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("image"))
            continue;
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            const QString value = attribute.value().toString();
            if (IsReference(attribute.qualifiedName()) && IsPngOf16BitRgb(InlineBytes(value))
                && std::find(found.begin(), found.end(), value) == found.end())
                found.push_back(value);
        }
    }
    readable = !xml.hasError();
    return found;
}

// The document with every inline PNG of 16-bit RGB samples read as written
// (PngReadAsWritten), so that the renderer decodes none: each reference
// gives way to the new one wherever it stands in the text, as the converter
// writes it. False where a reference does not stand so (only markup of the
// metafile's text writes one otherwise), or its PNG is refused.
bool WithPngsReadAsWritten(QByteArray& svg)
{
    bool readable = false;
    std::map<QByteArray, QByteArray> replaced;
    for (const QString& value : PngsOf16BitRgb(svg, readable)) {
        const QByteArray again = PngReadAsWritten(InlineBytes(value));
        if (again.isEmpty() || !svg.contains(value.toUtf8()))
            return false;
        replaced[value.toUtf8()] = "data:image/png;base64," + again.toBase64();
    }
    if (!readable)
        return false;
    for (const auto& [from, to] : replaced)
        svg.replace(from, to);
    // Where one reference stood inside another, giving way changed the
    // other too: whatever the text made of it, none of the kind is left.
    return replaced.empty() || (PngsOf16BitRgb(svg, readable).empty() && readable);
}
} // namespace

bool WriteEmfPicture(const QString& path, CDbTableStreamWriter& out, QString& error)
{
    error = PictureReadError(path);
    QByteArray file = ReadPictureFile(path);
    QRectF frame;
    if (!DeviceFrame(file, frame))
        return false;
    // Kept within what a 64-bit count holds; the bound check follows.
    const qint64 width = qint64(std::min(std::max(std::round(frame.width()), 1.0), 1e9));
    const qint64 height = qint64(std::min(std::max(std::round(frame.height()), 1.0), 1e9));
    if (!PictureWithinBound(width, height)) {
        error = PictureTooLargeError();
        return false;
    }

    // The document without a namespace prefix; its frame is drawn.
    generatorOptions options {};
    options.emfplus = true;
    options.svgDelimiter = true;
    // The converter's metafile library exports names that the image library's
    // metafile reader has too; loaded into a process of its own it would take
    // that reader's calls. So it is opened here, for this file only, with its
    // names kept to itself.
    void* library = dlopen(EMF2SVG_LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    const auto convert = library ? reinterpret_cast<decltype(&emf2svg)>(dlsym(library, "emf2svg")) : nullptr;
    if (!convert)
        return false;
    char* svgText = nullptr;
    size_t svgLength = 0;
    const int converted = convert(file.data(), size_t(file.size()), &svgText, &svgLength, &options);
    QByteArray svg = svgText ? QByteArray(svgText, qsizetype(svgLength)) : QByteArray();
    std::free(svgText);
    if (!converted || svg.isEmpty() || !TakesNothingFromOutside(svg) || !WithPngsReadAsWritten(svg)
        || !TakesNothingFromOutside(svg))
        return false;

    // Text needs Qt's font database, which needs an application of the
    // graphical kind; no window is ever shown.
    static int argc = 3;
    static char name[] = "quorvane-tables", platformOption[] = "-platform", platform[] = "offscreen";
    static char* argv[] = { name, platformOption, platform, nullptr };
    QGuiApplication application(argc, argv);

    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return false;
    QImage image(int(width), int(height), QImage::Format_RGB888);
    if (image.isNull())
        return false;
    image.fill(Qt::white);
    // The converter's document spans the picture's bounds (in device pixels)
    // at a scale of its own; the frame is the part of it the picture shows,
    // which may be less or more. Bounds of nothing leave the picture blank.
    const double boundsLeft = Int(file, 8), boundsTop = Int(file, 12);
    const double boundsWidth = Int(file, 16) - boundsLeft, boundsHeight = Int(file, 20) - boundsTop;
    if (boundsWidth > 0 && boundsHeight > 0) {
        const QRectF document = renderer.viewBoxF();
        const double scaleX = document.width() / boundsWidth, scaleY = document.height() / boundsHeight;
        renderer.setViewBox(QRectF((frame.left() - boundsLeft) * scaleX, (frame.top() - boundsTop) * scaleY,
            frame.width() * scaleX, frame.height() * scaleY));
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, double(width), double(height)));
    }
    std::vector<uchar> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < image.height(); ++y)
        std::copy(image.constScanLine(y), image.constScanLine(y) + width * 3, rgb.begin() + y * width * 3);
    out.Picture(int(width), int(height), rgb.data());
    return out.IsGood();
}
