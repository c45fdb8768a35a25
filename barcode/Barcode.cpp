#include "barcode/Barcode.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "app/core/Preferences.h"
#include "design/core/DesignWnd.h"
#include "design/core/GuideCtrl.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/LogFont.h"
#include "model/Paper.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "barcode/Gs1AiTable.h"
#include "barcode/Gs1Check.h"
#include "barcode/UccEanData.h"
#include "variables/Calculation.h"
#include "variables/VariableList.h"
#include "variables/DataTree.h"

QV_IMPLEMENT_SERIAL(CBarcode, CElement)

namespace {

// The resolution the designer draws at before any printer model is chosen.
constexpr int kBarcodeFallbackDpi = 203;
constexpr int kNoPrintGreyLevel = 0xC0;
constexpr unsigned kNoPrintColorRef = 0xC0C0C0;

// The font of the human-readable text: the screen face of the printer's first
// font at 9.5 points. Without printer fonts the runs keep their own default.
void GiveDefaultTextFont(std::array<CTextBase, 4>& runs)
{
    const auto& fonts = g_Printer.GetPrinterFonts();
    if (fonts.empty())
        return;
    CLogFont font;
    font.SetWindowsFont(fonts.front().screenFont, 9.5);
    for (CTextBase& run : runs) {
        run.SetFont(&font);
        run.m_color = 0;
    }
}

} // namespace

CBarcode::CBarcode() : m_quietZones(4, 0), m_moduleWidths(8, 0) { GiveDefaultTextFont(m_textRuns); }

CBarcode::CBarcode(const CBarcode& other) : CElement(other) { CopyFrom(other); }

CBarcode& CBarcode::operator=(const CBarcode& other)
{
    if (this != &other) {
        CElement::operator=(other);
        CopyFrom(other);
    }
    return *this;
}

CBarcode::~CBarcode() = default;

void CBarcode::CopyFrom(const CBarcode& o)
{
    m_symbology = o.m_symbology;
    m_data = o.m_data;
    m_encoded = o.m_encoded;
    m_dataPart = o.m_dataPart;
    m_checkChars = o.m_checkChars;
    m_designValue = o.m_designValue;
    m_quietZones = o.m_quietZones;
    m_quietZones.resize(4, 0);
    m_moduleWidths = o.m_moduleWidths;
    m_moduleWidths.resize(8, 0);
    m_pattern = o.m_pattern;
    m_barHeight = o.m_barHeight;
    m_barOrigin = o.m_barOrigin;
    m_barRect = o.m_barRect;
    m_bitmap.Free();
    m_bitmap.Copy(o.m_bitmap);
    m_barsDots = o.m_barsDots;
    m_barsDeferred = o.m_barsDeferred;
    m_stale = o.m_stale;
    m_humanReadable = o.m_humanReadable;
    m_textRuns = o.m_textRuns;
    m_textWaits = o.m_textWaits;
    m_printFontReady = false;
    m_textRect = o.m_textRect;
    m_textAlign = o.m_textAlign;
    m_textPosition = o.m_textPosition;
    m_style = o.m_style;
    m_styleName = o.m_styleName;
    m_checkDigit = o.m_checkDigit;
    m_showText = o.m_showText;
    m_addOn.reset(o.m_addOn ? new CEanAddOn(*o.m_addOn) : nullptr);
    m_frameBox.reset(o.m_frameBox ? static_cast<CBox*>(o.m_frameBox->Clone()) : nullptr);
    m_invalid = o.m_invalid;
}

const tagSYMBOLOGYINFO* CBarcode::GetSymbology() const
{
    if (m_symbology)
        return m_symbology;
    const int row = GetSymbologyRow();
    return row >= 0 && row < kSymbologyCount ? &g_SymbologyTable[row] : nullptr;
}

void CBarcode::InitSymbology(int id, const QString& sampleData)
{
    m_symbology = &g_SymbologyTable[id];
    m_styleName = m_symbology->defaultStyle ? QString::fromLatin1(m_symbology->defaultStyle) : QString();
    m_barHeight = m_symbology->defaultHeight;
    m_checkDigit = m_symbology->checkDigitOptional ? true : m_symbology->checkDigitFixed != 0;
    m_showText = true;
    if (g_BarcodeType == id) {
        // The preference sheet may keep a symbology with some settings left
        // unset (-1, empty): those keep the symbology's own defaults, or the
        // barcode would be drawn with no bars.
        if (!g_BarcodeStyle.isEmpty())
            m_styleName = g_BarcodeStyle;
        if (g_BarcodeHeight > 0)
            m_barHeight = g_BarcodeHeight;
        if (g_BarcodeCalcChecksum >= 0)
            m_checkDigit = g_BarcodeCalcChecksum != 0;
        if (g_BarcodeShowHuman >= 0)
            m_showText = g_BarcodeShowHuman != 0;
    }
    m_data = sampleData;
    m_designValue = sampleData;
    m_style = g_BarcodeStyleList.Find(m_styleName, m_symbology->styleKind);
    m_textAlign = m_symbology->defaultAlign;
}

