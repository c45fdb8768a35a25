#include "platform/tablereader/TableReaders.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <vector>

#include "platform/tablereader/PictureBounds.h"

bool WriteQtPicture(const QString& path, const QByteArray& format, CDbTableStreamWriter& out, QString& error)
{
    error = PictureReadError(path);
    QByteArray bytes = ReadPictureFile(path);
    if (bytes.isEmpty())
        return false;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        return false;
    // The size comes from the header, before a pixel is decoded.
    const QSize declared = reader.size();
    if (declared.isValid() && !PictureWithinBound(declared.width(), declared.height())) {
        error = PictureTooLargeError();
        return false;
    }
    QImageReader::setAllocationLimit(int(kMaxStreamPicturePixels * 4 / (1024 * 1024)) + 1);
    const QImage read = reader.read();
    if (read.isNull())
        return false;
    if (!PictureWithinBound(read.width(), read.height())) {
        error = PictureTooLargeError();
        return false;
    }
    // Transparency has no meaning on a label: the picture lies on white.
    const QImage image = read.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    const int width = image.width(), height = image.height();
    std::vector<uchar> rgb(size_t(width) * size_t(height) * 3);
    uchar* pixel = rgb.data();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x, pixel += 3) {
            const int alpha = qAlpha(line[x]);
            pixel[0] = OnWhite(qRed(line[x]), alpha);
            pixel[1] = OnWhite(qGreen(line[x]), alpha);
            pixel[2] = OnWhite(qBlue(line[x]), alpha);
        }
    }
    out.Picture(width, height, rgb.data());
    return out.IsGood();
}
