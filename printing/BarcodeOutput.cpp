#include "printing/Printer.h"

#include "barcode/Barcode.h"
#include "model/LogFont.h"
#include "model/Paper.h"
#include "platform/Bitmap.h"
#include "printing/GraphicPicture.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace
{

int Nearest(double v)
{
    return int(v + 0.5);
}

QByteArray Num(int v)
{
    return QByteArray::number(v);
}

// One decimal, rounded as C's "%.1f" rounds, whatever the user's locale.
QByteArray OneDecimal(double v)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 1);
    return QByteArray(buffer, int(result.ptr - buffer));
}

QByteArray Hex2(unsigned char byte)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QByteArray out(2, '0');
    out[0] = kDigits[byte >> 4];
    out[1] = kDigits[byte & 0x0F];
    return out;
}

bool IsCode128Family(int id)
{
    return (id >= kSymCode128A && id <= kSymCode128Auto) || (id >= kSymEan128 && id <= kSymEan128C);
}

// The ids whose data may hold percent codes that become bytes (and, in the
// Code 128 family, invocation codes).
bool TakesPercentCodes(int id)
{
    return IsCode128Family(id) || id == kSymTelepen || id == kSymTelepenNumeric || id == 24 || id == 27 || id == 30
        || id == 32;
}

char RotationLetter(int degrees)
{
    static constexpr char kLetters[] = "NRIB";
    return kLetters[((degrees % 360 + 360) % 360) / 90];
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool IsOutputDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The "^FH" indicator of a barcode field, free in the pieces of its text
// without joining them.
QChar FreeBarcodeEscapeChar(const QString& prefix, const QString& data, const QString& suffix)
{
    auto held = [&](QChar c) { return data.contains(c) || prefix.contains(c) || suffix.contains(c); };
    // The percent sign and the characters of the invocation codes would be
    // read as codes after the indicator's hex digits.
    auto usable = [](ushort c) {
        return c != '^' && c != '~' && c != '%' && c != '>' && c != ':' && c != ';' && !(c >= '0' && c <= '9');
    };
    if (!held(QLatin1Char('_')))
        return QLatin1Char('_');
    for (ushort c = '#'; c <= 127; ++c)
        if (usable(c) && !held(QChar(c)))
            return QChar(c);
    return QLatin1Char('_');
}

} // namespace

QChar CPrinter::FindFreeBarcodeEscapeChar(const QString& text)
{
    return FreeBarcodeEscapeChar(QString(), text, QString());
}