void CBarcode::AppendPattern(std::initializer_list<quint8> entries)
{
    m_pattern.insert(m_pattern.end(), entries.begin(), entries.end());
}

bool CBarcode::CanCarryAddOn() const
{
    const int row = GetSymbologyRow();
    return row == kSymEan8 || row == kSymEan13 || row == kSymUpcA || row == kSymUpcE;
}

bool CBarcode::SetAddOn(int digits)
{
    if (!CanCarryAddOn() || (digits != 0 && digits != 2 && digits != 5))
        return false;
    m_addOn.reset(digits > 0 ? new CEanAddOn(digits) : nullptr);
    return true;
}

// --- Module widths and geometry ---

int CBarcode::GetPrinterDpi() { return g_Printer.GetDpiX(); }

int CBarcode::GetPrinterDpiOrFallback()
{
    const int r = GetPrinterDpi();
    return r > 0 ? r : kBarcodeFallbackDpi;
}

int CBarcode::XDimensionDots(float xDimension, int dpi)
{
    // The product is taken in single precision, as printed labels have always
    // had it: 0.015 inch at 300 dpi is then exactly 4.5 and rounds to 5 dots.
    const float product = xDimension * float(dpi);
    return int(double(product) + 0.5);
}

void CBarcode::CalcModuleWidths()
{
    m_moduleWidths.resize(8);
    if (!m_style) {
        static const quint16 kFixed[8] = {4, 8, 12, 16, 5, 9, 13, 17};
        std::copy(kFixed, kFixed + 8, m_moduleWidths.begin());
        return;
    }
    const int r = GetPrinterDpiOrFallback();
    const int dots = XDimensionDots(m_style->xDimension, r);
    const int xs = int(dots * (1.0 / r) * 100000);
    const int n = int((qint64(r) * xs + 49999) / 100000);
    const int ar = int(m_style->adjustment * 100000);
    const int j = int((qint64(r) * ar + 49999) / 100000);
    const int kind = m_style->kind;
    if (kind == kStyleModule || kind == kStyleEanUpc) {
        for (int i = 0; i < 4; ++i) {
            m_moduleWidths[size_t(i)] = quint16((i + 1) * n);
            m_moduleWidths[size_t(i + 4)] = quint16((i + 1) * n + j);
        }
        return;
    }
    const int w = (m_style->ratio * n + 50) / 100;
    m_moduleWidths = {quint16(n), 0, quint16(w), quint16(2 * w), quint16(n + j), 0, quint16(w + j), 0};
}

void CBarcode::Rebuild()
{
    m_printFontReady = false;
    InvalidateBounds(g_DesignWnd, true);
    CalcModuleWidths();
    Build();
    RecalcRects(g_DesignWnd);
    InvalidateBounds(g_DesignWnd, false);
}

int CBarcode::GetTotalHeightDots() const
{
    return int((double(m_barHeight) * GetPrinterDpiOrFallback() + 0.5) / 254) + m_quietZones[2] + m_quietZones[3];
}

int CBarcode::GetTotalWidthDots()
{
    CalcModuleWidths();
    return PatternWidthDots();
}

int CBarcode::PatternWidthDots() const
{
    // Long data can make more dots than an int holds; no bitmap is made that wide.
    qint64 w = m_quietZones[0] + m_quietZones[1];
    for (quint8 e : m_pattern)
        w += m_moduleWidths[e & 7];
    return int(std::min<qint64>(w, INT_MAX));
}

QSize CBarcode::BarsDots() const
{
    return m_barsDeferred ? m_barsDots : QSize(m_bitmap.Width(), m_bitmap.Height());
}

bool CBarcode::CreateBarsBitmap(int width, int height, int bitsPerPixel)
{
    m_bitmap.Free();
    // Only a quarter turn tells the turned size without turning the pixels.
    if (!m_paintBars && m_rotation % 90 == 0) {
        m_barsDeferred = true;
        const bool fits = width > 0 && height > 0 && qint64(width) * height <= CBitmap::kMaxPixels;
        m_barsDots = fits ? QSize(width, height) : QSize();
        return false;
    }
    m_barsDeferred = false;
    return m_bitmap.Create(width, height, bitsPerPixel);
}

void CBarcode::MakeCurrent(bool withBars)
{
    if (!m_stale && !(withBars && m_barsDeferred))
        return;
    m_paintBars = withBars;
    if (m_stale || m_addOn) {
        Build();
    } else {
        // The layout is current and only the bars' pixels wait. Bars of the
        // size laid out keep the rectangle the layout gave them; any other
        // size needs the whole build.
        const CRect barRect = m_barRect;
        const QSize laidOut = m_barsDots;
        BeginBuild();
        RenderBars();
        if (BarsDots() == laidOut)
            m_barRect = barRect;
        else
            Build();
    }
    m_paintBars = false;
}

