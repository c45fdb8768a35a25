#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

#include "platform/Bitmap.h"
#include "platform/CheckedFile.h"

// The pictures that Qt's readers decode in the program itself (PNG, JPEG,
// BMP, GIF, ICO and CUR) are read within the bounds of every picture read:
//
// - the file's structure is walked first by the program's own code
//   (PictureWalk.h), which reads only what the structure needs, finds the
//   declared size, refuses more than the bounds allow and chooses the parts
//   of the file the decoder gets, so that nothing is decoded beyond the first
//   picture's pixels; the decoder reads those parts from the file itself;
// - the walk, the decoding and all that is made of the picture after it
//   (its conversion and its scaling to the pixels kept) keep the reader
//   program's bounds, from before the file is opened: its processor time
//   (PictureReadProcessorMs) and the picture clock (PictureReadClockMs) from
//   the read's start, or what is left of its work's allowance when less
//   (PictureWork.h, ReadBounds.h). The decoding thread looks at them before
//   each read of the file, which ends the walk, and the decoder within one
//   scan of a JPEG, one chunk of a PNG, one row of a bitmap; the thread that
//   waits for it looks at them all the while, and stops waiting at once when
//   a bound or a Cancel ends the read;
// - nothing the decoder says of the file is taken before it has read the
//   header, which it has when it declares the size the walk read, and each
//   of its answers is checked against the range it may take; the picture it
//   makes is of the size counted for it, or refused;
// - within a work, the pixels the decoder is to make (known from the header:
//   of a GIF, its whole logical screen, which its decoder makes however
//   small its image) count against its allowance before a pixel is decoded,
//   and the picture is refused unread when they are more than is left;
// - the decoding runs on the program's one decoding thread, which lives as
//   long as the program and decodes one picture at a time; it is none of
//   Qt's pool, so that Qt spreads its conversions and scaling of a large
//   picture over the pool's threads, and the read's processor time is the
//   decoding thread's and what the pool's threads used meanwhile
//   (PoolThreadsTime.h). The calling thread waits. On the window's thread
//   the wait is silent for half a second, then the window's events go on and
//   a progress window with Cancel takes the input (the work's own, where it
//   shows one: a label's open), as while the reader program runs. A Cancel
//   or a bound ends the wait at once; the decoding ends at its next look at
//   its bounds (a JPEG's decoder makes nothing more of the scans it read),
//   lets its memory go before the next one starts, and what it used after
//   the wait ended is charged to the work all the same. A read bounded by
//   largest (a thumbnail, short by its bounds) and a read on a thread of
//   the pool (the label browser's readers of thumbnails, where Qt keeps its
//   work on that thread) decode on the calling thread.

// The first picture of such a file, of Qt's format (its name, as
// InProcessPictureFormat tells it), as it is kept (CBitmap::KeptImage:
// scaled to the pixels keep asks for, all of them without keep, and fixed
// up; keep is asked on the calling thread), natural, when given, receiving
// its own size (a GIF's, its screen's); a JPEG kept smaller is decoded at
// the smallest of libjpeg's reductions that covers what is kept. A picture
// larger than largest (when valid) is refused before it is decoded. A load
// code of CBitmap: kLoadOk, kLoadBadFormat, kLoadTooLarge, kLoadNoMemory,
// kLoadCancelled, kLoadTimedOut or kLoadOutOfProcessorTime, or within a work
// kLoadWorkTimedOut, kLoadWorkOutOfProcessorTime or
// kLoadWorkOutOfDecodedPixels.
// The file is read as it was opened and checked (CheckedFile.h), and held as
// long as its decoding reads it; by a name, the file is opened so first.
int ReadPictureInProcess(std::shared_ptr<const CCheckedFile> file, const QByteArray& format, QSize largest,
    QImage& image, const CBitmap::KeepSize& keep = {}, QSize* natural = nullptr);
int ReadPictureInProcess(const QString& localPath, const QByteArray& format, QSize largest, QImage& image,
    const CBitmap::KeepSize& keep = {}, QSize* natural = nullptr);

// The pixels a decoding of a picture counts against its work: those the
// decoder makes (decoded), twice where its samples have 16 bits; a JPEG
// decoded at a fraction of its own size (natural) counts at least an eighth
// of its own pixels, whose coefficients are all decoded whatever the scale.
qint64 DecodedPixelCost(QSize natural, QSize decoded, bool jpeg, bool wideSamples);

// The size Qt's JPEG reader is asked for, to decode a JPEG of that size at
// the smallest of libjpeg's own reductions (a half, a quarter, an eighth)
// that is at least need; natural when none is.
QSize JpegDecodeSize(QSize natural, QSize need);

// Whether such a file passes every check made before its pixels are decoded:
// the walk, the bytes its declared size allows, and the decoder's reading of
// the header. Nothing is decoded.
bool ChecksAsPictureInProcess(const CCheckedFile& file, const QByteArray& format);

// The decodings handed to the program's decoding thread that have not
// ended, whether a read still waits for them or not (one that a Cancel or a
// bound ended no longer does): its memory is let go as each one ends.
int InProcessDecodingsUnderWay();
