#include "barcode/SymbolBitmap.h"

#include <QPainter>
#include <QTransform>

void CSymbolBitmap::Create(int width, int height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0) {
        m_image = QImage();
        return;
    }
    if (bitsPerPixel == 1) {
        m_image = QImage(width, height, QImage::Format_Mono);
        m_image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        m_image.fill(1);
    } else {
        m_image = QImage(width, height, QImage::Format_Grayscale8);
        m_image.fill(255);
    }
}

void CSymbolBitmap::FillRect(int x, int y, int width, int height, int grey)
{
    if (m_image.isNull() || width <= 0 || height <= 0)
        return;
    QPainter p(&m_image);
    p.fillRect(x, y, width, height, QColor(grey, grey, grey));
}

void CSymbolBitmap::Rotate(int degrees)
{
    degrees = ((degrees % 360) + 360) % 360;
    if (degrees == 0 || m_image.isNull())
        return;
    m_image = m_image.transformed(QTransform().rotate(degrees));
}
