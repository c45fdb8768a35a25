#include "barcode/UccEan128.h"

#include <QPainter>

#include <algorithm>

#include "barcode/UccEanData.h"
#include "model/LogFont.h"
#include "model/Paper.h"
#include "platform/Archive.h"
#include "platform/DC.h"
#include "printing/Printer.h"
#include "variables/VariableList.h"

QV_IMPLEMENT_SERIAL(CUccEan128, CCode128Auto)

namespace {
// The printer's OCR-B, fifth of its resident fonts.
constexpr size_t kOcrBFont = 4;
constexpr double kUccTextPoints = 10.0;
}

CUccEan128::CUccEan128()
{
    InitSymbology(kSymGS1_128, QStringLiteral("(00)123456789012345678"));
    const auto& fonts = g_Printer.GetPrinterFonts();
    if (fonts.size() > kOcrBFont) {
        CLogFont font;
        font.SetWindowsFont(fonts[kOcrBFont].screenFont, kUccTextPoints);
        for (CTextBase& run : m_textRuns)
            run.SetFont(&font);
    }
    CalcAndDeferBuild();
}

void CUccEan128::Serialize(CArchive& ar) { CCode128Auto::Serialize(ar); }

void CUccEan128::SetDataSource(int sourceKind, const QString& sourceName)
{
    CCode128Auto::SetDataSource(sourceKind, sourceName);
    ShowUccEanPreview();
}

void CUccEan128::LeavePrintMode()
{
    EndUccEanPrint();
    CCode128Auto::LeavePrintMode();
}

void CUccEan128::LayoutHumanReadable()
{
    if (const CUccEanData* data = GetUccEanData())
        m_humanReadable = data->BuildHumanReadable();
    CCode128Auto::LayoutHumanReadable();
}

bool CUccEan128::ValidateAndFormat()
{
    const QString fnc1 = QStringLiteral("%1");
    if (!m_data.startsWith(fnc1))
        m_data.prepend(fnc1);
    return CCode128Auto::ValidateAndFormat();
}

void CUccEan128::RenderPrintBitmap(CBitmap& bitmap)
{
    bitmap.Free();
    // A label whose value is empty prints nothing here, never the bars of the
    // label before it.
    if (m_data.isEmpty() || IsInvalid() || m_pattern.empty())
        return;
    const int symbolWidth = GetTotalWidthDots();
    const int symbolHeight = GetTotalHeightDots();
    // The resolution the symbol's own geometry is measured at.
    const int resolution = GetPrinterDpiOrFallback();

    CTextBase text;
    int textWidth = 0; // tenths of a millimetre
    int textWidthDots = 0, textHeightDots = 0, gap = 0, fontHeight = 0;
    const CTextBase& run = m_textRuns[0];
    if (!run.m_text.isEmpty() && run.GetFont()) {
        text = run;
        text.SetRotation(0);
        fontHeight = std::abs(text.GetFont()->m_logFont.lfHeight);
        textWidth = (text.GetWidth() + 5) / 10;
        textWidthDots = int(double(textWidth) / 254 * resolution + 0.5);
        textHeightDots = int(double(fontHeight) / 254 * resolution + 0.5);
        gap = std::min(1, int(textHeightDots * 0.1 + 0.5));
    }
    const int width = std::max(symbolWidth, textWidthDots);
    const int height = symbolHeight + gap + textHeightDots;
    // Painted in grey levels, which every painter supports, then made 1-bit.
    QImage image(width, height, QImage::Format_Grayscale8);
    if (image.isNull())
        return;
    image.fill(255);
    {
        const int barHeight = int((double(resolution) * m_barHeight + 0.5) / 254);
        PaintPatternRun(image, barHeight, m_quietZones[0], m_quietZones[2], 0, int(m_pattern.size()), 0);
        QPainter dc(&image);
        if (textWidth > 0 && fontHeight > 0 && textWidthDots > 0 && textHeightDots > 0) {
            dc.setRenderHint(QPainter::TextAntialiasing, false);
            dc.setRenderHint(QPainter::Antialiasing, false);
            // Isotropic: one scale for both directions, the one that fits.
            const double scale = std::min(double(textWidthDots) / textWidth, double(textHeightDots) / fontHeight);
            dc.translate(0, symbolHeight + gap);
            dc.scale(scale, scale);
            // The printable rectangle is the run's drawing area; it is not a
            // clip of the image, whose frame starts at its own corner and not
            // at the label's, so a centred print head cuts nothing off.
            CRect printable;
            g_Paper.GetPrintableRect(printable);
            text.m_x = 0;
            text.m_y = 0;
            text.m_color = 0;
            CDC textDc(&dc, true);
            text.Draw(textDc, printable);
        }
    }
    if (!bitmap.Create(width, height, 1))
        return;
    bitmap.Image() = image.convertToFormat(QImage::Format_Mono, {qRgb(0, 0, 0), qRgb(255, 255, 255)},
                                           Qt::ThresholdDither);

    // The turn of the element, and a further quarter when the label is turned.
    // Orientations other than 2 print as designed.
    int angle = m_rotation;
    if (g_Printer.GetOrientation() == 2)
        angle += 90;
    bitmap.Rotate((angle % 360) * 100);
}