QByteArray CPrinter::EscapeBarcodeData(const CBarcode& barcode, QChar escape)
{
    const int id = barcode.GetSymbologyRow();
    const char e = char(escape.unicode());
    QByteArray text = EscapeFieldData(barcode.m_data, escape);
    const bool code128 = IsCode128Family(id);
    char subset = id == kSymCode128A ? 'A' : (id == kSymCode128C || id == kSymEan128C) ? 'C' : 'B';
    if (code128 && text.contains('>'))
        text.replace(">", ">0");
    if (!TakesPercentCodes(id) || !text.contains('%'))
        return text;
    // Automatic Code 128 shows "%A", "%B", "%C" and "%S" as text: so it prints.
    const bool literalSwitches = id == kSymCode128Auto || id == kSymEan128;

    QByteArray out;
    out.reserve(text.size() + 8);
    // A byte a code made: whatever could end the field, begin a command or
    // be read as an escape or an invocation code goes in as a code itself.
    auto putByte = [&](unsigned char byte) {
        if (byte < 0x20 || byte >= 0x80 || byte == '^' || byte == '~' || byte == static_cast<unsigned char>(e)) {
            out += e;
            out += Hex2(byte);
        } else if (code128 && byte == '>') {
            out += ">0";
        } else {
            out += char(byte);
        }
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = text[i];
        if (c != '%' || i + 1 >= n) {
            // The text is escaped already: only bytes from 128 up become codes.
            if (static_cast<unsigned char>(c) >= 0x80) {
                out += e;
                out += Hex2(static_cast<unsigned char>(c));
            } else {
                out += c;
            }
            ++i;
            continue;
        }
        const char code = text[i + 1];
        if (code == '%') {
            out += '%';
            i += 2;
            continue;
        }
        if ((code == 'D' || code == 'd') && n - i >= 5 && IsOutputDigit(text[i + 2]) && IsOutputDigit(text[i + 3])
            && IsOutputDigit(text[i + 4])) {
            const int value = (text[i + 2] - '0') * 100 + (text[i + 3] - '0') * 10 + (text[i + 4] - '0');
            putByte(static_cast<unsigned char>(value % 256));
            i += 5;
            continue;
        }
        if ((code == 'H' || code == 'h') && n - i >= 4 && HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0) {
            putByte(static_cast<unsigned char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3])));
            i += 4;
            continue;
        }
        QByteArray invocation;
        if (code128) {
            switch (code) {
            case '1':
                invocation = ">8";
                break;
            case '2':
                invocation = ">3";
                break;
            case '3':
                invocation = ">2";
                break;
            case '4':
                invocation = subset == 'A' ? ">7" : ">6";
                break;
            case 'A':
            case 'a':
                if (!literalSwitches) {
                    invocation = ">7";
                    subset = 'A';
                }
                break;
            case 'B':
            case 'b':
                if (!literalSwitches) {
                    invocation = ">6";
                    subset = 'B';
                }
                break;
            case 'C':
            case 'c':
                if (!literalSwitches) {
                    invocation = ">5";
                    subset = 'C';
                }
                break;
            case 'S':
            case 's':
                if (!literalSwitches)
                    invocation = ">4";
                break;
            default:
                break;
            }
        }
        if (!invocation.isEmpty()) {
            out += invocation;
            i += 2;
        } else {
            // Kept: the '%' stays and the next character is read as usual.
            out += '%';
            ++i;
        }
    }
    return out;
}

bool CPrinter::PrintBarcode(CBarcode& barcode, int pass, int)
{
    if ((barcode.GetSourceKind() == kSourceFixed) != (pass == 1) || barcode.m_data.isEmpty())
        return true;
    if (WritesBarcodeField(barcode.GetSymbologyRow()))
        return WriteBarcodeField(barcode);
    switch (barcode.GetSymbologyRow()) {
    case kSymGS1_128:
    case 30:
    case 31:
    case 32:
        return WriteBarcodePicture(barcode);
    case 24:
    case 27: {
        CBarcode::PrintFieldParams params;
        if (barcode.GetPrintFieldParams(params))
            return WriteBarcodeField(barcode);
        return WriteRenderedBarcode(barcode);
    }
    default:
        // The printer has no field of its own for these: the symbol prints
        // as the canvas shows it.
        return WriteRenderedBarcode(barcode);
    }
}

bool CPrinter::WritesBarcodeField(int symbology)
{
    switch (symbology) {
    case kSymCode39:
    case kSymCode93:
    case kSymInterleaved2of5:
    case kSymCode128A:
    case kSymCode128B:
    case kSymCode128C:
    case kSymCode128Auto:
    case kSymEan8:
    case kSymEan13:
    case kSymUpcA:
    case kSymUpcE:
    case kSymPostnet:
    case kSymCodabar:
    case kSymEan128A:
    case kSymEan128B:
    case kSymEan128C:
    case kSymPlessey:
    case kSymMsi:
        return true;
    default:
        return false;
    }
}

