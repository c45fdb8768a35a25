#pragma once

// An 8 x 8 PNG whose image data inflates to about that many bytes of zeros,
// far past the 200 bytes its rows take: a thumbnail that costs a reader which
// inflates it whole in proportion to that size, while its file stays about a
// thousandth of it. Made from one flushed megabyte repeated, so that even
// gigabytes take no longer to make than a few megabytes to write.
#include <QByteArray>
#include <QtEndian>

#include <algorithm>

#include <zlib.h>

#include "tests/common/PngChunk.h"

inline QByteArray InflatingPng(qint64 inflatedBytes)
{
    constexpr qint64 kPiece = 1024 * 1024;
    const qint64 pieces = std::max<qint64>(inflatedBytes / kPiece, 2);
    const QByteArray zeros(kPiece, '\0');
    z_stream z {};
    deflateInit(&z, Z_BEST_COMPRESSION);
    // The first piece comes with the stream's header; after a full flush a
    // piece refers to nothing before it, so the second stands for all the others.
    const auto deflatePiece = [&z, &zeros] {
        QByteArray out(int(kPiece), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = uInt(zeros.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FULL_FLUSH);
        out.resize(out.size() - int(z.avail_out));
        return out;
    };
    QByteArray data = deflatePiece();
    const QByteArray piece = deflatePiece();
    deflateEnd(&z);
    data.reserve(data.size() + piece.size() * (pieces - 1) + 6);
    for (qint64 i = 1; i < pieces; ++i)
        data += piece;
    // An empty last block, then the check sum of that many zeros.
    data += QByteArray("\x03\x00", 2);
    QByteArray adler(4, '\0');
    qToBigEndian<quint32>(quint32(((pieces * kPiece) % 65521) << 16 | 1), adler.data());
    data += adler;

    QByteArray header(13, '\0');
    qToBigEndian<quint32>(8, header.data());
    qToBigEndian<quint32>(8, header.data() + 4);
    header[8] = 8; // bits a channel
    header[9] = 2; // colour
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", data)
        + PngChunk("IEND", QByteArray());
}
