#pragma once

#include <QImage>
#include <QString>

#include "platform/Geometry.h"

class QPainter;

// The widest or longest bitmap made: no printer takes a field beyond 32000
// dots, ZPL's largest coordinate.
inline constexpr int kMaxBitmapSide = 32000;
// The most bytes one bitmap takes, the limit Qt sets on the images it reads.
inline constexpr qint64 kMaxBitmapBytes = qint64(256) << 20;

// A bitmap of pictures, arc text, barcode symbols and thumbnails, over QImage.
// Owners read its size, bytes per line and whether it holds an image.
class CBitmap
{
public:
    // Load results; 0 is success.
    enum LoadError { kLoadOk = 0, kLoadNotFound = -1, kLoadBadFormat = -2 };
    // Dithering methods of Reduce.
    enum Dither {
        kFloydSteinberg = 0,
        kStucki,
        kBurkes,
        kSierra,
        kStevensonArce,
        kJarvis,
        kOrdered,
        kClustered,
    };

    CBitmap() = default;

    bool IsAllocated() const { return !m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    int BytesPerLine() const { return int(m_image.bytesPerLine()); }
    int BitsPerPixel() const { return m_image.isNull() ? m_bits : m_image.depth() == 32 ? 24 : m_image.depth(); }
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

    // An image of exactly that size at 1, 8 or 24 bits per pixel, filled white;
    // false for a size beyond the limits above.
    bool Create(int width, int height, int bitsPerPixel);
    // Whether a bitmap of that size fits the limits above.
    static bool IsSizeAllowed(qint64 width, qint64 height, int bitsPerPixel);
    void Free();
    // An independent copy (the description alone when the source holds no image).
    void Copy(const CBitmap& source);

    // Turns by hundredths of a degree (positive clockwise on the label), grown
    // to the turned size, uncovered area white; a turned size beyond the limits
    // frees the image.
    void Rotate(int hundredths);
    // Stretches to that size; a size beyond the limits leaves it as it is.
    void Resize(int width, int height);
    // Down to 1 bit per pixel: ink (black, or grey 0xC0C0C0 for an element that
    // does not print) and white.
    void Reduce(int method, unsigned inkColorRef);
    void Invert();

    // A picture file as stored; kLoadOk or an error code.
    int Load(const QString& localPath);
    // Brings a loaded image into a form that paints and converts everywhere.
    void FixUpAfterLoad();
    // The thumbnail beside a label: a PNG image, 24 bits per pixel, written
    // whole or not at all.
    bool SaveThumbnail(const QString& localPath) const;

    // Stretches the whole bitmap into the destination rectangle (label units
    // of the painter); with transparentWhite, white pixels leave what lies
    // under them untouched.
    void Paint(QPainter& painter, const CRect& dest, bool transparentWhite = false) const;
    // Copies a rectangle of the source into this bitmap at (0, 0).
    void Combine(const CBitmap& source, const CRect& sourceRect);

private:
    QImage m_image;
    int m_bits = 0;
};