bool CPrinter::WriteBarcodeField(CBarcode& barcode)
{
    const int id = barcode.GetSymbologyRow();
    const tagSYMBOLOGYINFO* row = barcode.GetSymbology();
    // The fixed-subset Code 128 members have no letter of their own; the
    // table's bytes are used as they stand, not copied for every label.
    const char* const letterText = row && row->zplLetter && *row->zplLetter ? row->zplLetter : "C";
    const QByteArray letter = QByteArray::fromRawData(letterText, qsizetype(std::strlen(letterText)));
    const int dpi = GetDpiX();
    const QChar escapeChar = FreeBarcodeEscapeChar(barcode.m_prefix, barcode.m_data, barcode.m_suffix);
    const char e = char(escapeChar.unicode());
    QByteArray data = EscapeBarcodeData(barcode, escapeChar);
    const int addOnDigits = barcode.GetAddOn() ? barcode.GetAddOn()->GetDigitCount() : 0;
    QByteArray addOnData;
    if (addOnDigits > 0 && data.size() >= addOnDigits) {
        addOnData = data.right(addOnDigits);
        data.chop(addOnDigits);
    }

    // Module and height in dots.
    const int height = ToDots(0, barcode.m_barHeight).y();
    const float xDimension = barcode.m_style ? barcode.m_style->xDimension : 0.0f;
    const double q = barcode.m_style ? barcode.m_style->ratio / 100.0 : 0.0;
    const int narrow = std::max(1, CBarcode::XDimensionDots(xDimension, dpi));
    // The width the printer rounds the wide elements from; a style without
    // a ratio keeps the narrow width.
    const int module = q > 0 ? std::max(1, Nearest(Nearest(narrow * q) / q)) : narrow;

    // Rotation and origin.
    int rotation = barcode.GetRotation();
    const CRect& bars = barcode.m_barRect;
    QPoint at(bars.left, bars.top);
    const bool turned = GetOrientation() == 2;
    if (turned) {
        rotation = (rotation + 90) % 360;
        at = QPoint(g_Paper.m_current.width - bars.bottom, bars.left);
    }
    QPoint origin = ToLabelDots(at.x(), at.y());
    barcode.AdjustPrintOrigin(&origin);
    const char r = RotationLetter(rotation);
    const char c = barcode.m_checkDigit ? 'Y' : 'N';
    const char t = barcode.m_showText ? 'Y' : 'N';

    // The printer's one-dimensional fields: what stands before the data is
    // made once for the element's settings and place.
    if (const QByteArray* head = BarcodeFieldHeadFor(id, letter, module, q, origin, height, r, c, t, e)) {
        QByteArray& line = m_barcodeFieldLine;
        line.truncate(0);
        line.append(*head).append(data).append("^FS\r\n");
        if (!WriteBytes(line))
            return false;
        return WriteAddOnField(barcode, addOnData, rotation, height, r, t, e, module, q);
    }

    const QByteArray ratio = OneDecimal(q);
    CBarcode::PrintFieldParams params;
    barcode.GetPrintFieldParams(params);
    const int module2D = std::max(1, Nearest(params.moduleSize / 100000.0 * dpi));
    const QByteArray by = "^BY" + Num(module) + ',' + ratio;
    const QByteArray fo = "^FO" + Num(origin.x()) + ',' + Num(origin.y());
    const QByteArray fd = QByteArray("^FH") + e + "^FD";
    auto field = [&](const QByteArray& parameters, const QByteArray& fieldData) {
        return fo + "^B" + letter + r + parameters + fd + fieldData + "^FS";
    };

    QByteArray line;
    switch (id) {
    case kSymPostnet: // form E
        line = "^BY" + Num(ToDots(10, 10).x() / 2) + ",0.0" + field(',' + Num(height) + ",N,N", data);
        break;
    case kSymCodabar: { // form F
        char start = 'A', stop = 'A';
        if (!data.isEmpty())
            start = data.front();
        if (data.size() >= 2) {
            stop = data.back();
            data = data.mid(1, data.size() - 2);
        } else {
            data.clear();
        }
        line = by + fo + "^B" + letter + r + ",N," + Num(height) + ',' + t + ",N," + start + ',' + stop + fd + data
            + "^FS";
        break;
    }
    case 24: { // form I
        // Rows asked for and the compact form follow in their own places, so
        // that the printer's symbol has the shape the designer shows.
        QByteArray shape = ",N";
        if (params.rows >= 3 || params.truncated)
            shape = ',' + (params.rows >= 3 ? Num(params.rows) : QByteArray()) + ',' + (params.truncated ? 'Y' : 'N');
        line = "^BY" + Num(module2D) + ",0.0"
            + field(',' + Num(module2D * params.rowHeight) + ',' + Num(params.securityLevel) + ','
                    + Num(params.dataColumns) + shape,
                data);
        break;
    }
    case 27: { // form J
        int quality = 200;
        switch (params.eccType) {
        case 0:
            quality = 0;
            break;
        case 3:
            quality = 50;
            break;
        case 6:
            quality = 80;
            break;
        case 8:
            quality = 100;
            break;
        case 12:
            quality = 140;
            break;
        default:
            break;
        }
        line = "^BY" + Num(module2D) + ",0.0"
            + field(',' + Num(module2D) + ',' + Num(quality) + ',' + Num(params.columns) + ',' + Num(params.rows) + ','
                    + Num(params.formatValue),
                data);
        break;
    }
    default:
        return WriteRenderedBarcode(barcode);
    }
    if (!WriteLine(line))
        return false;
    return WriteAddOnField(barcode, addOnData, rotation, height, r, t, e, module, q);
}

