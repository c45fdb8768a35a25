#pragma once

#include <QByteArray>
#include <QString>

#include "platform/DbTableStream.h"

// The reader program's own look at a TIFF's or a WebP's header before Qt's
// reader decodes a byte of its pixels: what its decoding would cost is known
// from the header, and a file whose decoding would cost more than the
// largest plain picture's is refused at once, not after the work.
//
// TIFF, classic or BigTIFF (its first picture, the one read): the samples
// its strips or tiles unpack to, at most those of the largest picture at 16
// bits for each of red, green, blue and alpha, and Qt's picture of it no
// larger than kMaxDecodedPictureBytes; at most kMaxTiffPieces strips or tiles, and
// kMaxTiffJpegPieces when each is a JPEG of its own; the compressed bytes of
// all of them together no more than the largest file holds, so that pieces
// that share their bytes cannot make a small file cost a large one's
// reading; only the compressions whose decoding costs what a plain picture's
// does; a JPEG piece only sequential (no progressive, arithmetic or lossless
// coding), each of its components in one scan. A TIFF that Qt's reader
// would read wrong, or refuse only once it has made its picture, is not
// read, and notRead, when given, says why: samples of more than 8 bits in
// separate planes (Qt would read the first plane alone and leave the rest of
// its picture as the memory held it), a pixel of more or fewer samples than
// Qt takes straight into its picture, inks other than CMYK in 8 bits a
// sample, a tile that holds more than the whole picture.
//
// WebP: the canvas (or the picture) within the pixel bound, and an
// animation of at most kMaxWebpFrames frames (all of which the reader's
// container parse lists, though only the first is decoded).
inline constexpr qint64 kMaxTiffSampleBytes = 8 * kMaxStreamPicturePixels;
inline constexpr qint64 kMaxTiffPieces = 1 << 17;
inline constexpr qint64 kMaxTiffJpegPieces = 1 << 14;
inline constexpr qint64 kMaxWebpFrames = 1 << 16;

enum class PictureHeader {
    kReadable,
    kNotRead, // damaged, or a coding or a layout of samples that is not read
    kBeyondBounds,
};
PictureHeader CheckTiffHeader(const QByteArray& file, QString* notRead = nullptr);
PictureHeader CheckWebpHeader(const QByteArray& file);
