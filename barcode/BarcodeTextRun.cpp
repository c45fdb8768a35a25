#include "barcode/BarcodeTextRun.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include "printing/Printer.h"

namespace {

QFont MakeFont(const LOGFONT& lf, double pixelSize)
{
    QFont font(lf.lfFaceName.isEmpty() ? QStringLiteral("DejaVu Sans") : lf.lfFaceName);
    font.setPixelSize(qMax(1, int(pixelSize + 0.5)));
    if (lf.lfWeight >= 600)
        font.setBold(true);
    font.setItalic(lf.lfItalic);
    return font;
}

} // namespace

CBarcodeTextRun::CBarcodeTextRun()
{
    const auto& fonts = g_Printer.GetPrinterFonts();
    if (!fonts.empty())
        m_font = fonts.front().screenFont;
}

double CBarcodeTextRun::CellRatio() const
{
    const QFontMetricsF fm(MakeFont(m_font, 1000));
    return fm.height() / 1000.0;
}

int CBarcodeTextRun::GetHeight() const { return int(CellRatio() * m_points / 72.0 * 254.0 + 0.5); }

double CBarcodeTextRun::EmSize() const { return GetHeight() / CellRatio(); }

int CBarcodeTextRun::GetWidth() const
{
    if (m_text.isEmpty())
        return 0;
    // Measured at a large size and scaled, so that the width does not depend
    // on hinting at the small label size.
    const double em = EmSize();
    const QFontMetricsF fm(MakeFont(m_font, 1000));
    const double hundredths = fm.horizontalAdvance(m_text) * em / 1000.0 * 10.0;
    return int(hundredths * 1.025 + 0.5);
}

void CBarcodeTextRun::Draw(QPainter& painter, QColor colour) const
{
    if (m_text.isEmpty())
        return;
    const QFont font = MakeFont(m_font, EmSize());
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.translate(m_x, m_y);
    painter.rotate(m_rotation);
    painter.drawText(QPointF(0, QFontMetricsF(font).ascent()), m_text);
    painter.restore();
}
