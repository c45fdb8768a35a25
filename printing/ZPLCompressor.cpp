#include "printing/ZPLCompressor.h"

#include "app/core/Preferences.h"

void CZPLCompressor::Clear()
{
    m_previousRow.clear();
    m_lastCode.clear();
    m_zeroMarker.clear();
}

const QByteArray& CZPLCompressor::CompressRow(const QByteArray& hexRow)
{
    if (g_ZPLCompression)
        return EncodeRow(hexRow);
    m_work = hexRow;
    return m_work;
}

namespace
{

// Writes the repeat letters of count at out; answers the end.
char* PutCount(char* out, int count)
{
    const int twenties = count / 20;
    const int rest = count % 20;
    if (twenties > 0) {
        const int multiple = 20 * twenties;
        for (int z = multiple / 400; z > 0; --z)
            *out++ = 'z';
        if (multiple % 400 != 0)
            *out++ = char('g' + multiple % 400 / 20 - 1);
    }
    if (rest > 0)
        *out++ = char('G' + rest - 1);
    return out;
}

} // namespace

void CZPLCompressor::AppendCount(int count)
{
    char letters[16];
    m_work.append(letters, PutCount(letters, count) - letters);
}

QByteArray CZPLCompressor::CountLetters(int count)
{
    CZPLCompressor coder;
    coder.AppendCount(count);
    return coder.m_work;
}

const QByteArray& CZPLCompressor::EncodeRow(const QByteArray& hexRow)
{
    m_work.clear();
    if (!m_previousRow.isEmpty() && hexRow == m_previousRow) {
        m_work = ":";
        m_lastCode = m_work;
        return m_work;
    }
    const char* digits = hexRow.constData();
    const qsizetype n = hexRow.size();
    qsizetype firstNonZero = 0;
    while (firstNonZero < n && digits[firstNonZero] == '0')
        ++firstNonZero;
    if (firstNonZero == n) {
        m_work = m_zeroMarker == "," ? ":" : ",";
        m_zeroMarker = ",";
        m_previousRow = hexRow;
        m_lastCode = m_work;
        return m_work;
    }
    // No code is longer than its row and a few letters.
    m_work.resize(2 * n + 8);
    char* const begin = m_work.data();
    char* out = begin;
    qsizetype i = 0;
    while (i < n) {
        const char digit = digits[i];
        qsizetype end = i + 1;
        while (end < n && digits[end] == digit)
            ++end;
        const int run = int(end - i);
        if (run >= 2 && end == n && (digit == '0' || digit == 'F')) {
            // The rest of the row is zeros or ones.
            *out++ = digit == '0' ? ',' : '!';
        } else {
            if (run >= 2)
                out = PutCount(out, run);
            *out++ = digit;
        }
        i = end;
    }
    m_work.resize(out - begin);
    m_previousRow = hexRow;
    m_zeroMarker = m_work;
    m_lastCode = m_work;
    return m_work;
}
