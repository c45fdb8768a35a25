#include "platform/Bitmap.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/GreyPicture.h"
#include "platform/InProcessPicture.h"
#include "platform/LocalPath.h"
#include "platform/PictureReader.h"
#include "platform/PictureWork.h"
#include "platform/ProcessTimes.h"
#include "platform/PoolThreadsTime.h"
#include "platform/ReadBounds.h"
#include "platform/png/UnfilteredPng.h"

namespace
{
QRgb FromColorRef(unsigned colorRef)
{
    return qRgb(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

bool WithinLimit(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width * height <= CBitmap::kMaxPixels;
}
}

bool CBitmap::Create(int width, int height, int bitsPerPixel)
{
    if (!WithinLimit(width, height))
        return false;
    QImage::Format format = QImage::Format_RGB888;
    if (bitsPerPixel == 1)
        format = QImage::Format_Mono;
    else if (bitsPerPixel == 8)
        format = QImage::Format_Grayscale8;
    else if (bitsPerPixel == 32)
        format = QImage::Format_RGB32;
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
    m_bits = bitsPerPixel == 32 ? 24 : bitsPerPixel;
    m_region = false;
    return true;
}

void CBitmap::Free()
{
    m_image = QImage();
    m_region = false;
    m_paintCache = QImage();
}

bool CBitmap::Copy(const CBitmap& source)
{
    // Qt's images share their pixels until one side changes them, so the copy
    // is independent without costing a second image up front.
    m_image = source.m_image;
    m_bits = source.m_bits;
    m_region = source.m_region;
    m_paintCache = QImage();
    return true;
}

bool CBitmap::Rotate(int hundredths)
{
    if (m_image.isNull())
        return true;
    const int angle = ((hundredths % 36000) + 36000) % 36000;
    if (angle == 0)
        return true;
    QImage out;
    if (angle % 9000 == 0) {
        // Qt turns by whole quarters pixel for pixel, in any format.
        out = m_image.transformed(QTransform().rotate(angle / 100));
    } else {
        const bool mono = m_image.depth() == 1;
        const QImage src
            = m_image.format() == QImage::Format_RGB888 ? m_image : m_image.convertToFormat(QImage::Format_RGB888);
        QTransform t;
        t.rotate(angle / 100.0);
        const QRect turned = t.mapRect(QRectF(0, 0, src.width(), src.height())).toAlignedRect();
        if (src.isNull() || !WithinLimit(turned.width(), turned.height()))
            return false;
        QImage rgb(turned.size(), QImage::Format_RGB888);
        if (rgb.isNull())
            return false;
        rgb.fill(Qt::white);
        QPainter p(&rgb);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.translate(-turned.topLeft());
        p.setTransform(t, true);
        p.drawImage(0, 0, src);
        p.end();
        out = mono ? rgb.convertToFormat(QImage::Format_Mono, m_image.colorTable(), Qt::ThresholdDither) : rgb;
    }
    if (out.isNull())
        return false;
    m_image = out;
    return true;
}

void CBitmap::Mirror()
{
    if (!m_image.isNull())
        m_image = m_image.mirrored(true, false);
}

bool CBitmap::Resize(int width, int height)
{
    if (m_image.isNull() || width <= 0 || height <= 0)
        return true;
    if (!WithinLimit(width, height))
        return false;
    const QImage::Format format = m_image.format();
    QImage scaled = m_image.depth() == 1 ? m_image.convertToFormat(QImage::Format_RGB888) : m_image;
    scaled = scaled.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (format == QImage::Format_Mono)
        scaled = scaled.convertToFormat(format, m_image.colorTable(), Qt::ThresholdDither);
    if (scaled.isNull())
        return false;
    m_image = scaled;
    return true;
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

// The error-diffusion kernels, by method (Floyd-Steinberg first).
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
    return kernels[method - CBitmap::kFloydSteinberg];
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

// The grey levels of a picture a band of rows at a time, so that a large
// colour picture is never held a second time whole.
class GreyRows
{
public:
    explicit GreyRows(const QImage& source)
        : m_source(source)
    {
    }
    const uchar* Row(int y)
    {
        if (m_band.isNull() || y < m_first || y >= m_first + m_band.height()) {
            m_first = y;
            const int rows = std::min(kBand, m_source.height() - y);
            m_band = GreyPicture(m_source.copy(0, y, m_source.width(), rows));
            if (m_band.isNull())
                return nullptr;
        }
        return m_band.constScanLine(y - m_first);
    }

private:
    static constexpr int kBand = 64;
    const QImage& m_source;
    QImage m_band;
    int m_first = 0;
};
}

bool CBitmap::Reduce(int method, unsigned inkColorRef)
{
    if (m_image.isNull())
        return true;
    const int w = m_image.width(), h = m_image.height();
    QImage out(w, h, QImage::Format_Mono);
    if (out.isNull())
        return false;
    out.setColorTable({ FromColorRef(inkColorRef), qRgb(255, 255, 255) });
    out.fill(0);
    if (method < kThreshold || method > kClustered)
        method = kThreshold;
    GreyRows grey(m_image);
    const auto setWhite = [](uchar* line, int x) { line[x >> 3] |= uchar(0x80 >> (x & 7)); };

    if (method == kThreshold || method == kOrdered || method == kClustered) {
        for (int y = 0; y < h; ++y) {
            const uchar* line = grey.Row(y);
            if (!line)
                return false;
            uchar* bits = out.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const int threshold = method == kThreshold ? 128
                    : method == kOrdered                   ? OrderedThreshold(x, y)
                                                           : ClusteredThreshold(x, y);
                if (line[x] >= threshold)
                    setWhite(bits, x);
            }
        }
    } else {
        // Error diffusion keeps only the rows its kernel reaches: a ring of
        // rows, each padded on both sides so that no tap needs a bounds test.
        const Kernel& k = DiffusionKernel(method);
        int reach = 0;
        for (const Tap& t : k.taps)
            reach = std::max(reach, t.dy);
        constexpr int kPad = 3;
        const size_t stride = size_t(w) + 2 * kPad;
        std::vector<int> ring(stride * size_t(reach + 1), 0);
        const auto rowOf = [&](int y) { return ring.data() + size_t(y % (reach + 1)) * stride + kPad; };
        for (int y = 0; y < h; ++y) {
            const uchar* line = grey.Row(y);
            if (!line)
                return false;
            int* level = rowOf(y);
            for (int x = 0; x < w; ++x)
                level[x] += line[x];
            uchar* bits = out.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const int old = level[x];
                const bool white = old >= 128;
                if (white)
                    setWhite(bits, x);
                const int error = old - (white ? 255 : 0);
                // Rows below the picture take their share too, unread.
                for (const Tap& t : k.taps)
                    rowOf(y + t.dy)[x + t.dx] += error * t.weight / k.divisor;
            }
            // This row is done: it becomes the row reach further down.
            std::fill(level - kPad, level - kPad + stride, 0);
        }
    }
    m_image = out;
    m_bits = 1;
    return true;
}

