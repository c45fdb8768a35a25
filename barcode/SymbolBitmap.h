#pragma once

#include <QImage>

// The symbol bitmap of a barcode: one pixel per printer dot. A small holder
// over QImage that the shared imaging layer can replace without touching the
// symbology code.
class CSymbolBitmap {
public:
    bool IsAllocated() const { return !m_image.isNull(); }
    void Free() { m_image = QImage(); }
    // A white bitmap of 8 or 1 bits per pixel.
    void Create(int width, int height, int bitsPerPixel);
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    // Fills a rectangle with a grey level (0 black, 255 white).
    void FillRect(int x, int y, int width, int height, int grey);
    // Turns the bitmap clockwise by a multiple of 90 degrees.
    void Rotate(int degrees);
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};
