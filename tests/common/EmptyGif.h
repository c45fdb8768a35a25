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