bool CBitmap::Invert()
{
    // On a two-colour bitmap the pixels swap and the palette stays, so the ink
    // keeps its colour.
    if (!m_image.isNull())
        m_image.invertPixels();
    return true;
}

void CBitmap::SetPalette(unsigned inkColorRef, unsigned paperColorRef)
{
    if (m_image.depth() == 1)
        m_image.setColorTable({ FromColorRef(inkColorRef), FromColorRef(paperColorRef) });
}

namespace
{
// What the calling thread does to a picture that was decoded elsewhere,
// counted against its work: the calling thread's processor time, and that
// of the threads of Qt's pool, over which Qt spreads its conversions and
// scaling of a large picture when the calling thread is none of theirs.
QImage KeptCharged(QImage image, QSize need)
{
    CPictureWork* work = CPictureWork::Current();
    if (!work)
        return CBitmap::KeptImage(std::move(image), need);
    const qint64 before = ThreadProcessorMs();
    std::optional<CPoolThreadsTime> helpers;
    if (!QThreadPool::globalInstance()->contains(QThread::currentThread()))
        helpers.emplace();
    const CThreadClock clock;
    QImage kept = CBitmap::KeptImage(std::move(image), need);
    work->Charge(ThreadProcessorMs() - before + (helpers ? helpers->UsedNs() / 1000000 : 0), clock.Ms());
    return kept;
}

// A read that ran past its own bounds of time ends the reads of its work;
// the read's load code.
int PastItsBounds(CPictureWork* work, int result)
{
    if (work && (result == CBitmap::kLoadTimedOut || result == CBitmap::kLoadOutOfProcessorTime))
        work->ReadPastItsBounds();
    return result;
}

// The pixels of a picture of that size kept as keep asks: all of them
// without keep.
QSize NeedOf(QSize natural, const CBitmap::KeepSize& keep)
{
    return keep ? CBitmap::CoverSize(natural, keep(natural)) : natural;
}

// Opens a picture file once, as every read of it then reads it (CheckedFile.h):
// kLoadOk, kLoadNotFound where the name leads nowhere, or kLoadBadFormat for
// anything but a regular file, and for a file the program cannot open, whose
// reason is kept for its message.
int OpenPicture(const QString& localPath, std::shared_ptr<CCheckedFile>& file)
{
    auto opened = std::make_shared<CCheckedFile>();
    switch (opened->Open(localPath)) {
    case FileRead::Read:
        break;
    case FileRead::NotOpened:
        if (!opened->Found())
            return CBitmap::kLoadNotFound;
        // A file the program may not open says so, not that it is damaged.
        KeepUnopenedReason(localPath, true, opened->OpenError() == EACCES || opened->OpenError() == EPERM);
        return CBitmap::kLoadBadFormat;
    case FileRead::NotRegular:
    case FileRead::TooLarge:
        return CBitmap::kLoadBadFormat;
    }
    KeepUnopenedReason(localPath, false, false);
    file = std::move(opened);
    return CBitmap::kLoadOk;
}

// The read of an opened picture file into an image as it is kept
// (CBitmap::KeptImage), natural receiving the picture's own size; a load code.
int ReadImage(std::shared_ptr<const CCheckedFile> file, const QByteArray& onlyFormat, QSize largest,
    const CBitmap::KeepSize& keep, QImage& image, QSize& natural)
{
    // A work whose allowance is used up, or that the operator cancelled,
    // reads nothing more.
    CPictureWork* work = CPictureWork::Current();
    if (work)
        if (const int refused = work->Refusal(); refused != CBitmap::kLoadOk)
            return refused;
    const QByteArray head = file->ReadAt(0, kPictureHeadSize);
    // Qt reads only the formats it is meant to, each told by its mark and
    // read by its own reader: no reader of Qt's guesses at the content (one
    // would draw a drawing that names other files). The older formats, TIFF
    // and WebP go to the reader program by their mark, those without one by
    // their extension.
    const QByteArray format = onlyFormat.isEmpty() ? InProcessPictureFormat(head) : onlyFormat;
    if (format.isEmpty()) {
        const QString coder = ReaderPictureCoder(head, QFileInfo(file->Path()).suffix());
        if (coder.isEmpty())
            return CBitmap::kLoadBadFormat;
        QImage read;
        const int result = ReadPictureThroughReader(*file, coder, read);
        if (result != CBitmap::kLoadOk)
            return PastItsBounds(work, result);
        if (largest.isValid() && (read.width() > largest.width() || read.height() > largest.height()))
            return CBitmap::kLoadTooLarge;
        if (!WithinLimit(read.width(), read.height()))
            return CBitmap::kLoadTooLarge;
        // Its pixels count as a decoder's, once they are known.
        if (work && !CPictureWork::TakeDecodedPixels(*work->SharedState(), qint64(read.width()) * read.height()))
            return CBitmap::kLoadWorkOutOfDecodedPixels;
        natural = read.size();
        image = KeptCharged(std::move(read), NeedOf(natural, keep));
    } else {
        const int result = ReadPictureInProcess(std::move(file), format, largest, image, keep, &natural);
        if (result != CBitmap::kLoadOk)
            return PastItsBounds(work, result);
    }
    if (image.isNull())
        return CBitmap::kLoadNoMemory;
    if (!WithinLimit(image.width(), image.height()))
        return CBitmap::kLoadTooLarge;
    return CBitmap::kLoadOk;
}
} // namespace

