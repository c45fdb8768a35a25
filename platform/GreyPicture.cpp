/*
 * Brings the picture to three bytes a pixel, then weighs each pixel into one grey byte; an already
 * grey picture is returned unchanged.
 */
#include "platform/GreyPicture.h"

QImage GreyPicture(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    // Qt's conversion to 24-bit colour takes each pixel's colour as it is.
    const QImage rgb = image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
    QImage grey(rgb.size(), QImage::Format_Grayscale8);
    if (rgb.isNull() || grey.isNull())
        return QImage();
    // Rows can end in padding (5 pixels fill 15 of 16 bytes), so each is fetched by number.
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* in = rgb.constScanLine(y);
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x, in += 3)
            out[x] = uchar(qGray(in[0], in[1], in[2]));
    }
    return grey;
}
