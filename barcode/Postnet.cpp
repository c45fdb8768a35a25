#include "barcode/Postnet.h"

#include "app/core/Preferences.h"
#include "barcode/PostalBars.h"
#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CPostnet, CBarcode)

namespace {

constexpr int kTallBar = 12500;

// The five bars of each digit, first bar the most significant; a set bit is tall.
constexpr quint8 kPostnetBars[10] = {0b11000, 0b00011, 0b00101, 0b00110, 0b01001,
                                     0b01010, 0b01100, 0b10001, 0b10010, 0b10100};

} // namespace

CPostnet::CPostnet()
{
    InitSymbology(kSymPostnet, QStringLiteral("12345"));
    if (g_BarcodeType != kSymPostnet)
        m_showText = false;
    m_textAlign = 0;
    MarkStale();
}

void CPostnet::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

bool CPostnet::ValidateAndFormat()
{
    m_encoded.clear();
    m_dataPart.clear();
    m_checkChars.clear();
    m_humanReadable.clear();
    int sum = 0;
    for (const QChar c : m_data) {
        if (c == QLatin1Char(' '))
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        const int value = c.unicode() - '0';
        m_dataPart += c;
        m_encoded += QChar(value);
        sum += value;
    }
    if (m_dataPart.size() > 25)
        return false;
    const int check = (10 - sum % 10) % 10;
    m_checkChars = QChar(u'0' + check);
    if (m_checkDigit)
        m_encoded += QChar(check);
    return true;
}

void CPostnet::EncodePattern()
{
    m_pattern.clear();
    m_pattern.reserve(size_t(m_encoded.size()) * 5 + 2);
    m_pattern.push_back(1);
    for (const QChar v : m_encoded)
        for (int bit = 4; bit >= 0; --bit)
            m_pattern.push_back((kPostnetBars[v.unicode()] >> bit) & 1);
    m_pattern.push_back(1);
}

void CPostnet::RenderBars()
{
    const int r = GetPrinterDpiOrFallback();
    const int bar = postal::Dots(r, postal::kBarWidth);
    const int space = postal::Dots(r, postal::kSpace);
    const int shortBar = postal::Dots(r, postal::kShortBar);
    const int tall = postal::Dots(r, kTallBar);
    const int n = int(m_pattern.size());
    if (n > 0 && CreateBarsBitmap(n * bar + (n - 1) * space, tall, 1)) {
        QImage& image = postal::SetInk(m_bitmap, m_noPrint);
        for (int i = 0; i < n; ++i) {
            const int top = m_pattern[size_t(i)] ? 0 : tall - shortBar;
            postal::FillBar(image, i * (bar + space), top, bar, tall - top);
        }
    }
    RotateAddOnAndBitmap();
    CalcBitmapRect();
}
