#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QIODevice;

// The program's own walk through the structure of a picture file that Qt's
// readers decode in the program (PNG, JPEG, BMP, GIF, ICO and CUR), before a
// decoder sees a byte of it. The walk reads the file itself, only as far as
// the structure needs and never past what the decoder is to get: it finds the
// declared size, bounds what a decoder would do beyond the pixels, and says
// which bytes the decoder gets: only those that make the first picture.
//
// - PNG: the chunks that make the pixels (the critical ones and the
//   transparency); text, colour and other ancillary chunks are passed over
//   unread, so no compressed text is ever inflated. The image data goes to
//   the decoder inflated by the program, never more than the rows need, in
//   stored blocks: whatever the stream holds past the rows is never inflated.
//   The transparent colour of a picture of 16-bit RGB samples goes to the
//   layout instead of the decoder (PictureLayout::transparentRgb16).
// - JPEG: at most kMaxJpegScans scans, covering at most kMaxJpegScanBlocks
//   blocks of eight by eight samples among them; each scan is a read of its
//   own, so that a stopped read stops within one scan. Arithmetic coding is
//   not read: libjpeg decodes it at several times the cost of the same
//   picture's Huffman coding, and pictures do not use it.
// - GIF: the header, the colour table and the first image with its graphic
//   control; its codes end where they fill the image's frame, and at most a
//   byte and a half for each of its pixels (and kGifSlackBytes) go on.
// - ICO and CUR: the first entry, the only one read; its size is that of its
//   own header (or of the PNG it holds, which is then read as a PNG), and its
//   rows must lie in the file.
// - BMP: its header's size.
//
// The bytes a picture hands its decoder are at most kPictureSlackBytes plus
// kPictureFileBytesPerPixel for each pixel its header declares.
inline constexpr qint64 kPictureSlackBytes = 16LL * 1024 * 1024;
inline constexpr qint64 kPictureFileBytesPerPixel = 16;

// Progressive JPEG: encoders write a few dozen scans at the most. The blocks
// are those of some thirty passes over a grey picture of the largest size.
inline constexpr int kMaxJpegScans = 1000;
inline constexpr qint64 kMaxJpegScanBlocks = 32LL * 1000 * 1000;

// A well-formed GIF image needs at most a 12-bit code, a byte and a half, for
// each of its pixels.
inline constexpr qint64 kGifSlackBytes = 256;

// One stretch of what the decoder reads, in order; the decoder never gets
// more than one in one read.
struct PicturePart {
    enum class Kind {
        kFile, // bytes of the file: length of them at offset
        kOwn, // the program's own bytes
        kPngRows, // a PNG's run of image data chunks, the file's length bytes
                  // from offset, handed on as image data chunks of the rows'
                  // rows bytes, inflated, in stored blocks
    };
    Kind kind = Kind::kFile;
    qint64 offset = 0;
    qint64 length = 0;
    QByteArray own;
    qint64 rows = 0;
};

struct PictureLayout {
    // Qt's format that decodes the parts: the file's own, or "png" for an
    // icon whose first entry is a PNG picture.
    QByteArray decoder;
    // Invalid until the walk reached the header.
    QSize size;
    std::vector<PicturePart> parts;
    // A PNG of 16-bit RGB samples with one transparent colour: its red,
    // green and blue, as libpng takes the chunk (the first whole one before
    // the image data, of six bytes and a right check sum). Qt's reader makes
    // such a picture of 16-bit samples with alpha but has libpng write the
    // rows without it, three samples a pixel where it reads four: the
    // pixels shift, and the last quarter of each row is whatever the heap
    // held. So the decoder never gets the chunk; it reads the opaque
    // picture, which it reads right, and the program makes the pixels of
    // this colour transparent itself.
    std::optional<std::array<quint16, 3>> transparentRgb16;
};

enum class PictureWalk {
    kReadable,
    kDamaged, // a structure no decoder takes
    kBeyondBounds, // more scans, scanned blocks or bytes than the bounds allow
    kStopped, // the read's bounds ended the walk
};

// The bytes the decoder reads of a part.
qint64 PicturePartSize(const PicturePart& part);

// file: open, of random access. format: Qt's name, as InProcessPictureFormat
// tells it. stopped, asked before each read of the file: whether the read's
// bounds are over.
PictureWalk WalkPicture(
    const QByteArray& format, QIODevice& file, const std::function<bool()>& stopped, PictureLayout& layout);

// The opaque picture Qt's reader made of a PNG of 16-bit RGB samples whose
// transparent colour the walk took (PictureLayout::transparentRgb16), with
// the pixels of that colour made transparent: what the file holds. A null
// image where the decoder made a picture of another kind.
QImage WithTransparentRgb16(QImage opaque, const std::array<quint16, 3>& colour);
