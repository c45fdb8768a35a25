#pragma once

#include <QImage>

#include <algorithm>

#include "platform/Bitmap.h"

// The fixed geometry of the postal symbols, in hundred-thousandths of an inch.
namespace postal {

inline constexpr int kBarWidth = 2000;
inline constexpr int kSpace = 2600;
inline constexpr int kShortBar = 5000; // also the Royal Mail tracker

// A length in dots at the resolution, rounded as the printer's postal fields are.
inline int Dots(int resolution, int hundredThousandths)
{
    return int((qint64(resolution) * hundredThousandths + 49999) / 100000);
}

// Makes the ink (index 0) of a new white 1-bit image black, or grey for an
// element that does not print; answers the image to paint.
inline QImage& SetInk(CBitmap& bitmap, bool grey)
{
    bitmap.Image().setColorTable({grey ? qRgb(0xC0, 0xC0, 0xC0) : qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return bitmap.Image();
}

inline void FillBar(QImage& image, int x, int y, int width, int height)
{
    for (int row = std::max(0, y); row < std::min(image.height(), y + height); ++row)
        for (int col = std::max(0, x); col < std::min(image.width(), x + width); ++col)
            image.setPixel(col, row, 0);
}

} // namespace postal
