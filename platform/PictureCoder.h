#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>

// Which reader of the reader program (quorvane-tables) takes a picture file,
// told from the file's first bytes: the program asks it to pass a file on,
// and the reader program asks it again before it takes a copy of a file that
// only its owner may read.

// The reader program's coder of a file that starts with head (its first
// kPictureHeadSize bytes): by the format's own mark, or, for formats without
// one (PICT, Photo CD's older files, Targa), by the file's extension ("TIFF"
// and "WEBP" for Qt's readers there). Empty: not one of these formats.
inline constexpr int kPictureHeadSize = 2056;
QString ReaderPictureCoder(const QByteArray& head, const QString& suffix);

// Whether a file that starts with head, under that extension, is a picture
// for the coder by more than its name: the coder's own mark, or, for the
// formats told by their extension, a header that their reader takes (a
// Targa's kinds of picture, colour map and depths, a PICT's frame and
// version, Photo CD's whole mark where its reader looks for it). No text,
// in an 8-bit code, UTF-16 or UTF-32, is a Targa or PICT picture by its
// header; a text is a Photo CD picture only where it holds "PCD_IPI" at byte
// 2048 or starts with "PCD_OPA".
bool IsPictureOfCoder(const QByteArray& head, const QString& suffix, const QString& coder);

// What a picture file's first bytes hold, for the tests of its format: a
// mark at a place, and little-endian numbers, which the caller has made sure
// lie within head.
namespace PictureHead
{
inline bool MarkAt(const QByteArray& head, const char* mark, int length, int at = 0)
{
    return head.size() >= at + length && std::memcmp(head.constData() + at, mark, size_t(length)) == 0;
}

inline quint16 Little16(const QByteArray& head, int at)
{
    return qFromLittleEndian<quint16>(head.constData() + at);
}

inline quint32 Little32(const QByteArray& head, int at)
{
    return qFromLittleEndian<quint32>(head.constData() + at);
}
}
