#pragma once

#include <QByteArray>

// The row coder of ZPL's compressed ASCII graphic form: repeat counts as
// letters, "," and "!" for a row that ends in zeros or ones, ":" for a row
// equal to the one before. One per printer object, cleared at the start of
// every picture so that nothing reaches from one picture into the next.
class CZPLCompressor
{
public:
    void Clear();
    // The row as it is sent: coded when graphic compression is on, else as given.
    const QByteArray& CompressRow(const QByteArray& hexRow);
    // The code of one row of upper-case hexadecimal digits.
    const QByteArray& EncodeRow(const QByteArray& hexRow);
    // The repeat letters for a count: G to Y for 1 to 19, g to z for 20 to 400.
    static QByteArray CountLetters(int count);

    const QByteArray& GetLastCode() const { return m_lastCode; }

private:
    void AppendCount(int count);

    QByteArray m_previousRow;
    QByteArray m_lastCode;
    QByteArray m_zeroMarker;
    QByteArray m_work;
};