void CBarcode::CalcBitmapRect()
{
    const int r = GetPrinterDpiOrFallback();
    const QSize dots = BarsDots();
    const int w = int(dots.width() * 254.0 / r + 0.5);
    const int h = int(dots.height() * 254.0 / r + 0.5);
    m_barRect = CRect(m_barOrigin.x(), m_barOrigin.y(), m_barOrigin.x() + w, m_barOrigin.y() + h);
    switch (m_rotation) {
    case 90:
        m_barRect.OffsetRect(-w, 0);
        break;
    case 180:
        m_barRect.OffsetRect(-w, -h);
        break;
    case 270:
        m_barRect.OffsetRect(0, -h);
        break;
    default:
        break;
    }
    if (m_addOn)
        m_addOn->CalcRect(m_barRect);
}

quint8 CBarcode::BarOrSpaceGrey() const { return m_noPrint ? kNoPrintGreyLevel : 0; }

int CBarcode::PaintPatternRun(QImage& image, int barHeight, int x, int y, int first, int count, int parity) const
{
    // The bars go straight into the grey-level scan lines: the run's top row
    // is set, then copied whole to the rows below it.
    const quint8 ink = BarOrSpaceGrey();
    const int width = image.width();
    const int top = std::max(0, y);
    const int bottom = std::min(image.height(), y + std::max(0, barHeight));
    const bool paint = image.format() == QImage::Format_Grayscale8 && top < bottom;
    uchar* const bits = paint ? image.bits() : nullptr;
    const qsizetype stride = image.bytesPerLine();
    uchar* const row = paint ? bits + top * stride : nullptr;
    const int start = x;
    const int end = std::min(first + count, int(m_pattern.size()));
    for (int i = std::max(0, first); i < end; ++i) {
        const int w = m_moduleWidths[m_pattern[size_t(i)] & 7];
        if (paint && parity == 0 && w > 0) {
            const int left = std::max(0, x);
            const int right = std::min(width, x + w);
            if (left < right)
                std::memset(row + left, ink, size_t(right - left));
        }
        x += w;
        parity ^= 1;
    }
    if (paint) {
        const int left = std::max(0, start);
        const int right = std::min(width, x);
        for (int r = top + 1; r < bottom && left < right; ++r)
            std::memcpy(bits + r * stride + left, row + left, size_t(right - left));
    }
    return x;
}

void CBarcode::RotateAddOnAndBitmap()
{
    if (m_addOn)
        m_addOn->SetRotation(m_rotation);
    if (m_rotation == 0)
        return;
    if (!m_barsDeferred)
        m_bitmap.Rotate(m_rotation * 100);
    else if (m_rotation % 180 != 0)
        m_barsDots.transpose();
}

double CBarcode::SnapToDots(double thousandths)
{
    const double d = 1000.0 / GetPrinterDpiOrFallback();
    if (!(thousandths > 0))
        return d;
    const int n = int(std::min(thousandths, kMaxModuleMils) / d + 0.5);
    return std::max(d, n * d);
}

int CBarcode::SnapModuleWidth(int hundredThousandths)
{
    return int(SnapToDots(hundredThousandths / 100.0) * 100 + 0.5);
}

// --- Building ---

void CBarcode::Build()
{
    BeginBuild();
    if (ValidateAndFormat()) {
        m_invalid = false;
        EncodePattern();
        RenderBars();
        LayoutHumanReadable();
    } else {
        m_invalid = true;
        // No bars of earlier data may outlive it: print images paint the pattern.
        m_pattern.clear();
        RenderInvalidData();
    }
    BuildFrame();
    // The text runs' places are stored with the label: held to what the
    // reader takes.
    for (CTextBase& run : m_textRuns) {
        run.m_x = HoldToLabelExtent(run.m_x);
        run.m_y = HoldToLabelExtent(run.m_y);
    }
}

void CBarcode::RenderBars()
{
    CalcModuleWidths();
    if (CreateBarsBitmap(PatternWidthDots(), GetTotalHeightDots(), 8)) {
        const int hb = int((double(m_barHeight) * GetPrinterDpiOrFallback() + 0.5) / 254);
        PaintPatternRun(m_bitmap.Image(), hb, m_quietZones[0], m_quietZones[2], 0, int(m_pattern.size()), 0);
    }
    RotateAddOnAndBitmap();
    CalcBitmapRect();
}

