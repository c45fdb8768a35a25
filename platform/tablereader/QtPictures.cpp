#include "platform/tablereader/TableReaders.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/tablereader/PictureBounds.h"
#include "platform/tablereader/QtPictureHeaders.h"

namespace
{
// The pixels converted at a time: a band of rows, so that the picture is
// never held twice (one of the largest size takes a quarter of a gigabyte as
// Qt decodes it), and few enough that Qt converts them on this thread alone,
// with no pool of threads to start (each of which the address space limit
// must hold).
constexpr qint64 kBandPixels = 1 << 16;

// A pixel as it shows on white, in red, green and blue.
std::array<uchar, 3> ShownOnWhite(QRgb pixel)
{
    const int alpha = qAlpha(pixel);
    return { OnWhite(qRed(pixel), alpha), OnWhite(qGreen(pixel), alpha), OnWhite(qBlue(pixel), alpha) };
}

// Each value as it shows on white, by its alpha: a look-up for each of the
// pixels of a picture with transparency.
const std::vector<uchar>& OnWhiteTable()
{
    static const std::vector<uchar> table = [] {
        std::vector<uchar> values(256 * 256);
        for (int alpha = 0; alpha < 256; ++alpha)
            for (int value = 0; value < 256; ++value)
                values[size_t(alpha * 256 + value)] = OnWhite(value, alpha);
        return values;
    }();
    return table;
}

// The colours of a picture's indices as Qt takes them (a table it lacks, or
// an index beyond the table, as Qt fills them in), each shown on white.
std::vector<std::array<uchar, 3>> IndexColours(const QImage& image)
{
    const int count = image.depth() == 1 ? 2 : 256;
    QImage indices(count, 1, image.depth() == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
    if (indices.isNull())
        return {};
    indices.setColorTable(image.colorTable());
    // Each index once; through the bits, since Qt sets no index beyond the table.
    uchar* line = indices.scanLine(0);
    if (count == 2)
        line[0] = 0x40;
    else
        for (int i = 0; i < count; ++i)
            line[i] = uchar(i);
    const QImage colours = indices.convertToFormat(QImage::Format_ARGB32);
    if (colours.isNull())
        return {};
    std::vector<std::array<uchar, 3>> shown;
    const auto* shades = reinterpret_cast<const QRgb*>(colours.constScanLine(0));
    for (int i = 0; i < count; ++i)
        shown.push_back(ShownOnWhite(shades[i]));
    return shown;
}

bool IsGrey(const std::array<uchar, 3>& c)
{
    return c[0] == c[1] && c[1] == c[2];
}

// The pixels of a picture of indices (Qt's bits a pixel or bytes a pixel), a
// row at a time, in the least the stream takes: black and white as bits,
// shades of grey as bytes, else colours.
bool WriteIndexedPixels(const QImage& image, CDbTableStreamWriter& out)
{
    const std::vector<std::array<uchar, 3>> colours = IndexColours(image);
    if (colours.empty())
        return false;
    // Only the colours the pixels use count: a writer may fill the rest of
    // a palette with anything.
    std::array<bool, 256> used {};
    if (image.depth() == 1)
        used[0] = used[1] = true;
    else
        for (int y = 0; y < image.height(); ++y)
            for (const uchar* index = image.constScanLine(y); index < image.constScanLine(y) + image.width(); ++index)
                used[*index] = true;
    bool grey = true;
    for (size_t i = 0; i < colours.size(); ++i)
        grey = grey && (!used[i] || IsGrey(colours[i]));
    const bool bits = image.depth() == 1;
    const bool blackWhite
        = bits && grey && (colours[0][0] == 0 || colours[0][0] == 255) && (colours[1][0] == 0 || colours[1][0] == 255);
    const StreamPixels pixels = blackWhite ? StreamPixels::kBlackWhite
        : grey                             ? StreamPixels::kGrey
                                           : StreamPixels::kRgb;
    const int width = image.width(), height = image.height();
    std::vector<uchar> row(size_t(StreamPictureRowBytes(width, pixels)));
    out.BeginPicture(width, height, pixels);
    const bool lowFirst = image.format() == QImage::Format_MonoLSB;
    // Bit 1 is white in the stream: each byte of indices becomes the byte of
    // their shades.
    std::array<uchar, 256> shades {};
    for (int byte = 0; byte < 256 && blackWhite; ++byte)
        for (int bit = 0; bit < 8; ++bit) {
            const int index = lowFirst ? (byte >> bit) & 1 : (byte >> (7 - bit)) & 1;
            shades[size_t(byte)] |= uchar((colours[size_t(index)][0] ? 1 : 0) << (7 - bit));
        }
    for (int y = 0; y < height && out.IsGood(); ++y) {
        const uchar* line = image.constScanLine(y);
        if (blackWhite) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = shades[line[i]];
        } else {
            for (int x = 0; x < width; ++x) {
                const int index = !bits ? line[x]
                    : lowFirst          ? (line[x >> 3] >> (x & 7)) & 1
                                        : (line[x >> 3] >> (7 - (x & 7))) & 1;
                const std::array<uchar, 3>& c = colours[size_t(index)];
                if (grey)
                    row[size_t(x)] = c[0];
                else
                    std::copy(c.begin(), c.end(), row.begin() + qsizetype(x) * 3);
            }
        }
        out.PictureRow(row.data(), qint64(row.size()));
    }
    return out.IsGood();
}

// The pixels of any other picture, a band of rows at a time through Qt's own
// conversions: shades of grey as bytes, colours as red, green and blue, what
// is transparent laid on white.
bool WriteBandedPixels(const QImage& image, CDbTableStreamWriter& out)
{
    const bool grey = image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16;
    const bool alpha = image.hasAlphaChannel();
    const QImage::Format target = grey ? QImage::Format_Grayscale8
        : alpha                        ? QImage::Format_ARGB32
                                       : QImage::Format_RGB888;
    const StreamPixels pixels = grey ? StreamPixels::kGrey : StreamPixels::kRgb;
    const int width = image.width(), height = image.height();
    const qint64 rowBytes = StreamPictureRowBytes(width, pixels);
    const int bandRows = int(std::clamp<qint64>(kBandPixels / width, 1, height));
    std::vector<uchar> row(alpha ? size_t(rowBytes) : 0);
    const uchar* table = OnWhiteTable().data();
    out.BeginPicture(width, height, pixels);
    for (int y = 0; y < height && out.IsGood(); y += bandRows) {
        const int rows = std::min(bandRows, height - y);
        // A view of the band's rows; the conversion makes the band's copy.
        const QImage view(image.constScanLine(y), width, rows, image.bytesPerLine(), image.format());
        const QImage band = image.format() == target ? view : view.convertToFormat(target);
        if (band.isNull())
            return false;
        for (int r = 0; r < rows; ++r) {
            if (!alpha) {
                out.PictureRow(band.constScanLine(r), rowBytes);
                continue;
            }
            const auto* line = reinterpret_cast<const QRgb*>(band.constScanLine(r));
            uchar* shown = row.data();
            for (int x = 0; x < width; ++x, shown += 3) {
                const uchar* onWhite = table + qsizetype(qAlpha(line[x])) * 256;
                shown[0] = onWhite[qRed(line[x])];
                shown[1] = onWhite[qGreen(line[x])];
                shown[2] = onWhite[qBlue(line[x])];
            }
            out.PictureRow(row.data(), rowBytes);
        }
    }
    return out.IsGood();
}
} // namespace

