#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>
#include <vector>

// A reader of ZPL's graphic forms, written from the language's published
// rules and not from the program's writer: "^FOx,y^GFA,total,total,row bytes,"
// with the rows, and "~DGname,total,row bytes," with the rows, placed by
// "^FOx,y^XGname,1,1^FS". Rows are hexadecimal digits, in the compressed form
// with repeat letters (G to Y for 1 to 19, g to z for 20 to 400, added up), ","
// for a row ending in zeros, "!" for a row ending in ones and ":" for a copy
// of the row above. A set bit is a printed dot.
namespace ZplReader
{

struct Graphic {
    QPoint at;           // the field origin in dots
    int bytesPerRow = 0;
    int rows = 0;
    QImage image;        // Format_Grayscale8, 0 printed, 255 white; bytesPerRow * 8 wide
    QByteArray rowData;  // the row data as sent
    bool graphicField = false; // ^GFA (else a download placed by ^XG)
};

inline int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes rows from data at pos; pos moves past the last character read.
// False on a character the form does not allow.
inline bool DecodeRows(const QByteArray& data, qsizetype& pos, int bytesPerRow, int rows, std::vector<QByteArray>& out)
{
    const int digits = 2 * bytesPerRow;
    QByteArray previous;
    QByteArray row;
    int count = 0;
    while (int(out.size()) < rows) {
        if (pos >= data.size())
            return false;
        const char c = data[pos++];
        if (c >= 'G' && c <= 'Y') {
            count += c - 'G' + 1;
        } else if (c >= 'g' && c <= 'z') {
            count += (c - 'g' + 1) * 20;
        } else if (HexValue(c) >= 0 && !(c >= 'a' && c <= 'f')) {
            row.append(count > 0 ? count : 1, c);
            count = 0;
        } else if (c == ',' || c == '!') {
            row.append(digits - row.size(), c == ',' ? '0' : 'F');
        } else if (c == ':') {
            if (!row.isEmpty())
                return false;
            row = previous;
        } else {
            return false;
        }
        if (row.size() > digits)
            return false;
        if (row.size() == digits) {
            out.push_back(row);
            previous = row;
            row.clear();
        }
    }
    return true;
}

inline QImage RowsToImage(const std::vector<QByteArray>& rows, int bytesPerRow)
{
    QImage image(bytesPerRow * 8, int(rows.size()), QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < int(rows.size()); ++y) {
        uchar* line = image.scanLine(y);
        for (int i = 0; i < bytesPerRow; ++i) {
            const int byte = HexValue(rows[size_t(y)][2 * i]) * 16 + HexValue(rows[size_t(y)][2 * i + 1]);
            for (int b = 0; b < 8; ++b)
                if (byte & (0x80 >> b))
                    line[i * 8 + b] = 0;
        }
    }
    return image;
}

inline int ReadNumber(const QByteArray& data, qsizetype& pos)
{
    int value = 0;
    bool negative = false;
    if (pos < data.size() && data[pos] == '-') {
        negative = true;
        ++pos;
    }
    while (pos < data.size() && data[pos] >= '0' && data[pos] <= '9')
        value = value * 10 + (data[pos++] - '0');
    return negative ? -value : value;
}

inline bool Expect(const QByteArray& data, qsizetype& pos, const char* text)
{
    const QByteArray t(text);
    if (data.mid(pos, t.size()) != t)
        return false;
    pos += t.size();
    return true;
}

// Every graphic of the job's bytes in order; a malformed one ends the list
// with an entry whose image is null.
inline std::vector<Graphic> ReadGraphics(const QByteArray& job)
{
    std::vector<Graphic> graphics;
    qsizetype pos = 0;
    QPoint lastOrigin;
    while (pos < job.size()) {
        if (job.mid(pos, 3) == "^FO") {
            pos += 3;
            lastOrigin.setX(ReadNumber(job, pos));
            if (!Expect(job, pos, ","))
                continue;
            lastOrigin.setY(ReadNumber(job, pos));
            if (job.mid(pos, 5) == "^GFA,") {
                pos += 5;
                Graphic g;
                g.graphicField = true;
                g.at = lastOrigin;
                const int total = ReadNumber(job, pos);
                if (!Expect(job, pos, ",") || ReadNumber(job, pos) != total || !Expect(job, pos, ","))
                    return graphics.push_back({}), graphics;
                g.bytesPerRow = ReadNumber(job, pos);
                if (!Expect(job, pos, ",") || g.bytesPerRow <= 0 || total % g.bytesPerRow != 0)
                    return graphics.push_back({}), graphics;
                g.rows = total / g.bytesPerRow;
                std::vector<QByteArray> rows;
                const qsizetype start = pos;
                if (!DecodeRows(job, pos, g.bytesPerRow, g.rows, rows) || !Expect(job, pos, "\r\n"))
                    return graphics.push_back({}), graphics;
                g.rowData = job.mid(start, pos - 2 - start);
                g.image = RowsToImage(rows, g.bytesPerRow);
                graphics.push_back(g);
            }
            continue;
        }
        if (job.mid(pos, 3) == "~DG") {
            pos += 3;
            const qsizetype comma = job.indexOf(',', pos);
            if (comma < 0)
                return graphics.push_back({}), graphics;
            const QByteArray name = job.mid(pos, comma - pos);
            pos = comma + 1;
            Graphic g;
            const int total = ReadNumber(job, pos);
            if (!Expect(job, pos, ","))
                return graphics.push_back({}), graphics;
            g.bytesPerRow = ReadNumber(job, pos);
            if (!Expect(job, pos, ",") || g.bytesPerRow <= 0 || total % g.bytesPerRow != 0)
                return graphics.push_back({}), graphics;
            g.rows = total / g.bytesPerRow;
            std::vector<QByteArray> rows;
            const qsizetype start = pos;
            if (!DecodeRows(job, pos, g.bytesPerRow, g.rows, rows))
                return graphics.push_back({}), graphics;
            g.rowData = job.mid(start, pos - start);
            g.image = RowsToImage(rows, g.bytesPerRow);
            // Placed where the stored picture is recalled.
            if (!Expect(job, pos, "^FO"))
                return graphics.push_back({}), graphics;
            g.at.setX(ReadNumber(job, pos));
            Expect(job, pos, ",");
            g.at.setY(ReadNumber(job, pos));
            if (!Expect(job, pos, "^XG") || !Expect(job, pos, name.constData()) || !Expect(job, pos, ",1,1^FS"))
                return graphics.push_back({}), graphics;
            graphics.push_back(g);
            continue;
        }
        ++pos;
    }
    return graphics;
}

// The printed dots of every graphic of the job, each at its origin, on a
// white page of the given size (0 printed, 255 white).
inline QImage Compose(const std::vector<Graphic>& graphics, QSize page)
{
    QImage out(page, QImage::Format_Grayscale8);
    out.fill(255);
    for (const Graphic& g : graphics)
        for (int y = 0; y < g.image.height(); ++y)
            for (int x = 0; x < g.image.width(); ++x) {
                const int px = g.at.x() + x, py = g.at.y() + y;
                if (px >= 0 && py >= 0 && px < page.width() && py < page.height() && g.image.constScanLine(y)[x] == 0)
                    out.scanLine(py)[px] = 0;
            }
    return out;
}

// A 1-bit or any image as printed dots (0) and white (255), by lightness.
inline QImage Dots(const QImage& image)
{
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        uchar* line = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            line[x] = line[x] >= 128 ? 255 : 0;
    }
    return grey;
}

// The smallest rectangle holding every printed dot (0) of a page of dots.
inline QRect InkBounds(const QImage& dots)
{
    int left = dots.width(), top = dots.height(), right = -1, bottom = -1;
    for (int y = 0; y < dots.height(); ++y) {
        const uchar* line = dots.constScanLine(y);
        for (int x = 0; x < dots.width(); ++x)
            if (line[x] == 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The part of a page of dots that holds ink, for the readers that look for a
// symbol near the image's middle.
inline QImage InkOnly(const QImage& page)
{
    return page.copy(InkBounds(Dots(page)));
}

} // namespace ZplReader