void CBarcode::RenderInvalidData()
{
    const int r = GetPrinterDpiOrFallback();
    const int h = GetTotalHeightDots();
    const int w = (3 * r) / 2;
    m_bitmap.Free();
    if (m_bitmap.Create(w, h, 1)) {
        QPainter p(&m_bitmap.Image());
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(1, 1, w - 3, h - 3);
        QFont font(QStringLiteral("BRN OCRB"));
        font.setPixelSize(std::max(1, 10 * r / 72));
        p.setFont(font);
        const QString text = LoadResString(63165);
        const QFontMetricsF fm(font);
        p.drawText(QPointF(w / 2.0 - fm.horizontalAdvance(text) / 2.0, h / 2.0 + fm.ascent()), text);
    }
    for (auto& run : m_textRuns)
        run.SetText(QString());
    m_textWaits = false;
    m_textRect = CRect();
    if (m_addOn)
        m_addOn->Clear();
    RotateAddOnAndBitmap();
    CalcBitmapRect();
}

void CBarcode::Render2DPlaceholder(const QString& text)
{
    const int r = GetPrinterDpiOrFallback();
    const int fullWidth = r * 3 / 2, fullHeight = r * 3 / 4;
    // Smaller on a label too small for it, so that it never runs past the
    // label's edges, turned as it will stand.
    const bool across = m_rotation == 90 || m_rotation == 270;
    const double labelWidth = double(g_Paper.GetOrientedWidth()) * r / 254;
    const double labelHeight = double(g_Paper.GetOrientedHeight()) * r / 254;
    const double scale = std::clamp(
        std::min(labelWidth / (across ? fullHeight : fullWidth), labelHeight / (across ? fullWidth : fullHeight)), 0.0,
        1.0);
    // Never so small that the frame cannot be drawn.
    const int w = std::max(4, int(fullWidth * scale)), h = std::max(4, int(fullHeight * scale));
    m_bitmap.Free();
    if (m_bitmap.Create(w, h, 1)) {
        QPainter p(&m_bitmap.Image());
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(1, 1, w - 3, h - 3);
        QFont font(QStringLiteral("BRN OCRB"));
        font.setPixelSize(std::max(1, int(10 * r / 72 * scale)));
        p.setFont(font);
        const QFontMetricsF fm(font);
        p.drawText(QPointF(w / 2.0 - fm.horizontalAdvance(text) / 2.0, h / 2.0 + fm.ascent()), text);
    }
    if (m_rotation != 0)
        m_bitmap.Rotate(m_rotation * 100);
    CalcBitmapRect();
}

void CBarcode::ScaleHumanReadableFont(double points)
{
    for (CTextBase& run : m_textRuns)
        run.SetPointSize(points);
    const tagSYMBOLOGYINFO* row = GetSymbology();
    if (!row || !row->defaultStyle || !m_style)
        return;
    const tagBARCODESTYLE* d = g_BarcodeStyleList.Find(QString::fromLatin1(row->defaultStyle), row->styleKind);
    if (!d || d == m_style)
        return;
    const double c = double(m_style->ratio) * m_style->xDimension;
    const double b = double(d->ratio) * d->xDimension;
    if (c < b)
        for (CTextBase& run : m_textRuns)
            if (run.GetFont())
                run.SetPointSize(run.GetFont()->HeightToPoints() * (c / b) * 0.75);
}

void CBarcode::TextCurrent() const
{
    if (!m_textWaits)
        return;
    auto* self = const_cast<CBarcode*>(this);
    self->m_textWaits = false;
    self->m_textRuns[0].SetText(m_humanReadable);
}

void CBarcode::LayoutHumanReadable()
{
    CTextBase& run = m_textRuns[0];
    m_textWaits = false;
    m_textRect = CRect();
    const tagSYMBOLOGYINFO* row = GetSymbology();
    if (!row || !row->textSupported || !m_showText) {
        run.SetText(QString());
        return;
    }
    // The printer draws the line of its own field: once the run's font is
    // scaled and turned for this run, the line is only measured and placed.
    const bool printerDraws = (GetStateFlags() & kStatePrintAppearance) != 0 && CPrinter::WritesBarcodeField(row->id);
    if (printerDraws && m_printFontReady && m_printFontStyle == m_style && m_printFontRotation == m_rotation
        && run.GetFont()) {
        const CLogFont* font = run.GetFont();
        m_textWaits = true;
        PlaceHumanReadable((font->GetTextWidth(m_humanReadable) + 5) / 10, font->m_logFont.lfHeight);
        return;
    }
    run.SetText(QString());
    run.SetText(m_humanReadable);
    run.SetRotation(m_rotation);
    ScaleHumanReadableFont(row->id == kSymGS1_128 ? 10.0 : 9.5);
    m_printFontReady = printerDraws;
    m_printFontStyle = m_style;
    m_printFontRotation = m_rotation;
    PlaceHumanReadable((run.GetWidth() + 5) / 10, run.GetFont() ? run.GetFont()->m_logFont.lfHeight : 0);
}

