#!/usr/bin/python3
# Writes a shop's price lists as other programs write them, with Python's
# standard library alone:
#   dbase PATH    a dBASE III table with its memo file (PATH with ".dbt"),
#                 laid out byte by byte as dBASE writes them: German prices
#                 in a character field and in a memo field, a number field
#                 with three decimals beside them.
#   xlsx PATH     an Excel workbook whose price column holds number cells and
#                 a text cell, as Excel writes them.
#   sqlite PATH   an SQLite file whose untyped price column holds a REAL, an
#                 INTEGER and texts, with dates written as texts.
# Run with Debian's /usr/bin/python3.
import datetime
import sqlite3
import struct
import sys
import zipfile
from xml.sax.saxutils import escape

# A German shop's prices, as its staff type them.
GERMAN_PRICES = ["1.250,00", "2,50", "19,99", "-1,25", "1.000"]
# Name, type, width, decimals.
DBASE_FIELDS = [("NAME", "C", 10, 0), ("PRICE", "C", 12, 0), ("NOTE", "M", 10, 0), ("AMOUNT", "N", 10, 3)]
DBASE_AMOUNTS = ["1250.000", "2.500", "19.990", "-1.250", "1.000"]
BLOCK = 512


def write_dbase(path):
    memo_path = path[:-4] + ".dbt"
    memos = bytearray(BLOCK)
    blocks = []
    for text in GERMAN_PRICES:
        blocks.append(len(memos) // BLOCK)
        memo = text.encode("cp1252") + b"\x1a\x1a"
        memos += memo + bytes(-len(memo) % BLOCK)
    memos[0:4] = struct.pack("<I", len(memos) // BLOCK)
    today = datetime.date(2026, 7, 5)
    header_length = 32 + 32 * len(DBASE_FIELDS) + 1
    record_length = 1 + sum(width for _, _, width, _ in DBASE_FIELDS)
    out = bytearray(struct.pack("<BBBBIHH20x", 0x83, today.year - 1900, today.month, today.day,
                                len(GERMAN_PRICES), header_length, record_length))
    for name, kind, width, decimals in DBASE_FIELDS:
        out += struct.pack("<11sc4xBB14x", name.encode("ascii"), kind.encode("ascii"), width, decimals)
    out += b"\x0d"
    for i, price in enumerate(GERMAN_PRICES):
        values = ["P%d" % (i + 1), price, str(blocks[i]), DBASE_AMOUNTS[i]]
        out += b" "
        for (name, kind, width, decimals), text in zip(DBASE_FIELDS, values):
            value = text.encode("cp1252")
            assert len(value) <= width
            out += value.ljust(width) if kind == "C" else value.rjust(width)
    out += b"\x1a"
    with open(path, "wb") as f:
        f.write(out)
    with open(memo_path, "wb") as f:
        f.write(memos)


# The price column: number cells, and one text cell among them.
XLSX_PRICES = [-3.839, "n/a", 1250.5, 0.1234567890123456]


def write_xlsx(path):
    strings = ["Name", "Price", "n/a"] + ["P%d" % (i + 1) for i in range(len(XLSX_PRICES))]
    rows = ['<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>']
    for i, price in enumerate(XLSX_PRICES):
        r = i + 2
        name = '<c r="A%d" t="s"><v>%d</v></c>' % (r, strings.index("P%d" % (i + 1)))
        if isinstance(price, str):
            cell = '<c r="B%d" t="s"><v>%d</v></c>' % (r, strings.index(price))
        else:
            # Excel writes a number's shortest digits that read back as the double.
            cell = '<c r="B%d"><v>%s</v></c>' % (r, repr(price).upper())
        rows.append('<row r="%d">%s%s</row>' % (r, name, cell))
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    head = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
    parts = {
        "[Content_Types].xml": head +
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/sharedStrings.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
            '</Types>',
        "_rels/.rels": head +
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" '
            'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
            'Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": head +
            '<workbook xmlns="%s" xmlns:r="%s"><sheets>'
            '<sheet name="Prices" sheetId="1" r:id="rId1"/></sheets></workbook>' % (main, rel),
        "xl/_rels/workbook.xml.rels": head +
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" '
            'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
            'Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" '
            'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
            'Target="sharedStrings.xml"/></Relationships>',
        "xl/sharedStrings.xml": head +
            '<sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>' % (
                main, len(strings), len(strings), "".join("<si><t>%s</t></si>" % escape(s) for s in strings)),
        "xl/worksheets/sheet1.xml": head +
            '<worksheet xmlns="%s" xmlns:r="%s"><sheetData>%s</sheetData></worksheet>' % (main, rel, "".join(rows)),
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text.encode("utf-8"))


# The price column holds each value in the storage class Python hands it in:
# a REAL, an INTEGER, German texts. The dates are texts, one with an offset.
SQLITE_ROWS = [
    (1, "real", 2.5, "2026-12-17T10:30:00+01:00"),
    (2, "integer", 3, "2026-12-17 10:30:00"),
    (3, "thousands", "1.250,00", "2026-12-17"),
    (4, "cents", "2,50", "2026-12-17T23:30:00+09:00"),
    (5, "tiny", 4.7e-9, None),
    (6, "long", 0.1234567, None),
]


def write_sqlite(path):
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE prices (Id INTEGER PRIMARY KEY, Name TEXT, Price, Stamp DATETIME)")
    db.executemany("INSERT INTO prices VALUES (?, ?, ?, ?)", SQLITE_ROWS)
    db.commit()
    db.close()


if __name__ == "__main__":
    writers = {"dbase": write_dbase, "xlsx": write_xlsx, "sqlite": write_sqlite}
    if len(sys.argv) != 3 or sys.argv[1] not in writers:
        sys.exit("usage: write-prices.py dbase|xlsx|sqlite PATH")
    writers[sys.argv[1]](sys.argv[2])
