#include "model/ArcText.h"

#include <cmath>
#include <vector>

#include "app/core/Preferences.h"
#include "design/core/DesignWnd.h"
#include "design/core/GuideCtrl.h"
#include "model/Helpers.h"
#include "model/TextBase.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "printing/Printer.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"

QV_IMPLEMENT_SERIAL(CArcText, CElement)

namespace
{
// The resolution arc texts are rendered at before any printer model is chosen.
constexpr int kFallbackDpi = 203;
// This value of pi keeps the placement of the characters as labels were laid out.
constexpr double kPi = 3.14159265359;

int Trunc(double v) { return int(std::trunc(v)); }
int Degrees(double radians) { return Trunc(radians / kPi * 180 + 0.5); }
double Radians(int degrees) { return degrees / 180.0 * kPi; }
}

CArcText::CArcText()
{
    m_font.SetLogFont(&g_TextLogFont);
    m_designText = LoadResString(63334);
    m_text = m_designText;
}

CArcText::CArcText(const CArcText& other)
    : CElement(other)
    , m_square(other.m_square)
    , m_centre(other.m_centre)
    , m_radius(other.m_radius)
    , m_startAngle(other.m_startAngle)
    , m_font(other.m_font)
    , m_alignment(other.m_alignment)
    , m_direction(other.m_direction)
    , m_designText(other.m_designText)
    , m_text(other.m_designText)
    , m_renderPending(other.m_renderPending)
{
    if (other.m_bitmap.IsAllocated())
        m_bitmap.Copy(other.m_bitmap);
}

void CArcText::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteInt32(m_centre.x());
        ar.WriteInt32(m_centre.y());
        ar.WriteInt32(m_radius);
        ar.WriteInt32(m_startAngle);
        for (int v : { m_square.left, m_square.top, m_square.right, m_square.bottom })
            ar.WriteInt32(v);
        ar.WriteString(m_text);
        m_font.Serialize(ar);
        ar.WriteInt32(m_alignment);
        ar.WriteInt32(m_direction);
        ar.WriteString(m_designText);
        return;
    }
    const int cx = ar.ReadLength();
    const int cy = ar.ReadLength();
    m_centre = QPoint(cx, cy);
    m_radius = ar.ReadLength();
    m_startAngle = ar.ReadInt32();
    for (int* v : { &m_square.left, &m_square.top, &m_square.right, &m_square.bottom })
        *v = ar.ReadLength();
    m_text = ar.ReadString();
    m_font.Serialize(ar);
    m_alignment = ar.ReadInt32();
    m_direction = ar.ReadInt32();
    m_designText = ar.ReadString();
    m_renderPending = true;
    RecalcRects(nullptr);
}

const CBitmap& CArcText::GetBitmap() const
{
    if (m_renderPending)
        const_cast<CArcText*>(this)->Render();
    return m_bitmap;
}

bool CArcText::Render()
{
    m_renderPending = false;
    CWaitCursor wait;
    m_bitmap.Free();
    int dpi = g_Printer.GetDpiX();
    if (dpi <= 0)
        dpi = kFallbackDpi;
    const int sw = m_square.Width(), sh = m_square.Height();
    const qint64 w = qint64(std::trunc(sw / 254.0 * dpi + 0.5));
    const qint64 h = qint64(std::trunc(sh / 254.0 * dpi + 0.5));
    // An empty square has nothing to show.
    if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0)
        return true;
    if (w * h > CBitmap::kMaxPixels || !m_bitmap.Create(int(w), int(h), 8)) {
        AppMessageBox(63000, MB_OK);
        return false;
    }
    {
        QPainter painter(&m_bitmap.Image());
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Label units with (0, 0) at the centre of the circle, the same scale both ways.
        painter.translate(double(w / 2), double(h / 2));
        const double scale = std::min(double(w) / sw, double(h) / sh);
        painter.scale(scale, scale);
        CDC dc(&painter);

        CTextBase run;
        run.SetFont(&m_font);
        run.m_color = 0;
        const int r = m_radius;
        const int ri = r - m_font.m_logFont.lfHeight;
        std::vector<int> widths;
        widths.reserve(size_t(m_text.size()));
        for (QChar c : m_text) {
            run.SetText(QString(c));
            widths.push_back((run.GetWidth(-1) + 5) / 10);
        }

        int a = 0;
        if (m_alignment != 0) {
            double s = 0;
            for (int cw : widths)
                s += std::atan2(double(cw), double(ri));
            a = Degrees(s);
        }
        int start = m_startAngle;
        if (m_alignment == 1)
            start = m_direction == 0 ? m_startAngle - a / 2 : m_startAngle + a / 2;
        else if (m_alignment != 0)
            start = m_direction == 0 ? m_startAngle - a : m_startAngle + a;
        // Each character is centred on its position: the walk starts half the
        // first character on, so that the text begins at, is centred on or
        // ends at the start angle as its alignment says.
        const double firstHalf = widths.empty() ? 0 : std::atan2(widths.front() * 0.5, double(ri));
        double theta = Radians(start) + (m_direction == 0 ? firstHalf : -firstHalf);
        const int onRadius = m_direction == 0 ? r : ri;
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            const int x = Trunc(std::cos(theta) * onRadius + 0.5);
            const int y = Trunc(std::sin(theta) * onRadius + 0.5);
            const int v = Degrees(theta);
            // A character exactly on an axis is turned one degree further.
            const int rotation = v + (m_direction == 0 ? 90 : 270) + (v % 90 == 0 ? 1 : 0);
            run.SetText(QString(m_text[i]));
            run.SetRotation(rotation);
            // Centred on its position along the direction of writing, the top
            // of its cell at the position.
            const double turn = Radians(run.GetFont()->GetRotation());
            const double half = run.m_advances.empty() ? 0 : run.m_advances.front() / 2.0;
            painter.save();
            painter.translate(x - half * std::cos(turn), y - half * std::sin(turn));
            run.Draw(dc, CRect());
            painter.restore();
            if (i + 1 < m_text.size()) {
                const double step = std::atan2(widths[size_t(i)] * 0.5 + widths[size_t(i) + 1] * 0.5, double(ri));
                theta += m_direction == 0 ? step : -step;
            }
        }
    }
    if (!m_bitmap.Reduce(CBitmap::kThreshold, 0)) {
        m_bitmap.Free();
        AppMessageBox(63000, MB_OK);
        return false;
    }
    m_bitmap.SetTransparentRegion(true);
    return true;
}

