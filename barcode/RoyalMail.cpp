#include "barcode/RoyalMail.h"

#include "app/core/Preferences.h"
#include "barcode/PostalBars.h"
#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CRoyalMail, CBarcode)

namespace {

// Each character at row = its upper value mod 6, column = its lower value mod 6.
const QString kCheckMatrix = QStringLiteral("ZUVWXY501234B6789AHCDEFGNIJKLMTOPQRS");
const QString kCharacters = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// The upper value (1-6) of a character sets which two of its four bars
// ascend, the lower value which two descend; first bar the most significant.
constexpr quint8 kTwoOfFour[6] = {0b0011, 0b0101, 0b0110, 0b1001, 0b1010, 0b1100};

constexpr int kPart = 7500; // each of the ascending and descending parts

enum BarKind : quint8 { kTracker = 0, kAscender = 1, kDescender = 2, kFullBar = 3 };

} // namespace

CRoyalMail::CRoyalMail()
{
    InitSymbology(kSymRoyalMail, QStringLiteral("QQ123XY"));
    if (g_BarcodeType != kSymRoyalMail)
        m_showText = false;
    MarkStale();
}

void CRoyalMail::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

bool CRoyalMail::ValidateAndFormat()
{
    m_encoded.clear();
    m_dataPart.clear();
    m_checkChars.clear();
    m_humanReadable.clear();
    int rowSum = 0, columnSum = 0;
    for (QChar c : m_data) {
        if (c == QLatin1Char(' '))
            continue;
        // Only ASCII letters are capitalised: no other letter may turn into one.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
        if (!kCharacters.contains(c))
            return false;
        m_encoded += c;
        const int at = int(kCheckMatrix.indexOf(c));
        rowSum += at / 6;
        columnSum += at % 6;
    }
    m_dataPart = m_encoded;
    if (m_dataPart.size() > 25)
        return false;
    const QChar check = kCheckMatrix[(rowSum % 6) * 6 + columnSum % 6];
    m_encoded += check;
    m_checkChars = check;
    return true;
}

void CRoyalMail::EncodePattern()
{
    m_pattern.clear();
    m_pattern.reserve(size_t(m_encoded.size()) * 4 + 2);
    m_pattern.push_back(kAscender);
    for (const QChar c : m_encoded) {
        const int index = int(kCharacters.indexOf(c));
        const quint8 up = kTwoOfFour[index / 6], down = kTwoOfFour[index % 6];
        for (int bit = 3; bit >= 0; --bit)
            m_pattern.push_back(quint8(((up >> bit) & 1) * kAscender + ((down >> bit) & 1) * kDescender));
    }
    m_pattern.push_back(kFullBar);
}

void CRoyalMail::RenderBars()
{
    const int r = GetPrinterDpiOrFallback();
    const int bar = postal::Dots(r, postal::kBarWidth);
    const int space = postal::Dots(r, postal::kSpace);
    const int tracker = postal::Dots(r, postal::kShortBar);
    const int part = postal::Dots(r, kPart);
    const int n = int(m_pattern.size());
    // Grey when the element does not print, as every such element is drawn.
    if (n > 0 && CreateBarsBitmap(n * bar + (n - 1) * space, tracker + 2 * part, 1)) {
        QImage& image = postal::SetInk(m_bitmap, m_noPrint);
        for (int i = 0; i < n; ++i) {
            const quint8 kind = m_pattern[size_t(i)];
            const int top = (kind & kAscender) ? 0 : part;
            const int bottom = (kind & kDescender) ? tracker + 2 * part : part + tracker;
            postal::FillBar(image, i * (bar + space), top, bar, bottom - top);
        }
    }
    RotateAddOnAndBitmap();
    CalcBitmapRect();
}
