#include "printing/Printer.h"

#include "model/Box.h"
#include "model/Line.h"
#include "model/LogFont.h"
#include "model/Paper.h"
#include "model/Region.h"
#include "model/Text.h"
#include "platform/Ansi.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace
{

// Windows code-page bytes from 0x80 up, as the printer's character set holds them.
constexpr unsigned char kPrinterCharset[128] = {
    0xB0, 0x20, 0x2C, 0x9F, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, //
    0x20, 0x20, 0x20, 0x20, 0x20, 0xFA, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, //
    0x20, 0xAD, 0xBD, 0x9C, 0xCF, 0xBE, 0xDD, 0xF5, 0xF9, 0xB8, 0x20, 0xAE, 0x20, 0x20, 0xA9, 0xEE, //
    0xF8, 0xF1, 0xFD, 0xFC, 0xEF, 0xE6, 0xF4, 0xFA, 0xF7, 0xFB, 0xF8, 0xAF, 0xAC, 0xAB, 0xF3, 0xA8, //
    0xB7, 0xB5, 0xB6, 0xC7, 0x8E, 0x8F, 0x92, 0x80, 0xD4, 0x90, 0xD2, 0xD3, 0xDE, 0xD6, 0xD7, 0xD8, //
    0xD1, 0xA5, 0xE3, 0xE0, 0xE2, 0xE5, 0x99, 0x9E, 0x9D, 0x87, 0x85, 0x86, 0x9A, 0x89, 0x84, 0xE1, //
    0x85, 0xA0, 0x83, 0xC6, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B, //
    0xD0, 0xA4, 0x95, 0xA2, 0x93, 0xE4, 0x94, 0xF6, 0x9B, 0x97, 0xA3, 0x96, 0x81, 0xEC, 0xE7, 0x98, //
};

int ElementNearest(double v)
{
    return int(v + 0.5);
}

bool TurnedLabel()
{
    return g_Printer.GetOrientation() == 2;
}

int LabelWidth()
{
    return g_Paper.m_current.width;
}

QByteArray FieldOrigin(QPoint dots)
{
    return "^FO" + QByteArray::number(dots.x()) + ',' + QByteArray::number(dots.y());
}

// Appends a number without a string of its own: fields are written for every label.
void AppendNumber(QByteArray& out, int value)
{
    char digits[12];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
}

QByteArray Numbers(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values) {
        if (!out.isEmpty())
            out += ',';
        out += QByteArray::number(v);
    }
    return out;
}

} // namespace

QChar CPrinter::FindFreeEscapeChar(const QString& text)
{
    if (!text.contains(QLatin1Char('_')))
        return QLatin1Char('_');
    // '^' and '~' begin commands: as the indicator they would let data do so too.
    for (ushort c = '#'; c <= 127; ++c)
        if (c != '^' && c != '~' && !text.contains(QChar(c)))
            return QChar(c);
    return QLatin1Char('_');
}

QByteArray CPrinter::EscapeFieldData(const QString& text, QChar escape)
{
    // Plain ASCII, the common case, is read as it stands; other text goes
    // through the code page first.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    const QByteArray converted = ascii ? QByteArray() : ToAnsi(text);
    const qsizetype n = ascii ? text.size() : converted.size();
    const auto indicator = static_cast<unsigned char>(escape.unicode());
    static constexpr char kHex[] = "0123456789ABCDEF";
    // At most three bytes a character.
    QByteArray out(n * 3, Qt::Uninitialized);
    char* p = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        auto byte = ascii ? static_cast<unsigned char>(text[i].unicode()) : static_cast<unsigned char>(converted[i]);
        if (byte >= 0x80)
            byte = kPrinterCharset[byte - 0x80];
        // Under "^FH" the indicator and two hex digits stand for any byte:
        // command prefixes, control bytes and the indicator itself go that
        // way, so that data can neither end the field nor begin a command.
        if (byte == '^' || byte == '~' || byte < 0x20 || byte == indicator) {
            *p++ = char(indicator);
            *p++ = kHex[byte >> 4];
            *p++ = kHex[byte & 0x0F];
        } else {
            *p++ = char(byte);
        }
    }
    out.truncate(p - out.constData());
    return out;
}

bool CPrinter::PrintBox(const CBox& box, int pass, int)
{
    if (pass != 1)
        return true;
    static constexpr int kCorners[4][2] = { { 0, 2 }, { 3, 1 }, { 2, 0 }, { 1, 3 } };
    const int rotation = box.GetRotation();
    QPoint topLeft, bottomRight;
    if (rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270) {
        topLeft = box.Corner(kCorners[rotation / 90][0]);
        bottomRight = box.Corner(kCorners[rotation / 90][1]);
    }
    int left = topLeft.x(), top = topLeft.y(), right = bottomRight.x(), bottom = bottomRight.y();
    if (TurnedLabel()) {
        const int w = LabelWidth();
        const int l = left, t = top, r = right, b = bottom;
        left = w - b;
        top = l;
        right = w - t;
        bottom = r;
    }
    const QPoint p1 = ToLabelDots(left, top);
    const QPoint p2 = ToLabelDots(right, bottom);
    const int width = p2.x() - p1.x();
    const int height = p2.y() - p1.y();
    const int thickness = box.IsFilled() ? std::min(width, height) / 2 + 1 : ToDots(box.GetLineWidth(), 0).x();
    return WriteLine(FieldOrigin(p1) + "^GB" + Numbers({ width, height, thickness }) + ",B^FS");
}

