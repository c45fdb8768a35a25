#pragma once

// One chunk of a PNG file, its length and check sum as the format has them:
// for pictures whose shape a test or a benchmark lays out chunk by chunk.
#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

inline QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData() + 4), uInt(chunk.size() - 4))), crc.data());
    return chunk + crc;
}
