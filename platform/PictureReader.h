#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "platform/CheckedFile.h"
#include "platform/PictureCoder.h"

// The older picture formats that the choosers offer and Qt's readers do not
// read (Photoshop, Encapsulated PostScript, Photo CD, PICT, SUN Raster, PCX and
// DCX, Windows metafiles, WordPerfect Graphics; enhanced metafiles, AVI's first
// frame, Microsoft Paint, FlashPix and Targa), and TIFF and WebP through Qt's
// own readers, are decoded in the reader program (quorvane-tables), so that a
// damaged file that crashes, hangs or floods a decoder only ends that process;
// the picture comes back as checked pixels.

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
// The reader reads the file as it was opened and checked (CheckedFile.h); by
// a name, the file is opened so first.
int ReadPictureThroughReader(const CCheckedFile& file, const QString& coder, QImage& image);
int ReadPictureThroughReader(const QString& localPath, const QString& coder, QImage& image);

// Why the reader program refused the file in its last read of it, as it said
// it, or why the file was not read at all (the reader could not be started,
// or the program could not open the file): the part of the error after
// "cannot be read: ", made plain text of one
// line (no control, formatting or private characters, white space as one
// space) of at most kReaderReasonLength characters. Empty when it gave none,
// was never asked, or the file changed since (a reason is kept by the file's
// name, size and time of change, for the last reads only). The reader runs
// what a hostile file makes it run: its words are shown, never obeyed.
inline constexpr int kReaderReasonLength = 200;
QString ReaderRefusalReason(const QString& localPath);
// Whether that reason says the file was not read at all (the reader could not
// be started, or the program could not open the file), rather than why its
// reader refused what it read.
bool ReaderLeftUnread(const QString& localPath);
// The program could not open the file itself (or no longer has a reason for
// it, when unopened is false): the reason its next message gives.
void KeepUnopenedReason(const QString& localPath, bool unopened, bool mayNot);
// The reason in a reader's error text, made safe as above; empty when it
// holds none.
QString ReaderReasonOf(const QString& error);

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