bool CPrinter::PrintLine(const CLine& line, int pass, int)
{
    if (pass != 1)
        return true;
    const int rotation = line.GetRotation();
    QPoint start;
    if (rotation == 0 || rotation == 90)
        start = line.m_start;
    else if (rotation == 180 || rotation == 270)
        start = line.m_end;
    const double dx = line.m_end.x() - line.m_start.x();
    const double dy = line.m_end.y() - line.m_start.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    const int thickness = line.m_thickness;
    int w = thickness, h = ElementNearest(length);
    if (rotation == 0 || rotation == 180)
        std::swap(w, h);
    if (TurnedLabel()) {
        start = QPoint(LabelWidth() - h - start.y(), start.x());
        std::swap(w, h);
    }
    const double dpi = GetDpiX();
    auto dots = [dpi](int tenths) { return ElementNearest(tenths / 254.0 * dpi); };
    return WriteLine(FieldOrigin(ToLabelDots(start.x(), start.y())) + "^GB"
        + Numbers({ dots(w), dots(h), dots(thickness) }) + ",B^FS");
}

bool CPrinter::PrintRegion(const CRegion& region, int pass, int)
{
    if (pass != 2 || region.GetLayer() != 0)
        return true;
    const CRect& r = region.GetRect();
    QPoint origin(r.left, r.top);
    QPoint size(r.right - r.left, r.bottom - r.top);
    if (TurnedLabel()) {
        origin = QPoint(LabelWidth() - r.bottom, r.left);
        size = QPoint(size.y(), size.x());
    }
    const QPoint sizeDots = ToDots(size.x(), size.y());
    return WriteLine(FieldOrigin(ToLabelDots(origin.x(), origin.y())) + "^FR^FV^GB"
        + Numbers({ sizeDots.x(), sizeDots.y(), std::min(sizeDots.x(), sizeDots.y()) / 2 + 1 }) + "^FS");
}

bool CPrinter::PrintText(const CText& text, int pass, int)
{
    // Fixed data belongs to the stored part of the label, data from a source
    // to each label's own.
    if ((text.GetSourceKind() == kSourceFixed) != (pass == 1) || text.m_text.isEmpty())
        return true;
    // A text in a Windows font prints as a picture.
    if (!text.m_font.IsPrinterFont())
        return PrintTextPicture(text);
    std::vector<TextLine> lines;
    lines.reserve(text.m_lines.size());
    for (const auto& line : text.m_lines)
        lines.push_back({ line->m_text, QPoint(line->m_x, line->m_y) });
    return WritePrinterFontText(text.m_font, lines, text.m_prefix + text.m_text + text.m_suffix);
}

bool CPrinter::WritePrinterFontText(
    const CLogFont& font, const std::vector<TextLine>& lines, const QString& escapeBasis)
{
    const tagPRINTERFONT* record = font.m_printerFont;
    if (!record)
        return true;
    if (record->fontFile) {
        if (const tagEXTRAFONT* extra = FindExtraFont(record->name))
            if (!WriteLine("^CW" + ToAnsi(extra->zplName) + ',' + ToAnsi(extra->fileName) + ToAnsi(extra->extension)))
                return false;
    }
    const int rotation = font.m_logFont.lfOrientation > 0 ? 360 - font.m_logFont.lfOrientation / 10 : 0;
    const QChar escape = FindFreeEscapeChar(escapeBasis);
    const double ascent = record->fontFile && record->scalable ? font.GetAscentRatio() : record->ascentRatio;
    const int h = font.m_logFont.lfHeight;
    // From the top-left of the line to the start of its baseline.
    const int down = ElementNearest(h * ascent);
    const int along = ElementNearest(h * record->horzOffsetFactor);

    int height = 0, width = 0;
    QByteArray name;
    if (record->scalable) {
        height = ToDots(0, ElementNearest(h / record->scaleFactor)).y();
        width = ElementNearest(height * 0.8);
        name = ToAnsi(record->zplNames[0]);
    } else {
        const int size = std::clamp(font.m_size, 0, kFontSizes - 1);
        height = font.GetPrinterFontCellSize(1) * (size + 1);
        width = font.GetPrinterFontCellSize(0) * (font.m_widthIndex + 1);
        name = ToAnsi(record->zplNames[size_t(size)]);
    }

    for (const TextLine& line : lines) {
        if (line.text.isEmpty())
            continue;
        int x = line.position.x(), y = line.position.y();
        switch (rotation) {
        case 0:
            x += along, y += down;
            break;
        case 90:
            x -= down, y += along;
            break;
        case 180:
            x -= along, y -= down;
            break;
        case 270:
            x += down, y -= along;
            break;
        default:
            break;
        }
        int turned = rotation;
        if (TurnedLabel()) {
            const int oldX = x;
            x = LabelWidth() - y;
            y = oldX;
            turned = (turned + 90) % 360;
        }
        const QPoint at = ToLabelDots(x, y);
        QByteArray field;
        field.reserve(64 + name.size() + line.text.size() * 3);
        field += "^FT";
        AppendNumber(field, at.x());
        field += ',';
        AppendNumber(field, at.y());
        field += "^A";
        field += name;
        if (const int index = turned / 90; index >= 0 && index < 4)
            field += "NRIB"[index];
        field += ',';
        AppendNumber(field, height);
        field += ',';
        AppendNumber(field, width);
        field += "^FH";
        field += char(escape.unicode());
        field += "^FD";
        field += EscapeFieldData(line.text, escape);
        field += "^FS\r\n";
        if (!WriteBytes(field))
            return false;
    }
    return true;
}
