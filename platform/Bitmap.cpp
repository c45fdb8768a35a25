#include "platform/Bitmap.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <vector>

#include "platform/LocalPath.h"

bool CBitmap::IsSizeAllowed(qint64 width, qint64 height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        return false;
    const qint64 bytesPerLine = (width * std::max(bitsPerPixel, 1) + 31) / 32 * 4;
    return bytesPerLine * height <= kMaxBitmapBytes;
}

bool CBitmap::Create(int width, int height, int bitsPerPixel)
{
    if (!IsSizeAllowed(width, height, bitsPerPixel))
        return false;
    QImage::Format format = QImage::Format_RGB888;
    if (bitsPerPixel == 1)
        format = QImage::Format_Mono;
    else if (bitsPerPixel == 8)
        format = QImage::Format_Grayscale8;
    QImage image(width, height, format);
    if (image.isNull())
        return false;
    if (format == QImage::Format_Mono) {
        image.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
        image.fill(1);
    } else {
        image.fill(Qt::white);
    }
    m_image = image;
    m_bits = bitsPerPixel;
    return true;
}

void CBitmap::Free()
{
    m_image = QImage();
}

void CBitmap::Copy(const CBitmap& source)
{
    m_image = source.m_image.copy();
    m_bits = source.m_bits;
}

void CBitmap::Rotate(int hundredths)
{
    if (m_image.isNull())
        return;
    QImage src = m_image.format() == QImage::Format_RGB888 ? m_image : m_image.convertToFormat(QImage::Format_RGB888);
    QTransform t;
    t.rotate(hundredths / 100.0);
    const QRect turned = t.mapRect(QRectF(0, 0, src.width(), src.height())).toAlignedRect();
    if (!IsSizeAllowed(turned.width(), turned.height(), 24)) {
        Free();
        return;
    }
    QImage out(turned.size(), QImage::Format_RGB888);
    out.fill(Qt::white);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.translate(-turned.topLeft());
    p.setTransform(t, true);
    p.drawImage(0, 0, src);
    p.end();
    m_image = m_image.depth() == 1 ? out.convertToFormat(QImage::Format_Mono, m_image.colorTable()) : out;
}

void CBitmap::Resize(int width, int height)
{
    if (m_image.isNull() || !IsSizeAllowed(width, height, 24))
        return;
    const QImage::Format format = m_image.format();
    QImage scaled = m_image.depth() == 1 ? m_image.convertToFormat(QImage::Format_RGB888) : m_image;
    scaled = scaled.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_image = format == QImage::Format_Mono ? scaled.convertToFormat(format, m_image.colorTable()) : scaled;
}

namespace
{
struct Tap {
    int dx, dy, weight;
};
struct Kernel {
    std::vector<Tap> taps;
    int divisor;
};

const Kernel& DiffusionKernel(int method)
{
    static const Kernel kernels[] = {
        { { { 1, 0, 7 }, { -1, 1, 3 }, { 0, 1, 5 }, { 1, 1, 1 } }, 16 },
        { { { 1, 0, 8 }, { 2, 0, 4 }, { -2, 1, 2 }, { -1, 1, 4 }, { 0, 1, 8 }, { 1, 1, 4 }, { 2, 1, 2 }, { -2, 2, 1 },
              { -1, 2, 2 }, { 0, 2, 4 }, { 1, 2, 2 }, { 2, 2, 1 } },
            42 },
        { { { 1, 0, 8 }, { 2, 0, 4 }, { -2, 1, 2 }, { -1, 1, 4 }, { 0, 1, 8 }, { 1, 1, 4 }, { 2, 1, 2 } }, 32 },
        { { { 1, 0, 5 }, { 2, 0, 3 }, { -2, 1, 2 }, { -1, 1, 4 }, { 0, 1, 5 }, { 1, 1, 4 }, { 2, 1, 2 }, { -1, 2, 2 },
              { 0, 2, 3 }, { 1, 2, 2 } },
            32 },
        { { { 2, 0, 32 }, { -3, 1, 12 }, { -1, 1, 26 }, { 1, 1, 30 }, { 3, 1, 16 }, { -2, 2, 12 }, { 0, 2, 26 },
              { 2, 2, 12 }, { -3, 3, 5 }, { -1, 3, 12 }, { 1, 3, 12 }, { 3, 3, 5 } },
            200 },
        { { { 1, 0, 7 }, { 2, 0, 5 }, { -2, 1, 3 }, { -1, 1, 5 }, { 0, 1, 7 }, { 1, 1, 5 }, { 2, 1, 3 }, { -2, 2, 1 },
              { -1, 2, 3 }, { 0, 2, 5 }, { 1, 2, 3 }, { 2, 2, 1 } },
            48 },
    };
    return kernels[method];
}

// Thresholds 0..255 of the two screen patterns.
int OrderedThreshold(int x, int y)
{
    static const int bayer[4][4] = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };
    return bayer[y & 3][x & 3] * 16 + 8;
}