void CArcText::BeginCreate(CView* view, int x, int y)
{
    const QPoint p = g_GuideCtrl.SnapToGrid(x, y);
    m_square = CRect(p.x(), p.y(), p.x(), p.y());
    RecalcRects(view);
}

void CArcText::TrackCreate(CView* view, int x, int y, bool)
{
    InvalidateBounds(view, true);
    const QPoint p = g_GuideCtrl.SnapToGrid(x, y);
    if (p.x() < m_square.left)
        m_square.left = p.x();
    else
        m_square.right = p.x();
    if (p.y() < m_square.top)
        m_square.top = p.y();
    else
        m_square.bottom = p.y();
    if (m_square.Width() > m_square.Height())
        m_square.bottom = m_square.top + m_square.Width();
    else
        m_square.right = m_square.left + m_square.Height();
    RecalcRects(view);
    InvalidateBounds(view, false);
}

void CArcText::EndCreate(CView* view)
{
    const int w = m_square.Width(), h = m_square.Height();
    m_centre = QPoint(m_square.left + w / 2, m_square.top + h / 2);
    m_radius = std::min(w / 2, h / 2);
    m_font.SetHeight(Trunc(m_radius * 0.2 + 0.5), true);
    Render();
    RecalcRects(view);
    InvalidateBounds(view, false);
}

void CArcText::RecalcBounds(CView*)
{
    m_bounds = m_square;
}

void CArcText::Draw(CDC& dc, const CRect& clip)
{
    if (!IsVisibleIn(dc, clip))
        return;
    QPainter* painter = dc.Painter();
    if (painter && !GetBitmap().IsAllocated()) {
        painter->save();
        painter->setPen(QPen(Qt::black, 0, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(m_square.ToQRect());
        painter->restore();
    } else if (painter && !IsTracking(dc)) {
        m_bitmap.Paint(*painter, m_square, true);
    }
    DrawSelectionMarks(dc);
}

bool CArcText::Print(int pass, int option)
{
    return g_Printer.PrintArcText(*this, pass, option);
}

void CArcText::ApplyTrackRect(CView*)
{
    if (m_track == m_trackStart)
        return;
    m_square = m_track;
    const int w = m_square.Width(), h = m_square.Height();
    m_centre = QPoint(m_square.left + w / 2, m_square.top + h / 2);
    if (w == m_trackStart.Width() && h == m_trackStart.Height())
        return;
    const int radius = std::min(w / 2, h / 2);
    // A circle without a radius gives no scale to apply to the font.
    if (m_radius > 0)
        m_font.SetHeight(Trunc(double(radius) / m_radius * m_font.m_logFont.lfHeight), true);
    m_radius = radius;
    Render();
}

void CArcText::SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int)
{
    if (!AcceptsInputNow())
        return;
    NoteInput(value, sourceKind, sourceName);
    InvalidateBounds(g_DesignWnd, true);
    m_text = value;
    Render();
    InvalidateBounds(g_DesignWnd, false);
}

void CArcText::EnterPrintMode()
{
    if (m_sourceKind == kSourceKeyboard || m_sourceKind == kSourceDatabase) {
        SetInputValue(GetSourceValue(0), m_sourceKind, m_sourceName, 1);
        g_DataTree.PropagateElement(this);
    }
    CElement::EnterPrintMode();
}

void CArcText::LeavePrintMode()
{
    if (HasDataSource()) {
        InvalidateBounds(g_DesignWnd, true);
        m_text = m_designText;
        Render();
        InvalidateBounds(g_DesignWnd, false);
    }
    CElement::LeavePrintMode();
}

void CArcText::RenderForPrinter(CView* view)
{
    InvalidateBounds(view, true);
    Render();
    InvalidateBounds(view, false);
}

void CArcText::ApplyProperties()
{
    InvalidateBounds(g_DesignWnd, true);
    m_text = m_designText;
    m_square = CRect(m_centre.x() - m_radius, m_centre.y() - m_radius, m_centre.x() + m_radius,
                     m_centre.y() + m_radius);
    Render();
    RecalcRects(g_DesignWnd);
    InvalidateBounds(g_DesignWnd, false);
    // What reads the element's value shows the new value at once.
    CCalculation::ElementChanged(this);
}