void CBarcode::PlaceHumanReadable(int w, int h)
{
    CTextBase& run = m_textRuns[0];
    const int g = int(h * 0.1 + 0.5);
    const CRect& b = m_barRect;
    const bool below = m_textPosition == 0, above = m_textPosition == 1;
    int px = 0, py = 0;
    auto pick = [&](int a0, int a1, int a2) {
        return m_textAlign == 0 ? a0 : m_textAlign == 1 ? a1 : m_textAlign == 2 ? a2 : 0;
    };
    switch (m_rotation) {
    case 90:
        px = below ? b.left - g : above ? b.right + g + h : 0;
        py = pick(b.top, b.top + (b.Height() - w) / 2, b.bottom - w);
        m_textRect = CRect(px - h, py, px, py + w);
        break;
    case 180:
        py = below ? b.top - g : above ? b.bottom + g + h : 0;
        px = pick(b.right, b.right - (b.Width() - w) / 2, b.left + w);
        m_textRect = CRect(px - w, py - h, px, py);
        break;
    case 270:
        px = below ? b.right + g : above ? b.left - g - h : 0;
        py = pick(b.bottom, b.bottom - (b.Height() - w) / 2, b.top + w);
        m_textRect = CRect(px, py - w, px + h, py);
        break;
    default:
        py = below ? b.bottom + g : above ? b.top - g - h : 0;
        px = pick(b.left, b.left + (b.Width() - w) / 2, b.right - w);
        m_textRect = CRect(px, py, px + w, py + h);
        break;
    }
    run.m_x = px;
    run.m_y = py;

    // Text beyond the origin's sides pushes the bars inward, so that the bar
    // origin stays the element's outer corner.
    const QPoint o = m_barOrigin;
    const CRect& t = m_textRect;
    int dx = 0, dy = 0;
    switch (m_rotation) {
    case 90:
        dx = std::min(0, o.x() - t.right);
        dy = std::max(0, o.y() - t.top);
        break;
    case 180:
        dx = std::min(0, o.x() - t.right);
        dy = std::min(0, o.y() - t.bottom);
        break;
    case 270:
        dx = std::max(0, o.x() - t.left);
        dy = std::min(0, o.y() - t.bottom);
        break;
    default:
        dx = std::max(0, o.x() - t.left);
        dy = std::max(0, o.y() - t.top);
        break;
    }
    if (dx != 0 || dy != 0) {
        m_barRect.OffsetRect(dx, dy);
        run.m_x += dx;
        run.m_y += dy;
        m_textRect.OffsetRect(dx, dy);
    }
}

// --- Escapes ---

int CBarcode::DecodeEscapes(QString& text)
{
    if (!text.contains(QLatin1Char('%')))
        return int(text.size());
    auto isHex = [](QChar c) {
        const QChar l = c.toLower();
        return c.isDigit() || (l >= QLatin1Char('a') && l <= QLatin1Char('f'));
    };
    QString out;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar k = text[i + 1];
        if (k == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
        } else if ((k == QLatin1Char('D') || k == QLatin1Char('d')) && i + 4 < n && text[i + 2].isDigit() &&
                   text[i + 3].isDigit() && text[i + 4].isDigit()) {
            out += QChar(text.mid(i + 2, 3).toInt() % 256);
            i += 4;
        } else if ((k == QLatin1Char('H') || k == QLatin1Char('h')) && i + 3 < n && isHex(text[i + 2]) &&
                   isHex(text[i + 3])) {
            out += QChar(text.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            out += c;
        }
    }
    text = out;
    return int(text.size());
}

// --- Element operations ---

void CBarcode::OffsetAll(CView* view, int dx, int dy)
{
    m_barRect.OffsetRect(dx, dy);
    for (CTextBase& run : m_textRuns) {
        run.m_x += dx;
        run.m_y += dy;
    }
    m_textRect.OffsetRect(dx, dy);
    if (m_addOn)
        m_addOn->Offset(dx, dy);
    if (m_frameBox) {
        // The box's own rectangle: its first corner and the lengths of its
        // first and second sides, as SetRect takes them.
        const QPoint c0 = m_frameBox->Corner(0);
        const QPoint side1 = m_frameBox->Corner(1) - c0;
        const QPoint side3 = m_frameBox->Corner(3) - c0;
        const int w = std::abs(side1.x()) + std::abs(side1.y());
        const int h = std::abs(side3.x()) + std::abs(side3.y());
        const QPoint moved = c0 + QPoint(dx, dy);
        m_frameBox->SetRect(view, CRect(moved.x(), moved.y(), moved.x() + w, moved.y() + h));
    }
}

void CBarcode::BeginCreate(CView* view, int x, int y)
{
    const QPoint snapped = g_GuideCtrl.SnapToGrid(x, y);
    const QPoint delta = snapped - m_barOrigin;
    m_barOrigin = snapped;
    OffsetAll(view, delta.x(), delta.y());
    RecalcRects(view);
    InvalidateBounds(view, false);
}

void CBarcode::RecalcBounds(CView*)
{
    MakeCurrent();
    CRect bounds = CRect::Union(m_barRect, m_textRect);
    if (m_addOn)
        bounds = CRect::Union(CRect::Union(bounds, m_addOn->GetRect()), m_addOn->GetTextRect());
    if (m_frameBox)
        bounds = CRect::Union(bounds, m_frameBox->m_bounds);
    m_bounds = bounds;
}

