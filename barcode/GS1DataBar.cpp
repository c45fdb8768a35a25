#include "barcode/GS1DataBar.h"

#include <QPainter>

#include <algorithm>
#include <new>

#include "barcode/TwoDSymbol.h"
#include "barcode/UccEanData.h"
#include "model/LogFont.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/Helpers.h"
#include "platform/Ansi.h"
#include "platform/Archive.h"
#include "platform/DC.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "variables/VariableList.h"

QV_IMPLEMENT_SERIAL(CGS1DataBar, CBarcode)

namespace {
constexpr size_t kTextFont = 1;
constexpr double kTextPoints = 4.0;
} // namespace

CGS1DataBar::CGS1DataBar()
{
    m_symbology = &g_SymbologyTable[31];
    m_showText = true;
    m_textAlign = m_symbology->defaultAlign;
    // Without a second printer font the runs keep the base font.
    const auto& fonts = g_Printer.GetPrinterFonts();
    if (fonts.size() > kTextFont) {
        CLogFont font;
        font.SetWindowsFont(fonts[kTextFont].screenFont, kTextPoints);
        for (CTextBase& run : m_textRuns)
            run.SetFont(&font);
    }
    m_data = m_designValue = QStringLiteral("0112345678");
    m_humanReadable = QStringLiteral("(01)0000012345678");
    MarkStale();
}

CGS1DataBar::CGS1DataBar(const CGS1DataBar& other)
    : CBarcode(other), m_params(other.m_params), m_xDimension(other.m_xDimension), m_factor(other.m_factor)
{
}

CGS1DataBar& CGS1DataBar::operator=(const CGS1DataBar& other)
{
    if (this != &other) {
        CBarcode::operator=(other);
        m_params = other.m_params;
        m_xDimension = other.m_xDimension;
        m_factor = other.m_factor;
    }
    return *this;
}

int CGS1DataBar::GetModuleDots() const
{
    // A width typed beyond what a module can be is held to the widest.
    const double inches = std::min(double(m_xDimension), kMaxModuleMils / 1000);
    const qint64 t = inches > 0 ? qint64(inches * 100000) : 0;
    return std::max(1, int((qint64(GetPrinterDpiOrFallback()) * t + 49999) / 100000));
}

void CGS1DataBar::SetDataBarType(int index)
{
    m_params[0] = index + 1;
    m_showText = index != 2 && index != 3;
}

void CGS1DataBar::SetDataSource(int sourceKind, const QString& sourceName)
{
    CBarcode::SetDataSource(sourceKind, sourceName);
    ShowUccEanPreview();
}

void CGS1DataBar::LeavePrintMode()
{
    EndUccEanPrint();
    CBarcode::LeavePrintMode();
}

QString CGS1DataBar::EncoderText(const QString& data)
{
    QString copy;
    const int n = int(data.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = data[i];
        if (c == QLatin1Char('%') && i + 1 < n && data[i + 1] == QLatin1Char('%')) {
            copy += QLatin1Char('%');
            ++i;
        } else if (c == QLatin1Char('%') && i + 1 < n && data[i + 1] == QLatin1Char('1')) {
            copy += QLatin1Char('#');
            ++i;
        } else {
            copy += c;
        }
    }
    return copy;
}

