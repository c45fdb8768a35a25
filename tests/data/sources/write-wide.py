#!/usr/bin/python3
# Writes data files that hold wide numbers and texts that look like numbers,
# as other programs write them, with Python's standard library alone:
#   dbase PATH  a dBASE III table laid out byte by byte as dBASE writes one:
#               number fields right-aligned in blanks, the decimals the
#               field declares always written.
#   xlsx PATH   an Excel workbook whose sheet holds number cells written as
#               Excel writes them (the shortest digits that read back as the
#               double, "1.2345678901234568E+17"), shared strings, and a text
#               column with a cell longer than 255 characters.
# Run with Debian's /usr/bin/python3.
import datetime
import struct
import sys
import zipfile
from xml.sax.saxutils import escape

# Name, type, width, decimals; then the records as dBASE writes their texts.
DBASE_FIELDS = [("ICCID", "N", 20, 0), ("AMOUNT", "N", 18, 2), ("QTY", "N", 5, 0),
                ("RATE", "F", 10, 4), ("PRICE", "N", 8, 2), ("NAME", "C", 12, 0)]
DBASE_RECORDS = [
    ("89490200001234567890", "1234567890123.45", "42", "0.1250", "12.50", "first"),
    ("89490200001234567891", "-0.05", "7", "2.5000", "3.99", "second"),
]

LONG_TEXT = "Zutaten: " + "Weizenmehl, Wasser, Salz, Hefe; " * 9
# The text column's values, one a row, and the number cells beside them.
XLSX_TEXTS = ["00123", "000000000000000001", "89490200001234567890", "1.50", "+5", "1e3", "-0", LONG_TEXT]
XLSX_CODES = [123456789012345000, 89490200001234567890]
XLSX_SUMS = [0.1 + 0.2, 2.5]


def write_dbase(path):
    today = datetime.date(2024, 5, 17)
    header_length = 32 + 32 * len(DBASE_FIELDS) + 1
    record_length = 1 + sum(width for _, _, width, _ in DBASE_FIELDS)
    out = bytearray(struct.pack("<BBBBIHH20x", 0x03, today.year - 1900, today.month, today.day,
                                len(DBASE_RECORDS), header_length, record_length))
    for name, kind, width, decimals in DBASE_FIELDS:
        out += struct.pack("<11sc4xBB14x", name.encode("ascii"), kind.encode("ascii"), width, decimals)
    out += b"\x0d"
    for record in DBASE_RECORDS:
        out += b" "
        for (name, kind, width, decimals), text in zip(DBASE_FIELDS, record):
            value = text.encode("cp1252")
            assert len(value) <= width
            out += value.ljust(width) if kind == "C" else value.rjust(width)
    out += b"\x1a"
    with open(path, "wb") as f:
        f.write(out)


def excel_number(value):
    # Excel writes a number's shortest digits that read back as the double.
    return repr(float(value)).upper()


def write_xlsx(path):
    strings = ["Code", "Sum", "Memo", "Ref", "A-1"] + XLSX_TEXTS
    rows = []
    def cell_string(ref, text):
        return '<c r="%s" t="s"><v>%d</v></c>' % (ref, strings.index(text))
    def cell_number(ref, value):
        return '<c r="%s"><v>%s</v></c>' % (ref, excel_number(value))
    rows.append('<row r="1" spans="1:4">%s</row>' % "".join(
        cell_string(c + "1", t) for c, t in zip("ABCD", ["Code", "Sum", "Memo", "Ref"])))
    for i, text in enumerate(XLSX_TEXTS):
        r = i + 2
        cells = []
        if i < len(XLSX_CODES):
            cells.append(cell_number("A%d" % r, XLSX_CODES[i]))
            cells.append(cell_number("B%d" % r, XLSX_SUMS[i]))
        cells.append(cell_string("C%d" % r, text))
        if i == 0:
            cells.append(cell_string("D%d" % r, "A-1"))
        elif i == 1:
            cells.append(cell_number("D%d" % r, XLSX_CODES[0]))
        rows.append('<row r="%d" spans="1:4">%s</row>' % (r, "".join(cells)))
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/styles.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
            '<Override PartName="/xl/sharedStrings.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
            '</Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" '
            'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
            'Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<workbook xmlns="%s" xmlns:r="%s"><sheets>'
            '<sheet name="Wide" sheetId="1" r:id="rId1"/></sheets></workbook>' % (main, rel),
        "xl/_rels/workbook.xml.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" '
            'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
            'Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" '
            'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" '
            'Target="styles.xml"/>'
            '<Relationship Id="rId3" '
            'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
            'Target="sharedStrings.xml"/></Relationships>',
        "xl/styles.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<styleSheet xmlns="%s"><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
            '<fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
            '<borders count="1"><border/></borders>'
            '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
            '<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>'
            '</styleSheet>' % main,
        "xl/sharedStrings.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>' % (
                main, len(strings), len(strings),
                "".join('<si><t xml:space="preserve">%s</t></si>' % escape(s) for s in strings)),
        "xl/worksheets/sheet1.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<worksheet xmlns="%s" xmlns:r="%s"><dimension ref="A1:D%d"/><sheetData>%s</sheetData></worksheet>' % (
                main, rel, len(XLSX_TEXTS) + 1, "".join(rows)),
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text.encode("utf-8"))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("dbase", "xlsx"):
        sys.exit("usage: write-wide.py dbase|xlsx PATH")
    (write_dbase if sys.argv[1] == "dbase" else write_xlsx)(sys.argv[2])