bool WriteQtPicture(const QString& path, const QByteArray& format, CDbTableStreamWriter& out, QString& error)
{
    error = PictureReadError(path);
    // The file mapped, not copied: read into memory first, a photograph's
    // megabytes cost as much again as decoding them. A file cut short while
    // it is mapped ends this process, which the program takes as a file
    // that cannot be read.
    QFile file;
    if (OpenRegularFile(path, kMaxPictureFileBytes, file) != FileRead::Read || file.size() <= 0)
        return false;
    const uchar* mapped = file.map(0, file.size());
    QByteArray bytes
        = mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file.size()) : ReadPictureFile(path);
    if (bytes.isEmpty())
        return false;
    // What the decoding would cost is known before a pixel is decoded.
    QString notRead;
    switch (format == "tiff" ? CheckTiffHeader(bytes, &notRead) : CheckWebpHeader(bytes)) {
    case PictureHeader::kReadable:
        break;
    case PictureHeader::kNotRead:
        if (!notRead.isEmpty())
            error = PictureReadError(path, notRead);
        return false;
    case PictureHeader::kBeyondBounds:
        error = PictureTooLargeError();
        return false;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        return false;
    // The size comes from the header, before a pixel is decoded. Nothing the
    // decoder says of the file is taken before it has read the header: one
    // whose header failed declares no size.
    const QSize declared = reader.size();
    if (declared.width() <= 0 || declared.height() <= 0)
        return false;
    if (!PictureWithinBound(declared.width(), declared.height())) {
        error = PictureTooLargeError();
        return false;
    }
    QImageReader::setAllocationLimit(int(kMaxDecodedPictureBytes / (1024 * 1024)) + 1);
    const QImage read = reader.read();
    if (read.isNull())
        return false;
    if (!PictureWithinBound(read.width(), read.height())) {
        error = PictureTooLargeError();
        return false;
    }
    // The picture is of the size its header declared; one of another reads
    // two ways.
    if (read.size() != declared)
        return false;
    // A pipe of a megabyte, the most a user may ask for, takes the rows with
    // a sixteenth of the program's wake-ups; where it cannot be had, the
    // rows go as they would.
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
    const bool indexed = read.format() == QImage::Format_Mono || read.format() == QImage::Format_MonoLSB
        || read.format() == QImage::Format_Indexed8;
    return indexed ? WriteIndexedPixels(read, out) : WriteBandedPixels(read, out);
}