void CBarcode::Draw(CDC& dc, const CRect& clip)
{
    if (!IsVisibleIn(dc, clip))
        return;
    // A change's bars are painted when they are first drawn.
    if (!IsTracking(dc) && !m_data.isEmpty() && GetBars().IsAllocated()) {
        TextCurrent();
        m_bitmap.Paint(*dc.Painter(), m_barRect);
        for (CTextBase& run : m_textRuns) {
            if (run.m_text.isEmpty())
                continue;
            run.m_color = m_noPrint ? kNoPrintColorRef : 0;
            run.Draw(dc, clip);
        }
        if (m_addOn)
            m_addOn->Draw(dc, clip, m_noPrint);
        if (m_frameBox)
            m_frameBox->Draw(dc, clip);
    }
    DrawSelectionMarks(dc);
}

void CBarcode::DrawPreview(CDC& dc, const CRect& target)
{
    MakeCurrent(true);
    TextCurrent();
    RecalcBounds(nullptr);
    const int bw = m_bounds.Width(), bh = m_bounds.Height();
    if (bw <= 0 || bh <= 0 || target.Width() <= 0 || target.Height() <= 0)
        return;
    QImage canvas(bw, bh, QImage::Format_Mono);
    canvas.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    canvas.fill(1);
    {
        QPainter p(&canvas);
        CDC canvasDc(&p);
        m_bitmap.Paint(p, m_barRect);
        for (const CTextBase& run : m_textRuns)
            run.Draw(canvasDc, CRect(), true);
    }
    const int tw = target.Width(), th = target.Height();
    const double k = double(bh) / bw;
    int h = int(tw * k + 0.5), w = tw;
    if (th < h) {
        h = th;
        w = int(th / k + 0.5);
    }
    dc.Painter()->drawImage(QRect(target.left + (tw - w) / 2, target.top + (th - h) / 2, w, h), canvas);
}

bool CBarcode::Print(int pass, int option)
{
    // The printer's own field takes the layout; a picture path asks for the bars.
    MakeCurrent();
    return g_Printer.PrintBarcode(*this, pass, option);
}

