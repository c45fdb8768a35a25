#include "barcode/EanAddOn.h"

#include <QPainter>

#include "barcode/Barcode.h"
#include "barcode/EanUpc.h"
#include "model/LogFont.h"

namespace {

constexpr unsigned kAddOnNoPrintColorRef = 0xC0C0C0;

} // namespace

CEanAddOn::CEanAddOn(int digitCount) : m_digitCount(digitCount)
{
    CLogFont font;
    if (EanUpc::MakeDigitFont(font))
        for (CTextBase& run : m_textRuns)
            run.SetFont(&font);
}

CEanAddOn::CEanAddOn(const CEanAddOn& o)
    : CObject(o),
      m_centre(o.m_centre),
      m_digitCount(o.m_digitCount),
      m_digits(o.m_digits),
      m_rotation(o.m_rotation),
      m_pattern(o.m_pattern),
      m_leftGap(o.m_leftGap),
      m_rightMargin(o.m_rightMargin),
      m_rect(o.m_rect),
      m_dots(o.m_dots),
      m_textRuns(o.m_textRuns),
      m_textRect(o.m_textRect)
{
    m_bitmap.Copy(o.m_bitmap);
}

bool CEanAddOn::SetData(const QString& text)
{
    if (text.size() != m_digitCount || !EanUpc::AllDigits(text))
        return false;
    m_digits = text;
    return true;
}

void CEanAddOn::EncodePattern()
{
    m_pattern.clear();
    if (m_digits.size() != m_digitCount || (m_digitCount != 2 && m_digitCount != 5))
        return;
    int d[5] = {};
    for (int i = 0; i < m_digitCount; ++i)
        d[i] = m_digits[i].unicode() - u'0';
    const int parity = m_digitCount == 2 ? EanUpc::kAddOn2Parity[(10 * d[0] + d[1]) % 4]
                                         : EanUpc::kAddOn5Parity[((d[1] + d[3]) * 3 + d[0] + d[2] + d[4]) * 3 % 10];
    EanUpc::AppendModules(m_pattern, {1, 1, 2});
    for (int i = 0; i < m_digitCount; ++i) {
        if (i > 0)
            EanUpc::AppendModules(m_pattern, {1, 1});
        EanUpc::AppendDigit(m_pattern, d[i], (parity >> i) & 1);
    }
}

void CEanAddOn::RenderBars(int heightDots, const std::vector<quint16>& widths, bool noPrint, bool paint)
{
    m_bitmap.Free();
    m_dots = QSize();
    if (m_digits.isEmpty() || widths.size() < 8)
        return;
    const int w = widths[4];
    m_leftGap = 8 * w;
    m_rightMargin = 12 * w;
    int bars = 0;
    for (quint8 e : m_pattern)
        bars += widths[e & 7];
    const int width = m_leftGap + bars + m_rightMargin;
    if (!paint) {
        if (width > 0 && heightDots > 0 && qint64(width) * heightDots <= CBitmap::kMaxPixels)
            m_dots = QSize(width, heightDots);
    } else if (m_bitmap.Create(width, heightDots, 8)) {
        m_dots = QSize(width, heightDots);
        QPainter dc(&m_bitmap.Image());
        const int grey = noPrint ? 0xC0 : 0;
        const QColor ink(grey, grey, grey);
        int x = m_leftGap;
        for (size_t i = 0; i < m_pattern.size(); ++i) {
            const int width = widths[m_pattern[i] & 7];
            if (i % 2 == 0)
                dc.fillRect(x, 0, width, heightDots, ink);
            x += width;
        }
    }
    m_centre = m_leftGap + bars / 2;
}

void CEanAddOn::SetRotation(int degrees)
{
    m_rotation = degrees;
    if (m_digits.isEmpty())
        return;
    m_centre = EanUpc::DotsToTenths(m_centre);
    if (degrees == 0)
        return;
    if (m_bitmap.IsAllocated()) {
        m_bitmap.Rotate(degrees * 100);
        m_dots = QSize(m_bitmap.Width(), m_bitmap.Height());
    } else if (degrees % 180 != 0) {
        m_dots.transpose();
    }
}

