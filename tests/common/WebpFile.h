#pragma once

// WebP files laid out chunk by chunk, for tests and benchmarks: a lossless
// picture of one colour of any size in a few bytes, and the extended form
// around chunks.
#include <QByteArray>
#include <QtEndian>

// A chunk, its size little-endian, padded to an even length.
inline QByteArray WebpChunk(const char* fourcc, const QByteArray& payload)
{
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(quint32(payload.size()), size.data());
    return QByteArray(fourcc, 4) + size + payload + QByteArray(payload.size() & 1, '\0');
}

// A whole file around its chunks.
inline QByteArray WebpFile(const QByteArray& chunks)
{
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(quint32(4 + chunks.size()), size.data());
    return QByteArray("RIFF") + size + "WEBP" + chunks;
}

// The lossless chunk of a picture of one grey: no transform, no colour
// cache, and five prefix codes of one symbol each (green, red, blue, alpha,
// distance), so that no pixel takes a bit.
inline QByteArray FlatLosslessChunk(int width, int height, uchar grey)
{
    QByteArray bits;
    int used = 0;
    const auto put = [&](quint32 value, int count) {
        for (int i = 0; i < count; ++i, ++used) {
            if (used % 8 == 0)
                bits.append('\0');
            bits[bits.size() - 1] = char(uchar(bits.back()) | (((value >> i) & 1) << (used % 8)));
        }
    };
    put(0x2F, 8);
    put(quint32(width - 1), 14);
    put(quint32(height - 1), 14);
    put(0, 1); // no alpha
    put(0, 3); // version
    put(0, 1); // no transform
    put(0, 1); // no colour cache
    put(0, 1); // one group of prefix codes
    for (int symbol : { int(grey), int(grey), int(grey), 255 }) {
        put(1, 1); // a simple code
        put(0, 1); // of one symbol
        put(1, 1); // of eight bits
        put(quint32(symbol), 8);
    }
    put(1, 1);
    put(0, 1);
    put(0, 1); // a distance of one bit
    put(0, 1);
    return WebpChunk("VP8L", bits);
}

inline QByteArray FlatLosslessWebp(int width, int height, uchar grey)
{
    return WebpFile(FlatLosslessChunk(width, height, grey));
}
