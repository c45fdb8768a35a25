#pragma once

// A PNG's image data that goes on past its rows: what libpng would inflate to
// the end, however far, after the rows it needs.
#include <QByteArray>
#include <QtEndian>

// Bits packed from a byte's lowest bit up, as deflate and GIF's LZW pack them;
// a deflate Huffman code goes from its highest bit.
class CLowFirstBits
{
public:
    void Put(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i)
            Bit((value >> i) & 1);
    }
    void PutCode(quint32 code, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            Bit((code >> i) & 1);
    }
    QByteArray Bytes() const { return m_used ? m_bytes + char(m_byte) : m_bytes; }

private:
    void Bit(quint32 bit)
    {
        m_byte |= uchar(bit << m_used);
        if (++m_used == 8) {
            m_bytes += char(m_byte);
            m_byte = 0;
            m_used = 0;
        }
    }
    QByteArray m_bytes;
    uchar m_byte = 0;
    int m_used = 0;
};

// A zlib stream of rows followed by copies of 258 bytes, each in 13 bits
// (the fixed code of length 258 and of distance 1): image data that inflates
// to some 160 times its size past the rows.
inline QByteArray StreamPastTheRows(const QByteArray& rows, qint64 copies)
{
    CLowFirstBits bits;
    bits.Put(0, 1); // a stored block of the rows, not the last
    bits.Put(0, 2);
    QByteArray stream = QByteArray("\x78\x01", 2) + bits.Bytes();
    QByteArray lengths(4, '\0');
    qToLittleEndian<quint16>(quint16(rows.size()), lengths.data());
    qToLittleEndian<quint16>(quint16(~rows.size()), lengths.data() + 2);
    stream += lengths + rows;
    // Then the last block, of fixed codes: a literal 0, from which the copies
    // copy, and a first copy, 24 bits in all; then the copies eight to 13
    // bytes.
    CLowFirstBits start;
    start.Put(1, 1);
    start.Put(1, 2);
    start.PutCode(0b00110000, 8);
    start.PutCode(0b11000101, 8);
    start.Put(0, 5);
    CLowFirstBits eight;
    for (int i = 0; i < 8; ++i) {
        eight.PutCode(0b11000101, 8);
        eight.Put(0, 5);
    }
    stream += start.Bytes();
    const QByteArray run = eight.Bytes();
    QByteArray copiesBytes;
    copiesBytes.reserve(run.size() * (copies / 8));
    for (qint64 i = 0; i < copies / 8; ++i)
        copiesBytes += run;
    stream += copiesBytes;
    CLowFirstBits end;
    end.PutCode(0, 7); // the end of the block
    stream += end.Bytes() + QByteArray(4, '\0');
    return stream;
}