void CEanAddOn::CalcRect(const CRect& r)
{
    if (m_digits.isEmpty()) {
        m_rect = CRect();
        return;
    }
    const int w = EanUpc::DotsToTenths(m_dots.width());
    const int h = EanUpc::DotsToTenths(m_dots.height());
    switch (m_rotation) {
    case 90:
        m_rect = CRect(r.left, r.bottom, r.left + w, r.bottom + h);
        break;
    case 180:
        m_rect = CRect(r.left - w, r.top, r.left, r.top + h);
        break;
    case 270:
        m_rect = CRect(r.right - w, r.top - h, r.right, r.top);
        break;
    default:
        m_rect = CRect(r.right, r.bottom - h, r.right + w, r.bottom);
        break;
    }
}

void CEanAddOn::LayoutText(const CLogFont* font)
{
    CTextBase& run = m_textRuns[0];
    if (!font || m_digits.isEmpty()) {
        run.SetText(QString());
        m_textRect = CRect();
        return;
    }
    run.SetFont(font);
    run.SetText(m_digits);
    run.SetRotation(m_rotation);
    const int h = run.GetFont() ? run.GetFont()->m_logFont.lfHeight : 0;
    const int wd = (run.GetWidth() + 5) / 10;
    const int u = m_centre - wd / 2;
    const CRect& a = m_rect;
    int x = 0, y = 0;
    switch (m_rotation) {
    case 90:
        x = a.right + h;
        y = a.top + u;
        m_textRect = CRect(x - h, y, x, y + wd);
        break;
    case 180:
        x = a.right - u;
        y = a.bottom + h;
        m_textRect = CRect(x - wd, y - h, x, y);
        break;
    case 270:
        x = a.left - h;
        y = a.bottom - u;
        m_textRect = CRect(x, y - wd, x + h, y);
        break;
    default:
        x = a.left + u;
        y = a.top - h;
        m_textRect = CRect(x, y, x + wd, y + h);
        break;
    }
    run.m_x = x;
    run.m_y = y;
}

void CEanAddOn::Offset(int dx, int dy)
{
    if (m_digits.isEmpty())
        return;
    m_rect.OffsetRect(dx, dy);
    for (CTextBase& run : m_textRuns) {
        run.m_x += dx;
        run.m_y += dy;
    }
    m_textRect.OffsetRect(dx, dy);
}

void CEanAddOn::Clear()
{
    m_digits.clear();
    m_rect = CRect();
    m_textRect = CRect();
    m_textRuns[0].SetText(QString());
}

void CEanAddOn::Draw(CDC& dc, const CRect& clip, bool noPrint)
{
    QPainter* painter = dc.Painter();
    if (m_digits.isEmpty() || !painter)
        return;
    if (m_bitmap.IsAllocated()) {
        // White leaves what lies under it: the UPC-A check digit reaches into
        // the gap before the add-on's bars.
        if (dc.IsPrinting()) {
            // One bitmap pixel per printer dot, from the rectangle's corner.
            const QPoint corner = painter->transform().map(QPointF(m_rect.left, m_rect.top)).toPoint();
            painter->save();
            painter->resetTransform();
            m_bitmap.Paint(*painter, CRect(corner.x(), corner.y(), corner.x() + m_bitmap.Width(),
                                           corner.y() + m_bitmap.Height()), true);
            painter->restore();
        } else {
            m_bitmap.Paint(*painter, m_rect, true);
        }
    }
    CTextBase& run = m_textRuns[0];
    if (!run.m_text.isEmpty()) {
        run.m_color = noPrint ? kAddOnNoPrintColorRef : 0;
        run.Draw(dc, clip);
    }
}
