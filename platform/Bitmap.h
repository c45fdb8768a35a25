#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

#include "platform/Geometry.h"

class CCheckedFile;
class QPainter;

// The widest or longest field a printer takes: ZPL's largest coordinate.
inline constexpr int kMaxBitmapSide = 32000;

// A bitmap of pictures, arc text, barcode symbols and thumbnails, over QImage.
// Owners read its size, bytes per line and whether it holds an image.
class CBitmap
{
public:
    // Load results; 0 is success. The numbers are those the picture element's
    // error table knows: not found, unreadable (or too large), out of memory;
    // and the program's own: the operator cancelled the read, it ran out of
    // time on the clock, or it used up its processor time; or the reads of
    // the work it belongs to (PictureWork.h) used up their time on the clock
    // or their processor time together, or its pictures their pixels kept, or
    // its decoders the pixels they may make together, or one of its reads ran
    // past its own bounds.
    enum LoadError {
        kLoadOk = 0,
        kLoadNotFound = 2,
        kLoadBadFormat = 50,
        kLoadTooLarge = -14,
        kLoadNoMemory = -1,
        kLoadCancelled = -100,
        kLoadTimedOut = -101,
        kLoadOutOfProcessorTime = -102,
        kLoadWorkTimedOut = -103,
        kLoadWorkOutOfProcessorTime = -104,
        kLoadWorkOutOfPixels = -105,
        kLoadWorkOutOfDecodedPixels = -106,
        kLoadWorkStopped = -107,
    };
    // Reductions to one bit per pixel: a plain threshold, then the dithering
    // methods in the order the picture element numbers them.
    enum Dither {
        kThreshold = 0,
        kFloydSteinberg,
        kStucki,
        kBurkes,
        kSierra,
        kStevensonArce,
        kJarvis,
        kOrdered,
        kClustered,
    };
    // Pictures larger than this are refused before they are decoded, and no
    // bitmap larger than this is made.
    static constexpr qint64 kMaxPixels = 64LL * 1000 * 1000;

    CBitmap() = default;

