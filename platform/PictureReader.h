#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The older picture formats that the choosers offer and Qt's readers do not
// read (Photoshop, Encapsulated PostScript, Photo CD, PICT, SUN Raster, PCX and
// DCX, Windows metafiles, WordPerfect Graphics; enhanced metafiles, AVI's first
// frame, Microsoft Paint, FlashPix and Targa), and TIFF and WebP through Qt's
// own readers, are decoded in the reader program (quorvane-tables), so that a
// damaged file that crashes, hangs or floods a decoder only ends that process;
// the picture comes back as checked pixels.

// The reader program's coder of a file that starts with head (its first
// kPictureHeadSize bytes): by the format's own mark, or, for formats without
// one (PICT, Photo CD's older files, Targa), by the file's extension ("TIFF"
// and "WEBP" for Qt's readers there). Empty: not one of these formats.
inline constexpr int kPictureHeadSize = 2056;
QString ReaderPictureCoder(const QByteArray& head, const QString& suffix);

// The format of Qt's (its name) that reads a file starting with head in the
// program itself: PNG, JPEG, BMP, GIF, ICO and CUR, by the format's own mark
// (InProcessPicture.h). Empty for every other file.
QByteArray InProcessPictureFormat(const QByteArray& head);

// Reads the first picture of such a file through the reader program, its
// transparent parts on white; a load code of CBitmap (kLoadOk, kLoadBadFormat,
// kLoadTooLarge, kLoadCancelled, kLoadTimedOut, kLoadOutOfProcessorTime).
// Within a work of the calling thread (PictureWork.h) the reader gets no more
// time than is left of the work's allowance (a read stopped by that ends with
// kLoadWorkTimedOut or kLoadWorkOutOfProcessorTime), its time counts against
// it, and a Cancel cancels the work.
int ReadPictureThroughReader(const QString& localPath, const QString& coder, QImage& image);

// The time on the clock one picture's read may take, in milliseconds: a
// minute, unless a test sets another figure (below 0: the program's own).
// The clock counts less the time the read waited for a processor
// (ProcessTimes.h): a busy machine does not end a read, its processor time
// does.
qint64 PictureReadClockMs();
void SetPictureReadClockMs(qint64 ms);
// The processor time one picture's read may take (the reader's and the
// programs' it starts, together), in milliseconds: thirty seconds, unless a
// test sets another figure (below 0: the program's own).
qint64 PictureReadProcessorMs();
void SetPictureReadProcessorMs(qint64 ms);
