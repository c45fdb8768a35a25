/*
 * Places, sizes and turns one symbol character on the label, and swaps in source data for
 * printing. The run holds the origin, text and font; Layout derives the text box and the turned
 * bounds box from them, and RecalcBounds copies the latter into the element's bounds, so a change
 * to the run needs a Layout after it. The run's text is what shows now, while m_designValue keeps
 * the designed character that LeavePrintMode puts back.
 */
#include "model/Symbol.h"

#include <cmath>

#include "app/core/Preferences.h"
#include "design/core/DesignWnd.h"
#include "design/core/GuideCtrl.h"
#include "model/Helpers.h"
#include "model/LogFont.h"
#include "platform/Archive.h"
#include "printing/Printer.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"

QV_IMPLEMENT_SERIAL(CSymbol, CElement)

namespace
{
// Adds a half and cuts toward zero: 2.5 gives 3, and -2.7 gives -2.
int SymbolRoundTrunc(double v)
{
    return int(std::trunc(v + 0.5));
}

void SerializeRect(CArchive& ar, CRect& r)
{
    if (ar.IsStoring()) {
        for (int v : { r.left, r.top, r.right, r.bottom })
            ar.WriteInt32(v);
    } else {
        for (int* v : { &r.left, &r.top, &r.right, &r.bottom })
            *v = ar.ReadLength();
    }
}
}

CSymbol::CSymbol()
{
    m_run.SetLogFont(&g_SymbolLogFont);
}

void CSymbol::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
    m_run.Serialize(ar);
    if (ar.IsLoading() && !m_run.OwnsFont())
        CArchive::Fail(CArchiveException::BadValue, QStringLiteral("symbol without its own font"));
    SerializeRect(ar, m_textBox);
    SerializeRect(ar, m_boundsBox);
    ar.Str(m_designValue);
    // The boxes stand as the file stored them; no Layout measures them anew here.
    if (ar.IsLoading())
        RecalcRects(nullptr);
}

int CSymbol::GetRunRotation() const
{
    const CLogFont* font = m_run.GetFont();
    return font ? font->GetRotation() : 0;
}

void CSymbol::Layout(CView* view)
{
    const int height = m_run.GetFont() ? m_run.GetFont()->m_logFont.lfHeight : 0;
    // The width is divided by ten with halves rounded up: 124 gives 12, 125 gives 13.
    m_textBox = CRect(m_run.m_x, m_run.m_y, m_run.m_x + (m_run.GetWidth(-1) + 5) / 10, m_run.m_y + height);
    m_boundsBox = m_textBox;
    const int d = GetRunRotation();
    if (d > 0)
        RotateRect(m_boundsBox, d);
    if (view) {
        // Must come before RecalcRects: m_boundsBox is already new, but m_bounds still holds the
        // old area.
        InvalidateBounds(view, true);
        RecalcRects(view);
        InvalidateBounds(view, false);
    } else {
        RecalcRects(nullptr);
    }
}

void CSymbol::SetCharacter(QChar character)
{
    m_designValue = QString(character);
    m_run.SetText(m_designValue);
    Layout(nullptr);
}

void CSymbol::BeginCreate(CView* view, int x, int y)
{
    const QPoint p = g_GuideCtrl.SnapToGrid(x, y);
    m_run.m_x = p.x();
    m_run.m_y = p.y();
    Layout(view);
}

void CSymbol::RecalcBounds(CView*)
{
    m_bounds = m_boundsBox;
}

void CSymbol::Draw(CDC& dc, const CRect& clip)
{
    if (!IsVisibleIn(dc, clip))
        return;
    // While tracked, or with an empty value, only the selection marks are drawn.
    if (!IsTracking(dc) && !m_run.m_text.isEmpty()) {
        m_run.m_color = m_noPrint ? kNoPrintGrey : 0;
        m_run.Draw(dc, clip, false);
    }
    DrawSelectionMarks(dc);
}

bool CSymbol::Print(int pass, int option)
{
    return g_Printer.PrintSymbol(*this, pass, option);
}

void CSymbol::ApplyTrackRect(CView*)
{
    const CRect& s = m_trackStart;
    const CRect& t = m_track;
    if (s == t)
        return;
    // An empty start rectangle gives no scale: the symbol only moves.
    const double sx = s.Width() > 0 ? double(t.Width()) / s.Width() : 1.0;
    const double sy = s.Height() > 0 ? double(t.Height()) / s.Height() : 1.0;
    const int h0 = m_textBox.Height();
    int x = m_run.m_x, y = m_run.m_y, h = h0;
    // The font's height runs across the label at 90 and 270 degrees, so the horizontal scale sets
    // it there. The edge the run's origin lies on is pinned to the tracked rectangle. At 90
    // degrees, a start 40 wide tracked to 60 gives sx 1.5, so a height of 40 becomes 60.
    switch (GetRunRotation()) {
    case 90:
        x = t.right;
        y = t.top + SymbolRoundTrunc((m_run.m_y - s.top) * sy);
        h = SymbolRoundTrunc(h0 * sx);
        break;
    case 180:
        x = t.left + SymbolRoundTrunc((m_run.m_x - s.left) * sx);
        y = t.bottom;
        h = SymbolRoundTrunc(h0 * sy);
        break;
    case 270:
        x = t.left;
        y = t.top + SymbolRoundTrunc((m_run.m_y - s.top) * sy);
        h = SymbolRoundTrunc(h0 * sx);
        break;
    default:
        x = t.left + SymbolRoundTrunc((m_run.m_x - s.left) * sx);
        y = t.top;
        h = SymbolRoundTrunc(h0 * sy);
        break;
    }
    m_run.m_x = x;
    m_run.m_y = y;
    // A symbol without a height gives no ratio to scale its font by.
    if (h != h0 && h0 > 0 && m_run.GetFont())
        m_run.SetHeight(SymbolRoundTrunc(double(h) / h0 * m_run.GetFont()->m_logFont.lfHeight));
    Layout(nullptr);
}

void CSymbol::Rotate(CView* view)
{
    // Wraps at a full turn: 270 plus 90 gives 0.
    m_run.SetRotation((GetRunRotation() + g_RotationAngle) % 360);
    Layout(view);
}

void CSymbol::RotateAbout(CView* view, int x, int y)
{
    // The origin moves first, because the Layout inside Rotate builds both boxes from it.
    QPoint origin(m_run.m_x, m_run.m_y);
    RotatePoint(origin, x, y, g_RotationAngle);
    m_run.m_x = origin.x();
    m_run.m_y = origin.y();
    Rotate(view);
}

void CSymbol::SetInputValue(const QString& value, int, const QString&, int)
{
    if (!AcceptsInputNow())
        return;
    // m_designValue stays untouched, so the design can be restored after printing.
    m_run.SetText(value);
    Layout(g_DesignWnd);
}

void CSymbol::EnterPrintMode()
{
    if (m_sourceKind == kSourceKeyboard || m_sourceKind == kSourceDatabase) {
        // The value is set before it is propagated, since GetValue answers with the run's text.
        SetInputValue(GetSourceValue(0), m_sourceKind, m_sourceName, 1);
        g_DataTree.PropagateElement(this);
    }
    CElement::EnterPrintMode();
}

void CSymbol::LeavePrintMode()
{
    if (HasDataSource()) {
        m_run.SetText(m_designValue);
        Layout(g_DesignWnd);
    }
    CElement::LeavePrintMode();
}

void CSymbol::ApplyProperties()
{
    Layout(g_DesignWnd);
    // What reads the element's value shows the new value at once.
    CCalculation::ElementChanged(this);
}