const QByteArray* CPrinter::BarcodeFieldHeadFor(int id, const QByteArray& letter, int module, double q,
    const QPoint& origin, int height, char r, char c, char t, char e)
{
    const BarcodeFieldKey key { id, module, q, origin, height, r, c, t, e };
    for (const BarcodeFieldHead& head : m_barcodeFieldHeads)
        if (head.key == key)
            return &head.bytes;
    // The fields whose parameters hold nothing of the data.
    QByteArray parameters;
    QByteArray start;
    switch (id) {
    case kSymCode39:
    case kSymPlessey: // form A
        parameters = ',' + QByteArray(1, c) + ',' + Num(height) + ',' + t + ",N";
        break;
    case kSymCode93:
    case kSymEan8:
    case kSymEan13:
    case kSymUpcA:
    case kSymUpcE: // form B
        parameters = ',' + Num(height) + ',' + t + ",N";
        break;
    case kSymInterleaved2of5: // form C
        parameters = ',' + Num(height) + ',' + t + ",N," + c;
        break;
    case kSymCode128Auto: // form D
        parameters = ',' + Num(height) + ',' + t + ",N," + c + ",A";
        break;
    case kSymCode128A:
    case kSymCode128B:
    case kSymCode128C:
    case kSymEan128A:
    case kSymEan128B:
    case kSymEan128C: { // form G: the start subset, and FNC1 for EAN-128
        static const QByteArray kStarts[] = { ">9", ">:", ">;" };
        const bool ean = id >= kSymEan128A;
        const int subset = ean ? id - kSymEan128A : id - kSymCode128A;
        parameters = ',' + Num(height) + ',' + t + ",N," + c + ",N";
        start = kStarts[subset] + (ean ? ">8" : "");
        break;
    }
    case kSymMsi: // form H
        parameters = ",A," + Num(height) + ',' + t + ",N";
        break;
    default:
        return nullptr;
    }
    QByteArray bytes = "^BY" + Num(module) + ',' + OneDecimal(q) + "^FO" + Num(origin.x()) + ',' + Num(origin.y())
        + "^B" + letter + r + parameters + "^FH" + e + "^FD" + start;
    if (m_barcodeFieldHeads.size() < kBarcodeFieldHeads) {
        m_barcodeFieldHeads.push_back({ key, std::move(bytes) });
        return &m_barcodeFieldHeads.back().bytes;
    }
    BarcodeFieldHead& slot = m_barcodeFieldHeads[m_nextBarcodeFieldHead];
    m_nextBarcodeFieldHead = (m_nextBarcodeFieldHead + 1) % kBarcodeFieldHeads;
    slot = { key, std::move(bytes) };
    return &slot.bytes;
}

bool CPrinter::WriteAddOnField(CBarcode& barcode, const QByteArray& addOnData, int rotation, int height, char r, char t,
    char e, int module, double q)
{
    if (addOnData.isEmpty() || !barcode.GetAddOn())
        return true;
    const bool turned = GetOrientation() == 2;
    const QByteArray by = "^BY" + Num(module) + ',' + OneDecimal(q);
    const QByteArray fd = QByteArray("^FH") + e + "^FD";
    const CRect& addOnRect = barcode.GetAddOn()->GetRect();
    QPoint addOnAt(addOnRect.left, addOnRect.top);
    if (turned)
        addOnAt = QPoint(g_Paper.m_current.width - addOnRect.bottom, addOnRect.left);
    QPoint addOn = ToLabelDots(addOnAt.x(), addOnAt.y());
    if (rotation == 0 || rotation == 180)
        addOn.rx() += barcode.GetAddOn()->GetLeftGap();
    else
        addOn.ry() += barcode.GetAddOn()->GetRightMargin();
    return WriteLine(by + "^FO" + Num(addOn.x()) + ',' + Num(addOn.y() - 5) + "^BS" + r + ',' + Num(height - 27) + ','
        + t + ",Y" + fd + addOnData + "^FS");
}

