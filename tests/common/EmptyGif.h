#pragma once

// A two-colour GIF of 34 bytes that declares width x height pixels and holds
// none (its codes clear the table and end): a picture that costs its reader
// all of its declared pixels, for a test or a benchmark of a label's memory.
#include <QByteArray>

inline QByteArray EmptyGif(quint16 width, quint16 height)
{
    QByteArray gif("GIF89a");
    const auto le16 = [&gif](quint16 v) {
        gif += char(v & 0xFF);
        gif += char(v >> 8);
    };
    le16(width);
    le16(height);
    // A table of two colours, black and white.
    gif += QByteArray::fromHex("800000000000ffffff");
    gif += char(0x2C);
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    // No table of its own; codes two bits wide; one block of a clear and an
    // end code; the end of the blocks and of the file.
    gif += QByteArray::fromHex("0002012c003b");
    return gif;
}

// A GIF of one black pixel at (left, top) on a logical screen of width x
// height pixels (of the white of its table's second colour, which its
// background names): 41 bytes whose decoder makes the whole screen.
inline QByteArray PixelOnAScreenGif(quint16 width, quint16 height, quint16 left = 0, quint16 top = 0)
{
    QByteArray gif("GIF89a");
    const auto le16 = [&gif](quint16 v) {
        gif += char(v & 0xFF);
        gif += char(v >> 8);
    };
    le16(width);
    le16(height);
    // A table of two colours, black and white; the background white.
    gif += QByteArray::fromHex("800100000000ffffff");
    gif += char(0x2C);
    le16(left);
    le16(top);
    le16(1);
    le16(1);
    // Codes two bits wide: a clear, colour 0 and an end code.
    gif += QByteArray::fromHex("0002024401003b");
    return gif;
}