bool CBarcode::PrepareLabel()
{
    if (!CElement::PrepareLabel())
        return false;
    // A field of the wrong length would be read as part of the next AI, or
    // its digits as an AI of their own: a symbol that scans as another code.
    if (!m_noPrint && !Gs1FieldsFit())
        return false;
    // The placeholder is a picture of the fault, not a symbol: printing it
    // would put an unreadable mark on the label.
    if (IsInvalid() && !m_data.isEmpty() && !m_noPrint) {
        AppMessageBoxText(FormatResString(63167, {NameForMessages(), m_data}), MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

namespace
{
// The line of the print pane that shows an element's value: its caption, or
// the element's name where it has none.
QString LineOf(const CElement& element)
{
    const QString caption = element.EntryLineCaption().simplified();
    return caption.isEmpty() ? element.GetName() : caption;
}

// Where the operator corrects the value of an element.
QString ValueCorrection(const CElement* element)
{
    if (!element)
        return QString();
    switch (element->GetSourceKind()) {
    case kSourceDatabase:
        return FormatResString(64234, { element->GetSourceName() });
    case kSourceKeyboard:
        return FormatResString(65421, { LineOf(*element) });
    default:
        return FormatResString(64235, { element->NameForMessages() });
    }
}
} // namespace

bool CBarcode::Gs1FieldsFit()
{
    Gs1Fault fault;
    QString correction;
    if (const CUccEanData* data = GetUccEanData()) {
        const tagUCCSUBSTRING* item = CUccEanData::FirstFault(data->GetSubStrings(), false, &fault);
        if (!item)
            return true;
        correction = item->sourceKind == kSourceElement
            ? ValueCorrection(g_ElementList.FindByName(item->elementName))
            : FormatResString(65422, { fault.ai, data->GetName() });
    } else {
        // An empty value encodes nothing and prints no symbol; what was
        // built for the value before it is not this label's.
        if (m_data.isEmpty())
            return true;
        MakeCurrent();
        QString elementString;
        bool parentheses = false;
        // Nothing to encode but the FNC1 that marks GS1 prints no AI at all.
        if (!OwnGs1ElementString(&elementString, &parentheses)
            || std::all_of(elementString.cbegin(), elementString.cend(), [](QChar c) { return c == u'\x1d'; }))
            return true;
        fault = CheckGs1ElementString(elementString, parentheses);
        if (!fault)
            return true;
        // A source's value is the field of the AI its prefix opens: read on
        // with the rest, a value too long for a field of fixed length would
        // lend its last digits to an AI of their own ("01" and 20 digits
        // would scan as a GTIN and an AI 56). The value is what the operator
        // knows, so a value that is no field of that AI is named as one.
        // A value that goes on, after a whole field, with further AIs that
        // read to its end ("01", a GTIN, then "10" and a batch) is an element
        // string of its own, checked whole above.
        const QString opened = m_sourceKind == kSourceFixed ? QString() : AiOpenedText();
        if (!opened.isEmpty()) {
            // The field is all that follows the prefix, the suffix with it;
            // the GS1 symbols put their FNC1 before the prefix.
            QString value = m_data;
            for (const QLatin1String lead : { QLatin1String("%1"), QLatin1String("~1") })
                if (!m_prefix.startsWith(lead) && value.startsWith(lead + m_prefix))
                    value.remove(0, lead.size());
            if (value.startsWith(m_prefix))
                value.remove(0, m_prefix.size());
            if (const Gs1Fault asField = CheckGs1Field(opened, value))
                fault = asField;
        }
        correction = ValueCorrection(this);
    }
    const QString text = FormatResString(65420, { NameForMessages(), Gs1FaultText(fault), correction });
    ShowMessage({ 65420, text, MB_OK | MB_ICONERROR, 65420 });
    return false;
}

QString CBarcode::AiOpenedText() const
{
    // FNC1 may lead the prefix, in any of the forms the symbologies write it.
    QString prefix = m_prefix;
    for (;;) {
        if (prefix.startsWith(QLatin1String("~1")))
            prefix.remove(0, 2);
        else if (!prefix.isEmpty() && (prefix[0] == u'#' || prefix[0] == u'\x1d' || prefix[0].unicode() == 0x85))
            prefix.remove(0, 1);
        else
            break;
    }
    if (prefix.isEmpty() || !std::all_of(prefix.cbegin(), prefix.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return QString();
    // The prefix read as AIs: whole fields of predefined length may come
    // before the AI it opens; a field of any other length would take the
    // rest of it.
    qsizetype at = 0;
    while (at < prefix.size()) {
        const int digits = Gs1AiDigits(QStringView(prefix).mid(at, 2));
        const QString ai = prefix.mid(at, digits);
        const tagGS1AI* row = digits > 0 ? FindGs1Ai(ai) : nullptr;
        if (!row)
            return QString();
        if (at + digits == prefix.size())
            return ai;
        if (!row->predefinedLength)
            return QString();
        at += digits + Gs1FieldLength(*row);
    }
    return QString();
}

void CBarcode::ApplyTrackRect(CView* view)
{
    const CRect& k = m_track;
    const CRect& s = m_trackStart;
    if (k == s)
        return;
    int dx = 0, dy = 0, growth = 0;
    switch (m_rotation) {
    case 90:
        dx = k.right - s.right;
        dy = k.top - s.top;
        growth = k.Width() - s.Width();
        break;
    case 180:
        dx = k.right - s.right;
        dy = k.bottom - s.bottom;
        growth = k.Height() - s.Height();
        break;
    case 270:
        dx = k.left - s.left;
        dy = k.bottom - s.bottom;
        growth = k.Width() - s.Width();
        break;
    default:
        dx = k.left - s.left;
        dy = k.top - s.top;
        growth = k.Height() - s.Height();
        break;
    }
    m_barOrigin += QPoint(dx, dy);
    if (growth != 0) {
        m_barHeight = std::max(10, m_barHeight + growth);
        Build();
    } else {
        OffsetAll(view, dx, dy);
    }
}

void CBarcode::Rotate(CView* view)
{
    InvalidateBounds(view, true);
    m_rotation = (m_rotation + g_RotationAngle) % 360;
    Build();
    RecalcRects(view);
    InvalidateBounds(view, false);
}

void CBarcode::RotateAbout(CView* view, int x, int y)
{
    InvalidateBounds(view, true);
    m_rotation = (m_rotation + g_RotationAngle) % 360;
    RotatePoint(m_barOrigin, x, y, g_RotationAngle);
    Build();
    RecalcRects(view);
    InvalidateBounds(view, false);
}

bool CBarcode::HasHandle(int handle) const
{
    const tagSYMBOLOGYINFO* row = GetSymbology();
    if (!row || !row->heightAdjustable)
        return false;
    if (m_rotation == 0 || m_rotation == 180)
        return handle == 1 || handle == 5;
    return handle == 3 || handle == 7;
}

void CBarcode::SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int)
{
    if (m_sourceKind != kSourceIncNumber && !AcceptsInputNow())
        return;
    NoteInput(value, sourceKind, sourceName);
    InvalidateBounds(g_DesignWnd, true);
    if (value.isEmpty()) {
        m_data.clear();
        return;
    }
    m_data = value;
    FilterData(m_data);
    Build();
    RecalcRects(g_DesignWnd);
    InvalidateBounds(g_DesignWnd, false);
}

void CBarcode::EnterPrintMode()
{
    m_printFontReady = false;
    if (m_sourceKind == kSourceKeyboard || m_sourceKind == kSourceDatabase) {
        const QString value = GetSourceValue(0);
        SetInputValue(value, m_sourceKind, m_sourceName, 1);
        g_DataTree.PropagateElement(this);
    }
    CElement::EnterPrintMode();
}

void CBarcode::LeavePrintMode()
{
    m_printFontReady = false;
    if (m_sourceKind != kSourceFixed) {
        InvalidateBounds(g_DesignWnd, true);
        m_data = m_designValue;
        FilterData(m_data);
        Build();
        RecalcRects(g_DesignWnd);
        InvalidateBounds(g_DesignWnd, false);
    }
    CElement::LeavePrintMode();
}

void CBarcode::RenderForPrinter(CView* view)
{
    // A new printer model may size the text's font anew.
    m_printFontReady = false;
    InvalidateBounds(view, true);
    CalcModuleWidths();
    Build();
    RecalcRects(view);
    InvalidateBounds(view, false);
}

void CBarcode::ApplyProperties()
{
    m_printFontReady = false;
    InvalidateBounds(g_DesignWnd, true);
    m_data = m_designValue;
    FilterData(m_data);
    Build();
    RecalcRects(g_DesignWnd);
    InvalidateBounds(g_DesignWnd, false);
    // What reads the element's value shows the new value at once.
    CCalculation::ElementChanged(this);
}

// --- Label file ---

void CBarcode::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The text runs hold the layout of the element's data.
        MakeCurrent();
        TextCurrent();
    }
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteString(m_data);
        ar.WriteString(m_designValue);
        ar.WriteInt32(m_barHeight);
        ar.WriteInt32(m_barOrigin.x());
        ar.WriteInt32(m_barOrigin.y());
        ar.WriteInt32(m_checkDigit ? 1 : 0);
        ar.WriteInt32(m_showText ? 1 : 0);
        ar.WriteString(m_styleName);
        ar.WriteCount(quint32(m_quietZones.size()));
        for (quint16 q : m_quietZones)
            ar.WriteUInt16(q);
        for (auto& run : m_textRuns)
            run.Serialize(ar);
        ar.WriteInt32(m_textAlign);
        ar.WriteInt32(m_textPosition);
        ar.WriteInt32(GetAddOnDigits());
        g_BarcodeStyleList.SerializeStyle(ar, m_style);
        return;
    }
    m_data = ar.ReadString();
    m_designValue = ar.ReadString();
    m_barHeight = ar.ReadInt32In(0, kMaxBarHeight);
    const int x = ar.ReadLength();
    const int y = ar.ReadLength();
    m_barOrigin = QPoint(x, y);
    m_checkDigit = ar.ReadInt32() != 0;
    m_showText = ar.ReadInt32() != 0;
    m_styleName = ar.ReadString();
    const quint32 zones = ar.ReadCount(2);
    m_quietZones.assign(zones, 0);
    for (quint32 i = 0; i < zones; ++i) {
        m_quietZones[i] = ar.ReadUInt16();
        if (m_quietZones[i] > kMaxBitmapSide)
            CArchive::Fail(CArchiveException::BadValue, QStringLiteral("quiet zone %1").arg(m_quietZones[i]));
    }
    m_quietZones.resize(4, 0);
    for (auto& run : m_textRuns)
        run.Serialize(ar);
    m_textAlign = ar.ReadInt32();
    m_textPosition = ar.ReadInt32();
    // Only 2 and 5 digits have parity rules; a count kept with a symbology
    // that carries no add-on is left unused.
    const int addOn = ar.ReadInt32();
    if (addOn != 0 && addOn != 2 && addOn != 5)
        CArchive::Fail(CArchiveException::BadValue, QStringLiteral("add-on digit count %1").arg(addOn));
    m_addOn.reset(addOn > 0 && CanCarryAddOn() ? new CEanAddOn(addOn) : nullptr);
    g_BarcodeStyleList.SerializeStyle(ar, nullptr);
    const tagSYMBOLOGYINFO* row = GetSymbology();
    m_style = row ? g_BarcodeStyleList.Find(m_styleName, row->styleKind) : nullptr;
    CalcModuleWidths();
    m_textWaits = false;
    m_printFontReady = false;
    // Built when first read: a label's reading ends with the build for its
    // printer model, which may differ from the one current now.
    MarkStale();
}

CUccEanData* CBarcode::GetUccEanData() const
{
    if (m_sourceKind != kSourceGS1Data)
        return nullptr;
    return DynamicDowncast<CUccEanData>(g_VariableList.FindVariable(SourceKindToType(m_sourceKind), m_sourceName));
}

void CBarcode::ShowUccEanPreview()
{
    if (const CUccEanData* data = GetUccEanData()) {
        m_data = data->BuildPreviewData();
        m_designValue = m_data;
        Rebuild();
    }
}

void CBarcode::EndUccEanPrint()
{
    if (CUccEanData* data = GetUccEanData())
        data->EndPrint();
}
