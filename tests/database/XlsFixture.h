/*
 * Builds a workbook in memory and returns its bytes; saving them is left to the caller.
 * BuildXlsFile takes the record stream from Workbook, pads it to whole 512-byte sectors and puts a
 * header, an allocation table and a directory in front. Workbook writes the global records first
 * and the sheets after them, so sheet positions are filled in later with Put32. Numbers are
 * little-endian throughout.
 */
#pragma once

// Writes small binary Excel workbooks (BIFF8 in a compound file) for tests:
// shared strings, numbers, a date format and one or more sheets, laid out
// record by record since no free tool here writes the format.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstring>

namespace xlsfixture {

// Row and column count from 0.
struct CellDef {
    int row;
    int column;
    QVariant value;    // QString, double, or QDate (written with the date style)
};
struct SheetDef {
    QString name;
    QList<CellDef> cells;
};

// Keeps the low 16 bits: 0x0809 becomes 09 08.
inline void Add16(QByteArray& b, int v)
{
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
inline void Add32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}
// Overwrites four bytes that must already exist at that position.
inline void Put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}
// The length field has 16 bits and nothing here splits a long payload into continuation records,
// so the content must stay small.
inline QByteArray Record(int type, const QByteArray& payload)
{
    QByteArray r;
    Add16(r, type);
    Add16(r, int(payload.size()));
    return r + payload;
}
inline QByteArray Bof(int kind)
{
    QByteArray p;
    Add16(p, 0x0600);
    Add16(p, kind);
    Add16(p, 0x0DBB);
    Add16(p, 0x07CC);
    Add32(p, 0);
    Add32(p, 0x06);
    return Record(0x0809, p);
}
// The zero byte after the length says one byte per character, so the text must fit Latin-1.
inline QByteArray Latin1String16(const QString& s)
{
    QByteArray p;
    Add16(p, int(s.size()));
    p.append('\0');
    p += s.toLatin1();
    return p;
}

inline QByteArray Workbook(const QList<SheetDef>& sheets)
{
    // Distinct texts in order of first use; a cell later stores the index into this list.
    QStringList strings;
    for (const SheetDef& s : sheets)
        for (const CellDef& c : s.cells)
            if (c.value.typeId() == QMetaType::QString && !strings.contains(c.value.toString()))
                strings << c.value.toString();

    QByteArray globals = Bof(0x0005);
    QByteArray p;
    Add16(p, 1252);
    globals += Record(0x0042, p);
    p.clear();
    Add16(p, 0);
    globals += Record(0x0022, p);
    p.clear();
    Add16(p, 164);
    p += Latin1String16(QStringLiteral("dd/mm/yyyy"));
    globals += Record(0x041E, p);
    // Cell styles: 0 to 15 general ones, 16 the date style.
    for (int i = 0; i < 17; ++i) {
        p = QByteArray(20, '\0');
        p[2] = char(i == 16 ? 164 : 0);
        globals += Record(0x00E0, p);
    }
    QList<int> boundSheetAt;
    for (const SheetDef& s : sheets) {
        // The position field comes right after the record's 4-byte type and length.
        boundSheetAt << int(globals.size()) + 4;
        p.clear();
        Add32(p, 0);
        p.append('\0');
        p.append('\0');
        p.append(char(s.name.size()));
        p.append('\0');
        p += s.name.toLatin1();
        globals += Record(0x0085, p);
    }
    p.clear();
    Add32(p, quint32(strings.size()));
    Add32(p, quint32(strings.size()));
    for (const QString& s : strings)
        p += Latin1String16(s);
    globals += Record(0x00FC, p);
    // The stream must outgrow the small-stream limit of the compound file.
    globals += Record(0x005C, QByteArray(4200, ' '));
    globals += Record(0x000A, QByteArray());

    QByteArray stream = globals;
    for (int i = 0; i < sheets.size(); ++i) {
        // The sheet is appended next, so the current stream length is where it starts.
        Put32(stream, boundSheetAt[i], quint32(stream.size()));
        int lastRow = 0, lastColumn = 0;
        for (const CellDef& c : sheets[i].cells) {
            lastRow = std::max(lastRow, c.row);
            lastColumn = std::max(lastColumn, c.column);
        }
        QByteArray sheet = Bof(0x0010);
        p.clear();
        Add32(p, 0);
        // The limits are one past the last used row and column; an empty sheet still states 1 and
        // 1.
        Add32(p, quint32(lastRow + 1));
        Add16(p, 0);
        Add16(p, lastColumn + 1);
        Add16(p, 0);
        sheet += Record(0x0200, p);
        for (const CellDef& c : sheets[i].cells) {
            p.clear();
            Add16(p, c.row);
            Add16(p, c.column);
            if (c.value.typeId() == QMetaType::QString) {
                Add16(p, 15);
                Add32(p, quint32(strings.indexOf(c.value.toString())));
                sheet += Record(0x00FD, p);
            } else {
                double d = c.value.toDouble();
                // Excel's day number counts from 30 December 1899, so 1 January 2000 becomes
                // 36526.
                if (c.value.typeId() == QMetaType::QDate)
                    d = double(QDate(1899, 12, 30).daysTo(c.value.toDate()));
                Add16(p, c.value.typeId() == QMetaType::QDate ? 16 : 15);
                p.append(reinterpret_cast<const char*>(&d), 8);
                sheet += Record(0x0203, p);
            }
        }
        sheet += Record(0x000A, QByteArray());
        stream += sheet;
    }
    return stream;
}