bool CPrinter::WriteBarcodePicture(CBarcode& barcode)
{
    CBitmap picture;
    barcode.RenderPrintBitmap(picture);
    if (!picture.IsAllocated() || picture.Width() <= 0 || picture.Height() <= 0)
        return true;
    CRect r = barcode.m_barRect;
    // The picture holds the human-readable line below the symbol only when
    // the element shows one; a two-dimensional symbol shows none.
    if (barcode.m_showText && !barcode.GetTextRun(0).m_text.isEmpty()) {
        const CLogFont* font = barcode.GetTextRun(0).GetFont();
        const int h = font ? std::abs(font->m_logFont.lfHeight) : 0;
        switch (barcode.GetRotation()) {
        case 0:
            r.bottom += h;
            break;
        case 180:
            r.top -= h;
            break;
        case 90:
            r.left -= h;
            break;
        default:
            break;
        }
    }
    // The DataBar picture sets a line wider than the bars from the bars'
    // start: the picture reaches past the bars' end by the overhang, which a
    // turn of the element puts left of or above them.
    if (barcode.GetSymbologyRow() == 31 && barcode.GetBars().IsAllocated()) {
        const bool turned = GetOrientation() == 2;
        const bool upright = barcode.GetRotation() == 90 || barcode.GetRotation() == 270;
        const int pictureAlong = (upright != turned) ? picture.Height() : picture.Width();
        const int barsAlong = upright ? barcode.GetBars().Height() : barcode.GetBars().Width();
        const int overhang = Nearest(std::max(0, pictureAlong - barsAlong) * 254.0 / GetDpiX());
        switch (barcode.GetRotation()) {
        case 0:
            r.right += overhang;
            break;
        case 90:
            r.bottom += overhang;
            break;
        case 180:
            r.left -= overhang;
            break;
        case 270:
            r.top -= overhang;
            break;
        default:
            break;
        }
    }
    QPoint at(r.left, r.top);
    if (GetOrientation() == 2)
        at = QPoint(g_Paper.m_current.width - r.bottom, r.left);
    // The element's print picture is complete and turned as it prints.
    return WriteGraphic(picture, ToLabelDots(at.x(), at.y()));
}

bool CPrinter::WriteRenderedBarcode(CBarcode& barcode)
{
    const CRect r = barcode.GetBounds();
    if (r.IsRectEmpty() || !barcode.GetBars().IsAllocated())
        return true;
    const int dpi = GetDpiX();
    const int width = Nearest(r.Width() / 254.0 * dpi);
    const int height = Nearest(r.Height() / 254.0 * dpi);
    CRect printable;
    g_Paper.GetPrintableRect(printable);
    CBitmap picture;
    if (!GraphicPicture::Draw(picture, r, width, height, [&](CDC& dc) { barcode.Draw(dc, printable); }))
        return true;
    // The bars again, dot for dot as the element made them at the printer's
    // resolution, so that no scaling widens or narrows a bar.
    const double scale = std::min(double(width) / r.Width(), double(height) / r.Height());
    const QImage bars = barcode.GetBars().Image().convertToFormat(QImage::Format_Grayscale8);
    const int dx = Nearest((barcode.m_barRect.left - r.left) * scale);
    const int dy = Nearest((barcode.m_barRect.top - r.top) * scale);
    QImage& target = picture.Image();
    for (int y = 0; y < bars.height(); ++y) {
        const int ty = y + dy;
        if (ty < 0 || ty >= target.height())
            continue;
        for (int x = 0; x < bars.width(); ++x) {
            const int tx = x + dx;
            if (tx >= 0 && tx < target.width())
                target.setPixel(tx, ty, bars.constScanLine(y)[x] >= 128 ? 1u : 0u);
        }
    }
    return WriteElementPicture(picture, r);
}