int CBitmap::Load(const QString& localPath, const QByteArray& onlyFormat, QSize largest)
{
    std::shared_ptr<CCheckedFile> file;
    if (const int opened = OpenPicture(localPath, file); opened != kLoadOk)
        return opened;
    return Load(std::move(file), onlyFormat, largest);
}

int CBitmap::Load(std::shared_ptr<const CCheckedFile> file, const QByteArray& onlyFormat, QSize largest)
{
    if (!file || !file->IsOpen())
        return kLoadBadFormat;
    QImage image;
    QSize natural;
    const int result = ReadImage(std::move(file), onlyFormat, largest, {}, image, natural);
    return result == kLoadOk ? Take(image) : result;
}

int CBitmap::LoadKept(const QString& localPath, const KeepSize& keep, QSize* natural)
{
    CPictureWork* work = CPictureWork::Current();
    std::shared_ptr<CCheckedFile> file;
    const int opened = OpenPicture(localPath, file);
    // The work knows a file by what was opened, or by what the name leads to
    // where nothing could be.
    const QString key
        = !work ? QString() : file ? CPictureWork::FileKey(*file) : CPictureWork::FileKey(localPath);
    if (!key.isEmpty()) {
        if (const CPictureWork::Known* known = work->Find(key)) {
            if (known->code != kLoadOk)
                return known->code;
            // Held at the pixels asked for, or at all of its own.
            const QSize need = NeedOf(known->natural, keep);
            if (known->image.size() == known->natural
                || (known->image.width() >= need.width() && known->image.height() >= need.height())) {
                if (natural)
                    *natural = known->natural;
                return Take(KeptCharged(known->image, need));
            }
        }
    }
    QImage image;
    QSize own;
    const int result = opened != kLoadOk ? opened : ReadImage(std::move(file), QByteArray(), QSize(), keep, image, own);
    if (result != kLoadOk) {
        if (!key.isEmpty())
            work->Remember(key, { result, QImage(), QSize() });
        return result;
    }
    const int taken = Take(image);
    image = QImage();
    if (taken == kLoadOk && !key.isEmpty())
        work->Remember(key, { kLoadOk, m_image, own });
    if (natural)
        *natural = own;
    return taken;
}