bool CGS1DataBar::OwnGs1ElementString(QString* elementString, bool* parentheses) const
{
    const QString copy = EncoderText(m_data);
    *parentheses = true;
    if (m_params[0] == kExpanded) {
        *elementString = QString(copy).replace(QLatin1Char('#'), QChar(0x1D));
        return true;
    }
    // The symbol holds a GTIN alone, whatever follows "01": a shorter one
    // padded with zeros and given its check digit, as these symbols have
    // always printed their own data; a longer one would be cut.
    QString gtin = copy.startsWith(QLatin1String("01")) ? copy.mid(2) : copy;
    const bool digits = std::all_of(gtin.cbegin(), gtin.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (digits && !gtin.isEmpty() && gtin.size() < 14)
        gtin = CDataBarEncoder::CheckDigitGtin(gtin.rightJustified(13, QLatin1Char('0')));
    *elementString = QStringLiteral("01") + gtin;
    return true;
}

bool CGS1DataBar::ValidateAndFormat()
{
    const QString copy = EncoderText(m_data);
    if (m_params[0] == kExpanded) {
        m_encoded = copy;
        return true;
    }
    for (QChar c : copy)
        if (!c.isDigit() && c != QLatin1Char('#'))
            return false;
    if (copy.size() <= 2)
        return false;
    m_encoded = copy.mid(2).rightJustified(13, QLatin1Char('0')).left(13);
    return true;
}

void CGS1DataBar::RenderInvalidData()
{
    SetInvalid(true);
    Render2DPlaceholder(LoadResString(63165));
}

void CGS1DataBar::Build()
{
    BeginBuild();
    if (!ValidateAndFormat()) {
        m_valid = false;
        RenderInvalidData();
        LayoutHumanReadable();
        return;
    }
    m_valid = true;
    m_bitmap.Free();
    const int m = GetModuleDots();
    m_params[1] = m;
    m_params[4] = std::max(1, int(m_factor)) * m;
    SymbolGrid grid;
    bool ok = false;
    try {
        // Too long is refused whole rather than cut into other data.
        ok = m_encoded.size() <= kMaxData && CDataBarEncoder::Encode(m_params[0], m_params[5], ToAnsi(m_encoded), &grid);
        if (ok) {
            // The factor stretches the bar rows; separator rows stay one module.
            std::vector<int> rowDots(size_t(grid.rows));
            int height = 0;
            for (int r = 0; r < grid.rows; ++r) {
                const int modules = grid.rowHeights[size_t(r)];
                rowDots[size_t(r)] = modules > 1 ? modules * m_params[4] : m;
                height += rowDots[size_t(r)];
            }
            if (!m_bitmap.Create(grid.width * m, height, 8))
                throw std::bad_alloc();
            PaintModuleGrid(m_bitmap.Image(), grid, m, rowDots, m_noPrint ? 0xC0 : 0);
        }
    } catch (const std::bad_alloc&) {
        AppMessageBox(63000, MB_OK);
        ok = false;
    }
    if (!ok) {
        m_valid = false;
        RenderInvalidData();
        LayoutHumanReadable();
        return;
    }
    SetInvalid(false);
    m_barHeight = int(double(m_bitmap.Height()) / GetPrinterDpiOrFallback() * 254 + 0.5);
    RotateAddOnAndBitmap();
    CalcBitmapRect();
    LayoutHumanReadable();
}

void CGS1DataBar::LayoutHumanReadable()
{
    if (!m_valid) {
        m_humanReadable.clear();
    } else if (m_params[0] != kExpanded) {
        // The symbol carries the 13 digits and their check digit.
        m_humanReadable = QStringLiteral("(01)") + CDataBarEncoder::CheckDigitGtin(m_encoded);
    } else if (const CUccEanData* data = GetUccEanData()) {
        m_humanReadable = data->BuildHumanReadable();
    } else {
        // The AIs in parentheses, as the encoder reads them.
        QByteArray ais = Gs1BracketedAIs(ToAnsi(m_encoded), false);
        if (ais.isEmpty()) {
            m_humanReadable = m_encoded;
            m_humanReadable.remove(QLatin1Char('#'));
        } else {
            m_humanReadable = FromAnsi(ais.replace('[', '(').replace(']', ')'));
        }
    }
    m_humanReadable.remove(QStringLiteral("%1"));
    CBarcode::LayoutHumanReadable();
}

void CGS1DataBar::RenderPrintBitmap(CBitmap& bitmap)
{
    bitmap.Free();
    if (m_data.isEmpty() || IsInvalid() || !m_bitmap.IsAllocated())
        return;
    if (m_textRuns[0].m_text.isEmpty()) {
        if (bitmap.Copy(m_bitmap))
            bitmap.Reduce(CBitmap::kThreshold, 0);
        return;
    }
    const int resolution = GetPrinterDpiOrFallback();
    CBitmap symbol;
    symbol.Copy(m_bitmap);
    if (m_rotation > 0)
        symbol.Rotate(-m_rotation * 100);
    const int w = symbol.Width(), h = symbol.Height();

    CTextBase text;
    int textWidth = 0, fontHeight = 0, tw = 0, th = 0, gap = 0;
    const CTextBase& run = m_textRuns[0];
    if (!run.m_text.isEmpty() && run.GetFont()) {
        text = run;
        text.SetRotation(0);
        fontHeight = std::abs(text.GetFont()->m_logFont.lfHeight);
        textWidth = (text.GetWidth() + 5) / 10;
        tw = int(double(textWidth) / 254 * resolution + 0.5);
        th = int(double(fontHeight) / 254 * resolution + 0.5);
        gap = std::min(1, int(th * 0.1 + 0.5));
    }
    QImage image(std::max(w, tw), h + gap + th, QImage::Format_Grayscale8);
    if (image.isNull())
        return;
    image.fill(255);
    {
        QPainter dc(&image);
        dc.drawImage(0, 0, symbol.Image().convertToFormat(QImage::Format_Grayscale8));
        if (textWidth > 0 && fontHeight > 0 && tw > 0 && th > 0) {
            dc.setRenderHint(QPainter::TextAntialiasing, false);
            dc.setRenderHint(QPainter::Antialiasing, false);
            const double scale = std::min(double(tw) / textWidth, double(th) / fontHeight);
            dc.translate(0, h + gap);
            dc.scale(scale, scale);
            CRect printable;
            g_Paper.GetPrintableRect(printable);
            text.m_x = 0;
            text.m_y = 0;
            text.m_color = 0;
            CDC textDc(&dc, true);
            text.Draw(textDc, printable);
        }
    }
    if (!bitmap.Create(image.width(), image.height(), 1))
        return;
    bitmap.Image() =
        image.convertToFormat(QImage::Format_Mono, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, Qt::ThresholdDither);
    int angle = m_rotation;
    if (g_Printer.GetOrientation() == 2)
        angle += 90;
    if (angle % 360 != 0)
        bitmap.Rotate((angle % 360) * 100);
}

void CGS1DataBar::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
    SerializeSymbolTail(ar, *this);
    if (ar.IsStoring()) {
        ar.WriteInt32(m_params[0]);
        ar.WriteFloat(m_xDimension);
        ar.WriteInt32(m_factor);
        ar.WriteInt32(m_params[5]);
        return;
    }
    m_params[0] = ar.ReadInt32();
    m_xDimension = ar.ReadFloatIn(0.0f, float(kMaxModuleMils / 1000));
    m_factor = ar.ReadInt32();
    m_params[5] = ar.ReadInt32();
    m_symbology = &g_SymbologyTable[31];
    MarkStale();
    g_LoadState.RaiseDataBarNotice();
}
