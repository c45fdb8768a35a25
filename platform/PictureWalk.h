#pragma once

#include <QByteArray>
#include <QSize>

#include <vector>

// The program's own walk through the structure of a picture file that Qt's
// readers decode in the program (PNG, JPEG, BMP, GIF, ICO and CUR), before a
// decoder sees a byte of it. The walk finds the declared size and bounds what
// a decoder would do beyond the pixels, and it says which bytes the decoder
// gets: only those that make the first picture.
//
// - PNG: the chunks that make the pixels (the critical ones and the
//   transparency); text, colour and other ancillary chunks are never handed
//   on, so no compressed text is ever inflated.
// - JPEG: at most kMaxJpegScans scans, covering at most kMaxJpegScanBlocks
//   blocks of eight by eight samples among them; each scan is a read of its
//   own, so that a stopped read stops within one scan.
// - GIF: the header, the colour table and the first image with its graphic
//   control; what follows never reaches the decoder.
// - ICO and CUR: the first entry, the only one read; its size is that of its
//   own header (or of the PNG it holds, which is then read as a PNG), and its
//   rows must lie in the file.
// - BMP: its header's size.
//
// A walk of a file's first part (whole false) stops where the bytes end and
// refuses only what those bytes already show.

// Progressive JPEG: encoders write a few dozen scans at the most. The blocks
// are those of some thirty passes over a grey picture of the largest size.
inline constexpr int kMaxJpegScans = 1000;
inline constexpr qint64 kMaxJpegScanBlocks = 32LL * 1000 * 1000;

// One stretch of the file, in the order the decoder reads them. The decoder
// never gets more than one stretch in one read.
struct PicturePart {
    qsizetype offset = 0;
    qsizetype length = 0;
};

struct PictureLayout {
    // Qt's format that decodes the parts: the file's own, or "png" for an
    // icon whose first entry is a PNG picture.
    QByteArray decoder;
    // Invalid until the walk reached the header.
    QSize size;
    std::vector<PicturePart> parts;
    // Bytes of the program's own after the parts (a GIF's end).
    QByteArray tail;
};

enum class PictureWalk {
    kReadable,
    kDamaged, // a structure no decoder takes
    kBeyondBounds, // more scans or scanned blocks than the bounds allow
};

// format: Qt's name, as InProcessPictureFormat tells it.
PictureWalk WalkPicture(const QByteArray& format, const QByteArray& bytes, bool whole, PictureLayout& layout);
