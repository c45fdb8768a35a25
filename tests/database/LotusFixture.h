#pragma once

// Writes small Lotus 1-2-3 worksheets for tests, record by record from the
// published layouts: WKS and WK1 (Releases 1A and 2: BOF, dimensions, LABEL,
// INTEGER, NUMBER, FORMULA and EOF records) and WK3/WK4 (Releases 3 and 4:
// BOF, label and ten-byte number cells, EOF).

#include <QByteArray>
#include <QDate>
#include <QList>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lotusfixture {

struct CellDef {
    enum Kind { Label, Integer, Number, Date, Formula } kind;
    int row;
    int column;
    QByteArray text;    // a label's characters as stored (code page of the file)
    double number = 0;  // an integer's, number's or formula's stored value
    QDate date;
    QByteArray formula; // a formula's compiled code, ending with its return byte
};

inline CellDef Label(int row, int column, const QByteArray& text) { return {CellDef::Label, row, column, text, 0, {}, {}}; }
inline CellDef Integer(int row, int column, int value) { return {CellDef::Integer, row, column, {}, double(value), {}, {}}; }
inline CellDef Number(int row, int column, double value) { return {CellDef::Number, row, column, {}, value, {}, {}}; }
inline CellDef Date(int row, int column, QDate date) { return {CellDef::Date, row, column, {}, 0, date, {}}; }
inline CellDef Formula(int row, int column, double value, const QByteArray& code)
{
    return {CellDef::Formula, row, column, {}, value, {}, code};
}

inline QByteArray U16(int v)
{
    QByteArray b;
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
    return b;
}
inline QByteArray Double8(double v)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8); // the machine is little-endian, like the format
    return b;
}
// The ten-byte extended real of Releases 3 and 4: 64-bit mantissa with its
// integer bit, 15-bit exponent biased by 16383, sign bit.
inline QByteArray Extended10(double v)
{
    QByteArray b(10, '\0');
    if (v == 0)
        return b;
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(v), &exponent);
    const quint64 bits = quint64(std::ldexp(mantissa, 64));
    for (int i = 0; i < 8; ++i)
        b[i] = char((bits >> (8 * i)) & 0xff);
    const int se = (exponent - 1 + 16383) | (v < 0 ? 0x8000 : 0);
    b[8] = char(se & 0xff);
    b[9] = char((se >> 8) & 0xff);
    return b;
}
inline QByteArray Record(int type, const QByteArray& payload) { return U16(type) + U16(int(payload.size())) + payload; }

// Days since 30 December 1899: 1-2-3's date serial (it counts 1900 as a leap year).
inline double Serial(QDate date) { return double(QDate(1899, 12, 30).daysTo(date)); }

// Formula code: a ten-byte-free subset of the Release 2 opcodes.
inline QByteArray FNumber(double v) { return QByteArray(1, '\x00') + Double8(v); }
inline QByteArray FInteger(int v) { return QByteArray(1, '\x05') + U16(v); }
inline QByteArray FOperator(char op) // '+', '-', '*', '/'
{
    return QByteArray(1, op == '+' ? '\x09' : op == '-' ? '\x0a' : op == '*' ? '\x0b' : '\x0c');
}
inline QByteArray FReturn() { return QByteArray(1, '\x03'); }

// A WKS (version 0x0404) or WK1 (0x0406) worksheet. Cells carry the general
// format, dates the day-month-year format.
inline QByteArray Wk1(const QList<CellDef>& cells, int version = 0x0406, const QByteArray& extra = QByteArray())
{
    int lastRow = 0;
    int lastColumn = 0;
    for (const CellDef& c : cells) {
        lastRow = std::max(lastRow, c.row);
        lastColumn = std::max(lastColumn, c.column);
    }
    QByteArray out = Record(0x0000, U16(version)) + extra;
    out += Record(0x0006, U16(0) + U16(0) + U16(lastColumn) + U16(lastRow));
    for (const CellDef& c : cells) {
        const QByteArray at = U16(c.column) + U16(c.row);
        switch (c.kind) {
        case CellDef::Label:
            out += Record(0x000F, QByteArray(1, '\xff') + at + '\'' + c.text + '\0');
            break;
        case CellDef::Integer:
            out += Record(0x000D, QByteArray(1, '\xff') + at + U16(int(c.number)));
            break;
        case CellDef::Number:
            out += Record(0x000E, QByteArray(1, '\xff') + at + Double8(c.number));
            break;
        case CellDef::Date:
            out += Record(0x000E, QByteArray(1, '\x72') + at + Double8(Serial(c.date)));
            break;
        case CellDef::Formula:
            out += Record(0x0010, QByteArray(1, '\xff') + at + Double8(c.number) + U16(int(c.formula.size())) + c.formula);
            break;
        }
    }
    return out + Record(0x0001, QByteArray());
}

// A WK3 (version 0x1000) or WK4 (0x1002) worksheet of labels and numbers on
// sheets 0 to sheets - 1; a cell's column above 255 names its sheet (column / 256).
inline QByteArray Wk3(const QList<CellDef>& cells, int version = 0x1000, int sheets = 1)
{
    QByteArray bof = U16(version) + QByteArray(8, '\0');
    bof.append(char(sheets - 1));
    bof += QByteArray(26 - bof.size(), '\0');
    QByteArray out = Record(0x0000, bof);
    for (const CellDef& c : cells) {
        const QByteArray at = U16(c.row) + char(c.column / 256) + char(c.column % 256);
        if (c.kind == CellDef::Label)
            out += Record(0x0016, at + '\'' + c.text + '\0');
        else
            out += Record(0x0017, at + Extended10(c.number));
    }
    return out + Record(0x0001, QByteArray());
}

} // namespace lotusfixture