    bool IsAllocated() const { return !m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    int BytesPerLine() const { return int(m_image.bytesPerLine()); }
    int BitsPerPixel() const { return m_image.isNull() ? m_bits : m_image.depth() == 32 ? 24 : m_image.depth(); }
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

    // An image of exactly that size at 1, 8 or 24 bits per pixel (32: 24-bit
    // colour in 32-bit pixels, which painters draw into fastest), filled
    // white; false when it cannot be made (no size, too large, no memory).
    bool Create(int width, int height, int bitsPerPixel);
    void Free();
    // An independent copy (the description alone when the source holds no image).
    bool Copy(const CBitmap& source);

    // Turns by hundredths of a degree (positive clockwise on the label), grown
    // to the turned size, uncovered area white; quarter turns are exact. False
    // when the turned image cannot be made (the bitmap is then unchanged).
    bool Rotate(int hundredths);
    // Left and right exchanged, as a printer's mirror-image setting prints it.
    void Mirror();
    bool Resize(int width, int height);
    // Down to 1 bit per pixel by one of the Dither methods (an unknown one is
    // taken as the threshold), with the palette ink (black, or grey 0xC0C0C0
    // for an element that does not print) and white.
    bool Reduce(int method, unsigned inkColorRef);
    bool Invert();
    // The two colours of a two-colour bitmap: index 0 and index 1.
    void SetPalette(unsigned inkColorRef, unsigned paperColorRef);

    // A picture file as stored; kLoadOk or an error code. The formats Qt reads
    // here (PNG, JPEG, BMP, ICO and CUR, GIF) are told by their mark, walked
    // by the program and read by that format's reader alone within the bounds
    // of every picture read (InProcessPicture.h); TIFF, WebP and the older
    // formats go to the reader program by their mark, or, without one, by the
    // file's extension; anything else is refused. A picture whose header
    // declares more than kMaxPixels, or a side beyond largest when one is
    // given, is refused before decoding. With a format (Qt's name, "png"), a
    // file of that format alone is read, by Qt's own reader: any other content
    // is refused, whatever it is.
    int Load(const QString& localPath, const QByteArray& onlyFormat = QByteArray(), QSize largest = QSize());
    // The same of a file opened and checked before (CheckedFile.h), which
    // every part of the read reads: the name is never opened again.
    int Load(std::shared_ptr<const CCheckedFile> file, const QByteArray& onlyFormat = QByteArray(),
        QSize largest = QSize());
    // How many pixels a picture need be kept at, given its own size; an
    // invalid size: all of them.
    using KeepSize = std::function<QSize(QSize natural)>;
    // A picture file as a label keeps it, read as Load reads it: a picture
    // larger than keep asks for is scaled down, its proportions kept, to the
    // least size that covers that, before anything else is made of it (the
    // pixels a picture element prints at the printer's highest resolution);
    // a JPEG is decoded at the smallest of libjpeg's own reductions (a half,
    // a quarter, an eighth) that still covers it. keep is asked on the
    // calling thread alone.
    // Within a work of its thread (PictureWork.h) a file that failed fails
    // again unread, and a picture the work holds is taken from there when it
    // has the pixels asked for. natural, when given, receives the picture's
    // own size.
    int LoadKept(const QString& localPath, const KeepSize& keep = {}, QSize* natural = nullptr);
    // The least size of a picture of that size's proportions that covers
    // need; the size itself when need asks for as much or more.
    static QSize CoverSize(QSize natural, QSize need);
    // Whether a file reads as a picture that Load takes, told without decoding
    // it where the format allows: a regular file whose mark names one of Qt's
    // formats here, that passes the walk Load makes, whose header that
    // format's reader takes and whose declared size is within the limit. A mark alone is not enough. The
    // older formats have no such check of their header here and are read
    // whole, through the reader program, as Load reads them.
    static bool ReadsAsPicture(const QString& localPath);
    // Brings a loaded image into a form that paints and converts everywhere.
    void FixUpAfterLoad();
    // A decoded picture as it is kept: scaled down to need (its proportions
    // those of natural, as CoverSize gives them) when it is larger, each kept
    // pixel the average of what it covers whatever the picture's format (a
    // palette's or a 1-bit picture as its RGB picture), then fixed up as
    // FixUpAfterLoad does; a null image when there is no memory.
    // The decoded picture may already be smaller than natural (a JPEG
    // decoded at a fraction of its size); it is let go as soon as it is
    // scaled, so that no more than one copy besides it is held.
    static QImage KeptImage(QImage decoded, QSize need);
    static QImage FixedUp(QImage image);
    // The thumbnail beside a label: a PNG image, 24 bits per pixel, written
    // whole or not at all, with no more of the permission bits than those
    // given (WriteFileAtomically).
    bool SaveThumbnail(const QString& localPath, unsigned permissions = 07777) const;

    // Transparent white: the region of all non-white pixels, through which
    // Paint leaves white pixels untouched. It is made once here and kept
    // current through every change of the pixels or the palette, never made
    // again per paint. Load, Create and Free drop it.
    void SetTransparentRegion(bool on);
    bool HasTransparentRegion() const { return m_region; }

    // Stretches the whole bitmap into the destination rectangle (label units
    // of the painter); throughRegion leaves white pixels untouched.
    void Paint(QPainter& painter, const CRect& dest, bool throughRegion = false) const;
    // Copies a rectangle of the source into this bitmap at (0, 0).
    void Combine(const CBitmap& source, const CRect& sourceRect);

private:
    // The read image as this bitmap's own, fixed up; a load code.
    int Take(const QImage& image);
    // The image as the painter draws it fastest, made again only after the
    // pixels or the palette changed.
    const QImage& PaintImage(bool throughRegion) const;

    QImage m_image;
    int m_bits = 0;
    bool m_region = false;
    mutable QImage m_paintCache;
    mutable qint64 m_paintKey = 0;
    mutable bool m_paintThroughRegion = false;
};