int ClusteredThreshold(int x, int y)
{
    static const int cluster[4][4] = { { 12, 5, 6, 13 }, { 4, 0, 1, 7 }, { 11, 3, 2, 8 }, { 15, 10, 9, 14 } };
    return cluster[y & 3][x & 3] * 16 + 8;
}
}

void CBitmap::Reduce(int method, unsigned inkColorRef)
{
    if (m_image.isNull())
        return;
    const QImage grey = m_image.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width(), h = grey.height();
    QImage out(w, h, QImage::Format_Mono);
    const QRgb ink = qRgb(int(inkColorRef & 0xFF), int((inkColorRef >> 8) & 0xFF), int((inkColorRef >> 16) & 0xFF));
    out.setColorTable({ ink, qRgb(255, 255, 255) });
    if (method < kFloydSteinberg || method > kClustered)
        method = kFloydSteinberg;
    if (method >= kOrdered) {
        for (int y = 0; y < h; ++y) {
            const uchar* line = grey.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                const int threshold = method == kOrdered ? OrderedThreshold(x, y) : ClusteredThreshold(x, y);
                out.setPixel(x, y, line[x] >= threshold ? 1 : 0);
            }
        }
    } else {
        const Kernel& k = DiffusionKernel(method);
        std::vector<int> level(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const uchar* line = grey.constScanLine(y);
            for (int x = 0; x < w; ++x)
                level[size_t(y) * size_t(w) + size_t(x)] = line[x];
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int old = level[size_t(y) * size_t(w) + size_t(x)];
                const int white = old >= 128 ? 1 : 0;
                out.setPixel(x, y, uint(white));
                const int error = old - (white ? 255 : 0);
                for (const Tap& t : k.taps) {
                    const int nx = x + t.dx, ny = y + t.dy;
                    if (nx >= 0 && nx < w && ny < h)
                        level[size_t(ny) * size_t(w) + size_t(nx)] += error * t.weight / k.divisor;
                }
            }
    }
    m_image = out;
    m_bits = 1;
}

void CBitmap::Invert()
{
    // On a two-colour bitmap the pixels swap and the palette stays, so the ink
    // keeps its colour.
    if (!m_image.isNull())
        m_image.invertPixels();
}

int CBitmap::Load(const QString& localPath)
{
    if (!QFile::exists(localPath))
        return kLoadNotFound;
    QImageReader reader(localPath);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        return kLoadBadFormat;
    m_image = image;
    m_bits = image.depth() == 32 ? 24 : image.depth();
    FixUpAfterLoad();
    return kLoadOk;
}

void CBitmap::FixUpAfterLoad()
{
    if (m_image.isNull())
        return;
    // Transparency has no meaning on a label: it lies on white.
    if (m_image.hasAlphaChannel()) {
        QImage flat(m_image.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, m_image);
        p.end();
        m_image = flat;
    } else if (m_image.depth() > 8 && m_image.format() != QImage::Format_RGB888) {
        m_image = m_image.convertToFormat(QImage::Format_RGB888);
    }
}

bool CBitmap::SaveThumbnail(const QString& localPath) const
{
    if (m_image.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!m_image.convertToFormat(QImage::Format_RGB888).save(&buffer, "PNG"))
        return false;
    return WriteFileAtomically(localPath, bytes);
}

void CBitmap::Paint(QPainter& painter, const CRect& dest, bool transparentWhite) const
{
    if (m_image.isNull())
        return;
    const QRect target = dest.ToQRect();
    if (!transparentWhite) {
        painter.drawImage(target, m_image);
        return;
    }
    QImage masked = m_image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                line[x] = 0;
    }
    painter.drawImage(target, masked);
}

void CBitmap::Combine(const CBitmap& source, const CRect& sourceRect)
{
    if (m_image.isNull() || source.m_image.isNull())
        return;
    QImage part = source.m_image.copy(sourceRect.ToQRect());
    if (m_image.depth() == 1) {
        part = part.convertToFormat(m_image.format(), m_image.colorTable());
        for (int y = 0; y < std::min(part.height(), m_image.height()); ++y)
            for (int x = 0; x < std::min(part.width(), m_image.width()); ++x)
                m_image.setPixel(x, y, uint(part.pixelIndex(x, y)));
        return;
    }
    QPainter p(&m_image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, part);
}