namespace
{
// A 16-bit value laid on white by its alpha, rounded.
quint16 OnWhite16(quint64 value, quint64 alpha)
{
    return quint16((value * alpha + 65535 * (65535 - alpha) + 32767) / 65535);
}

// A picture of 16-bit samples with alpha laid on white in its own pixels,
// opaque from then on, before it is scaled: Qt's smooth scaling of such a
// picture gets its transparency wrong (straight alpha comes out far lighter,
// premultiplied darker), where that of 8-bit samples is right. On white,
// scaling and laying on white give the same picture in either order. Nothing
// is copied where the picture's pixels are its own.
QImage OnWhiteInPlace(QImage image)
{
    const bool premultiplied = image.format() == QImage::Format_RGBA64_Premultiplied;
    if (image.format() != QImage::Format_RGBA64 && !premultiplied)
        return image;
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgba64*>(image.scanLine(y));
        if (!line)
            return QImage();
        for (int x = 0; x < width; ++x) {
            const QRgba64 c = line[x];
            const quint16 a = c.alpha();
            const auto onWhite = [premultiplied, a](quint16 value) {
                return premultiplied ? quint16(std::min(65535, value + 65535 - a)) : OnWhite16(value, a);
            };
            line[x] = QRgba64::fromRgba64(onWhite(c.red()), onWhite(c.green()), onWhite(c.blue()), 65535);
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGBX64);
    return image;
}

// A picture in one of the formats whose smooth scaling in Qt averages each
// kept pixel over the part of the picture it covers: 32-bit colour, or 64-bit
// where the samples have 16 bits, each premultiplied where it has alpha.
// Qt scales the others otherwise: a picture of one bit by picking pixels,
// without averaging; a palette's by averaging, then picking the nearest of at
// most 256 colours again; and any of them (24-bit colour, grey, straight
// alpha) kept at more than half its sides by blending the nearest four
// pixels. So the same pixels kept smaller looked different by the format
// their file or reader gave them.
QImage InAveragingFormat(QImage image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64_Premultiplied:
        return image;
    default:
        break;
    }
    const bool wide = image.depth() > 32 || image.format() == QImage::Format_Grayscale16;
    const bool alpha = image.hasAlphaChannel();
    return image.convertToFormat(wide ? (alpha ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBX64)
                                      : (alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32));
}
} // namespace

