#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The pictures that Qt's readers decode in the program itself (PNG, JPEG,
// BMP, GIF, ICO and CUR) are read within the bounds of every picture read:
//
// - the file's structure is walked first by the program's own code
//   (PictureWalk.h), which reads only what the structure needs, finds the
//   declared size, refuses more than the bounds allow and chooses the parts
//   of the file the decoder gets, so that nothing is decoded beyond the first
//   picture's pixels; the decoder reads those parts from the file itself;
// - the walk and the decoding keep the reader program's bounds, from before
//   the file is opened, on the decoding thread: ten seconds of its processor
//   time and the picture clock (PictureReadClockMs) from the read's start,
//   or what is left of its work's allowance when less (PictureWork.h,
//   ReadBounds.h), which are looked at before each read of the file; past
//   them every further read fails, which ends the walk, and the decoder
//   within one scan of a JPEG, one chunk of a PNG, one row of a bitmap;
// - on the window's thread the decoder runs on a thread of its own; after half
//   a second, the window's events go on and a progress window with Cancel
//   takes the input, as while the reader program runs. Elsewhere (the label
//   browser's readers of thumbnails), and for a read bounded by largest (a
//   thumbnail, short by its bounds), the caller's thread decodes.

// The first picture of such a file, of Qt's format (its name, as
// InProcessPictureFormat tells it); a picture larger than largest (when
// valid) is refused before it is decoded. A load code of CBitmap: kLoadOk,
// kLoadBadFormat, kLoadTooLarge, kLoadCancelled, kLoadTimedOut or
// kLoadOutOfProcessorTime, or within a work kLoadWorkTimedOut or
// kLoadWorkOutOfProcessorTime.
int ReadPictureInProcess(const QString& localPath, const QByteArray& format, QSize largest, QImage& image);

// Whether such a file passes every check made before its pixels are decoded:
// the walk, the bytes its declared size allows, and the decoder's reading of
// the header. Nothing is decoded.
bool ChecksAsPictureInProcess(const QString& localPath, const QByteArray& format);
