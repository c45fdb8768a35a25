#pragma once

#include <QByteArray>

// A GIF89a of a logical screen of width x height pixels with a table of two
// colours, black and white, then one frame at (left, top) of the given size
// whose LZW data (minimum code size, then the blocks and their end) follows.
inline QByteArray GifOfOneFrame(quint16 width, quint16 height, const char* tableHex, quint16 left, quint16 top,
                                quint16 frameWidth, quint16 frameHeight, const char* dataHex)
{
    QByteArray gif("GIF89a");
    const auto le16 = [&gif](quint16 v) {
        gif += char(v & 0xFF);
        gif += char(v >> 8);
    };
    le16(width);
    le16(height);
    gif += QByteArray::fromHex(tableHex);
    gif += char(0x2C);
    le16(left);
    le16(top);
    le16(frameWidth);
    le16(frameHeight);
    // No table of its own, then the frame's data and the end of the file.
    gif += char(0);
    gif += QByteArray::fromHex(dataHex);
    gif += char(0x3B);
    return gif;
}

// A two-colour GIF of 34 bytes that declares width x height pixels and holds
// none (its codes clear the table and end): a picture that costs its reader
// all of its declared pixels, for a test or a benchmark of a label's memory.
inline QByteArray EmptyGif(quint16 width, quint16 height)
{
    // Screen flags: a global table of two colours; background colour 0.
    // Codes two bits wide: one block of a clear and an end code.
    return GifOfOneFrame(width, height, "800000000000ffffff", 0, 0, width, height, "02012c00");
}

// A GIF of one black pixel at (left, top) on a logical screen of width x
// height pixels (of the white of its table's second colour, which its
// background names): 35 bytes whose decoder makes the whole screen.
inline QByteArray PixelOnAScreenGif(quint16 width, quint16 height, quint16 left = 0, quint16 top = 0)
{
    // The background is colour 1, white. Codes two bits wide: a clear,
    // colour 0 and an end code.
    return GifOfOneFrame(width, height, "800100000000ffffff", left, top, 1, 1, "0202440100");
}