QImage CBitmap::KeptImage(QImage decoded, QSize need)
{
    if (need.isValid() && (need.width() < decoded.width() || need.height() < decoded.height())) {
        decoded = OnWhiteInPlace(std::move(decoded));
        decoded = InAveragingFormat(std::move(decoded));
        decoded = decoded.scaled(need, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return FixedUp(std::move(decoded));
}

QSize CBitmap::CoverSize(QSize natural, QSize need)
{
    if (!need.isValid() || natural.isEmpty() || need.width() >= natural.width() || need.height() >= natural.height())
        return natural;
    // The larger of the two scales covers both sides.
    const double scale = std::max(
        double(std::max(need.width(), 1)) / natural.width(), double(std::max(need.height(), 1)) / natural.height());
    // A side that the scale makes whole stays whole, whatever the rounding
    // of its quotient.
    const auto side = [scale](int length) { return std::clamp(int(std::ceil(length * scale - 1e-6)), 1, length); };
    return QSize(side(natural.width()), side(natural.height()));
}

int CBitmap::Take(const QImage& image)
{
    m_image = image;
    m_bits = image.depth() == 32 ? 24 : image.depth();
    m_region = false;
    FixUpAfterLoad();
    if (m_image.isNull())
        return kLoadNoMemory;
    return kLoadOk;
}

void CBitmap::FixUpAfterLoad()
{
    m_image = FixedUp(std::move(m_image));
}

QImage CBitmap::FixedUp(QImage image)
{
    if (image.isNull())
        return image;
    // Transparency has no meaning on a label: it lies on white.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB888);
        if (flat.isNull())
            return QImage();
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, image);
        p.end();
        return flat;
    }
    if (image.depth() > 8 && image.format() != QImage::Format_RGB888)
        return image.convertToFormat(QImage::Format_RGB888);
    return image;
}

bool CBitmap::SaveThumbnail(const QString& localPath, unsigned permissions) const
{
    if (m_image.isNull())
        return false;
    const QImage image
        = m_image.format() == QImage::Format_RGB32 ? m_image : m_image.convertToFormat(QImage::Format_RGB32);
    // A thumbnail is written at every save: 24-bit colour without a row
    // filter at zlib's fastest level, which costs a few per cent of size and a
    // fraction of the time of the default filters' search and compression.
    QByteArray bytes;
    if (image.isNull() || !EncodeUnfilteredPng(image, 1, false, bytes))
        return false;
    return WriteFileAtomically(localPath, bytes, nullptr, permissions);
}

void CBitmap::SetTransparentRegion(bool on)
{
    m_region = on && !m_image.isNull();
    if (m_region)
        PaintImage(true);
}

const QImage& CBitmap::PaintImage(bool throughRegion) const
{
    if (!m_paintCache.isNull() && m_paintKey == m_image.cacheKey() && m_paintThroughRegion == throughRegion)
        return m_paintCache;
    if (throughRegion) {
        QImage masked = m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < masked.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
            for (int x = 0; x < masked.width(); ++x)
                if ((line[x] | 0xFF000000u) == 0xFFFFFFFFu)
                    line[x] = 0;
        }
        m_paintCache = masked;
    } else {
        m_paintCache = m_image.convertToFormat(QImage::Format_RGB32);
    }
    m_paintKey = m_image.cacheKey();
    m_paintThroughRegion = throughRegion;
    return m_paintCache;
}

void CBitmap::Paint(QPainter& painter, const CRect& dest, bool throughRegion) const
{
    if (m_image.isNull())
        return;
    const QImage& image = PaintImage(throughRegion);
    // Without an image to paint (memory) the bitmap is drawn as itself.
    painter.drawImage(dest.ToQRect(), image.isNull() ? m_image : image);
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

bool CBitmap::ReadsAsPicture(const QString& localPath)
{
    std::shared_ptr<CCheckedFile> file;
    if (OpenPicture(localPath, file) != kLoadOk)
        return false;
    const QByteArray head = file->ReadAt(0, kPictureHeadSize);
    const QByteArray format = InProcessPictureFormat(head);
    if (format.isEmpty()) {
        if (ReaderPictureCoder(head, QFileInfo(localPath).suffix()).isEmpty())
            return false;
        QImage image;
        QSize natural;
        return ReadImage(std::move(file), QByteArray(), QSize(), {}, image, natural) == kLoadOk;
    }
    return ChecksAsPictureInProcess(*file, format);
}