// One stream named "Workbook" in a version 3 compound file.
inline QByteArray BuildXlsFile(const QList<SheetDef>& sheets)
{
    QByteArray stream = Workbook(sheets);
    // Rounds up: 5000 bytes need 10 sectors, 5120 bytes.
    const int sectors = int((stream.size() + 511) / 512);
    stream.append(QByteArray(sectors * 512 - stream.size(), '\0'));
    const quint32 endOfChain = 0xFFFFFFFE, freeSect = 0xFFFFFFFF;

    QByteArray header;
    header += QByteArray::fromHex("D0CF11E0A1B11AE1");
    header += QByteArray(16, '\0');
    Add16(header, 0x003E);
    Add16(header, 0x0003);
    Add16(header, 0xFFFE);
    Add16(header, 9);
    Add16(header, 6);
    header += QByteArray(6, '\0');
    Add32(header, 0);
    Add32(header, 1);          // FAT sectors
    Add32(header, 1);          // first directory sector
    Add32(header, 0);
    Add32(header, 0x1000);     // small-stream limit
    Add32(header, endOfChain); // no small-stream FAT
    Add32(header, 0);
    Add32(header, endOfChain); // no further FAT list
    Add32(header, 0);
    Add32(header, 0);          // the FAT is sector 0
    // The header has 109 slots for allocation sectors; filling the unused 108 brings it to exactly
    // 512 bytes.
    for (int i = 1; i < 109; ++i)
        Add32(header, freeSect);

    QByteArray fat;
    // Sector 0 is this table, sector 1 the directory and the stream starts at 2, so entry 2 + i
    // points to 3 + i.
    Add32(fat, 0xFFFFFFFD);
    Add32(fat, endOfChain);
    for (int i = 0; i < sectors; ++i)
        Add32(fat, i + 1 < sectors ? quint32(3 + i) : endOfChain);
    // One table sector has 128 entries, two of them taken, which limits the stream to 126 sectors.
    while (fat.size() < 512)
        Add32(fat, freeSect);

    auto entry = [](const QString& name, int type, quint32 child, quint32 start, quint32 size) {
        QByteArray e(128, '\0');
        for (int i = 0; i < name.size(); ++i)
            e[2 * i] = char(name[i].unicode());
        // The name length is in bytes and includes the terminator: "Workbook" gives 18.
        e[64] = char(name.isEmpty() ? 0 : (name.size() + 1) * 2);
        e[66] = char(type);
        e[67] = 1;
        Put32(e, 68, 0xFFFFFFFF);
        Put32(e, 72, 0xFFFFFFFF);
        Put32(e, 76, child);
        Put32(e, 116, start);
        Put32(e, 120, size);
        return e;
    };
    QByteArray dir = entry(QStringLiteral("Root Entry"), 5, 1, endOfChain, 0);
    // The directory needs the length before padding, so the stream is built a second time. Four
    // 128-byte entries fill the sector.
    dir += entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 2, quint32(Workbook(sheets).size()));
    dir += entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    dir += entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    return header + fat + dir + stream;
}

}
