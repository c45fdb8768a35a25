#pragma once

#include <QByteArray>
#include <QString>

#include "platform/DbTableStream.h"
#include "platform/LocalPath.h"

// The bounds of every picture reader of the reader program: the largest file
// read, the widest or tallest picture (ZPL's largest coordinate) and the
// program's pixel bound.
inline constexpr qint64 kMaxPictureFileBytes = 256LL * 1024 * 1024;
inline constexpr int kMaxPictureSide = 32000;
// Qt's picture of the largest picture as its readers decode 16 bits for each
// of red, green, blue and alpha (a 16-bit PNG's or TIFF's): 8 bytes a pixel.
// Its readers make no larger picture; a TIFF's header that asks for one (in
// floating point, 16 bytes a pixel) is refused as beyond the bounds.
inline constexpr qint64 kMaxDecodedPictureBytes = 8 * kMaxStreamPicturePixels;

inline bool PictureWithinBound(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide
        && width * height <= kMaxStreamPicturePixels;
}

// Transparency has no meaning on a label: a colour value of straight (not
// premultiplied) alpha as it shows laid on white.
inline uchar OnWhite(int value, int alpha)
{
    return uchar((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

inline QString PictureReadError(const QString& path)
{
    return QStringLiteral("The picture '%1' cannot be read.").arg(path);
}

inline QString PictureReadError(const QString& path, const QString& why)
{
    return QStringLiteral("The picture '%1' cannot be read: %2.").arg(path, why);
}

// The whole file, when it is a regular file within the bound; empty otherwise.
// Only what the file holds is taken: the address space set aside for the bound
// would count against the reader's memory limit.
inline QByteArray ReadPictureFile(const QString& path)
{
    QByteArray bytes;
    ReadRegularFile(path, kMaxPictureFileBytes, bytes);
    return bytes;
}
