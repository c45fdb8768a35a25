#include "model/Element.h"

#include <cmath>

#include "app/core/Preferences.h"
#include "design/core/DesignWnd.h"
#include "design/core/GuideCtrl.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/SignData.h"
#include "platform/Ansi.h"
#include "platform/Archive.h"
#include "platform/ProgressDialog.h"

QV_IMPLEMENT_SERIAL(CElement, CObject)

quint64 CObjectId::Next()
{
    static quint64 next = 0;
    return ++next;
}

void CElement::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteString(m_name);
        ar.WriteInt32(m_sourceKind);
        ar.WriteInt32(m_entryOrder);
        ar.WriteString(m_prompt);
        ar.WriteString(m_sourceName);
        ar.WriteInt32(m_hideDatabaseLine);
        ar.WriteInt32(m_noPrint);
        ar.WriteInt32(m_rotation);
        ar.WriteInt32(m_firstLabelOnly);
        ar.WriteInt32(m_required);
        ar.WriteInt32(m_designValueAsDefault);
        ar.WriteInt32(m_charFilter);
        ar.WriteString(m_allowedChars);
        ar.WriteInt32(m_textTransform);
        ar.WriteString(m_prefix);
        ar.WriteString(m_suffix);
        ar.WriteInt32(m_lengthRule);
        ar.WriteInt32(m_length);
        ar.WriteInt32(m_cutSide);
        ar.WriteInt32(m_padSide);
        ar.WriteByte(quint8(AnsiByte(m_padChar)));
        ar.WriteInt32(m_elementStoreColumn);
    } else {
        m_name = ar.ReadString();
        m_sourceKind = ar.ReadInt32();
        // Older files numbered the later source kinds differently.
        if (g_FileVersion < 110) {
            if (m_sourceKind >= 8)
                m_sourceKind += 3;
        } else if (g_FileVersion < 120) {
            if (m_sourceKind >= 10)
                m_sourceKind += 1;
        }
        m_entryOrder = ar.ReadInt32();
        m_prompt = ar.ReadString();
        m_sourceName = ar.ReadString();
        m_hideDatabaseLine = ar.ReadInt32() != 0;
        m_noPrint = ar.ReadInt32() != 0;
        m_rotation = ar.ReadInt32In(-360, 360);
        m_firstLabelOnly = ar.ReadInt32() != 0;
        m_required = ar.ReadInt32() != 0;
        m_designValueAsDefault = ar.ReadInt32() != 0;
        m_charFilter = ar.ReadInt32();
        m_allowedChars = ar.ReadString();
        m_textTransform = ar.ReadInt32();
        m_prefix = ar.ReadString();
        m_suffix = ar.ReadString();
        m_lengthRule = ar.ReadInt32();
        // A length the padding can build; a negative one means none.
        m_length = ar.ReadInt32In(INT32_MIN, kMaxRuleLength);
        m_cutSide = ar.ReadInt32();
        m_padSide = ar.ReadInt32();
        const char pad = char(ar.ReadByte());
        m_padChar = FromAnsi(&pad, 1).at(0);
        if (g_FileVersion >= 400)
            m_elementStoreColumn = ar.ReadInt32() != 0;
    }
    if (g_ProgressDlg)
        g_ProgressDlg->StepIt();
}

void CElement::SetDataSource(int sourceKind, const QString& sourceName)
{
    m_sourceKind = sourceKind;
    m_sourceName = sourceName;
}

void CElement::BeginCreate(CView*, int, int) {}
void CElement::TrackCreate(CView*, int, int, bool) {}
void CElement::EndCreate(CView*) {}
void CElement::RecalcBounds(CView*) {}
void CElement::Draw(CDC&, const CRect&) {}
bool CElement::Print(int, int) { return true; }
void CElement::ApplyTrackRect(CView*) {}
void CElement::Rotate(CView*) {}
void CElement::RotateAbout(CView*, int, int) {}
bool CElement::HasHandle(int) const { return true; }
void CElement::SetInputValue(const QString&, int, const QString&, int) {}
void CElement::RenderForPrinter(CView*) {}
bool CElement::GetFont(LOGFONT&) const { return false; }
void CElement::SetFont(CView*, const LOGFONT&) {}
void CElement::SetLineWidth(CView*, int) {}

void CElement::SetSelectState(CView* view, int state)
{
    InvalidateBounds(view, true);
    if (state == 0)
        m_state &= ~(kStateSelected | kStateAnchor);
    else if (state == 1)
        m_state = (m_state | kStateSelected) & ~kStateAnchor;
    else if (state == 2)
        m_state |= kStateSelected | kStateAnchor;
    RecalcRects(view);
    InvalidateBounds(view, false);
}

void CElement::SetPrintAppearance(CView* view, bool on)
{
    InvalidateBounds(view, true);
    if (on)
        m_state |= kStatePrintAppearance;
    else
        m_state &= ~kStatePrintAppearance;
    RecalcRects(view);
    InvalidateBounds(view, false);
}

void CElement::ApplyProperties()
{
    InvalidateBounds(g_DesignWnd, true);
    RecalcRects(g_DesignWnd);
    InvalidateBounds(g_DesignWnd, false);
}

void CElement::RestoreResources(CView* view)
{
    m_state = 0;
    RecalcRects(view);
}

void CElement::MakeUniqueName()
{
    const QString stem = GetKindName();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1%2").arg(stem).arg(n);
        bool taken = false;
        for (const auto& e : g_ElementList) {
            if (e.get() != this && e->m_name.compare(candidate, Qt::CaseInsensitive) == 0) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            m_name = candidate;
            m_prompt = candidate;
            return;
        }
    }
}

void CElement::InvalidateBounds(CView* view, bool erase)
{
    if (!view)
        return;
    view->InvalidateDeviceRect(GetDeviceInvalidRect(view, m_bounds.left, m_bounds.top, m_bounds.right, m_bounds.bottom),
                               erase);
}

void CElement::RecalcRects(CView* view)
{
    RecalcBounds(view);
    const bool selected = m_state & kStateSelected;
    const bool tracking = m_state & kStateTracking;
    if (selected && tracking) {
        m_track = m_bounds;
        m_bounds.InflateRect(1, 1, 2, 2);
        return;
    }
    if (selected) {
        m_frame = m_bounds;
        m_frame.InflateRect(1, 1, 2, 2);
        const QSize hs = DeviceToLogicalSize(view, 8, 8);
        const int sx = hs.width(), sy = hs.height();
        const int l = m_frame.left, t = m_frame.top, w = m_frame.Width(), h = m_frame.Height();
        auto& hd = m_handles;
        hd[0] = CRect(l - sx, t - sy, l, t);
        hd[2] = hd[0];
        hd[2].OffsetRect(w + sx, 0);
        hd[4] = hd[2];
        hd[4].OffsetRect(0, h + sy);
        hd[6] = hd[4];
        hd[6].OffsetRect(-(w + sx), 0);
        hd[1] = hd[0];
        hd[1].OffsetRect((w + sx) / 2, 0);
        hd[3] = hd[2];
        hd[3].OffsetRect(0, (h + sy) / 2);
        hd[5] = hd[4];
        hd[5].OffsetRect(-(w + sx) / 2, 0);
        hd[7] = hd[6];
        hd[7].OffsetRect(0, -(h + sy) / 2);
        for (CRect& r : hd) {
            r.right += 1;
            r.bottom += 1;
        }
        m_bounds = CRect(hd[0].left, hd[0].top, hd[4].right, hd[4].bottom);
        return;
    }
    if (m_sourceKind != kSourceFixed) {
        m_frame = m_bounds;
        m_frame.InflateRect(1, 1, 2, 2);
        m_bounds = m_frame;
    }
}

bool CElement::IsVisibleIn(const CDC& dc, const CRect& clip) const
{
    return dc.IsPrinting() || m_bounds.Meets(clip);
}

bool CElement::IsTracking(const CDC& dc) const
{
    return !dc.IsPrinting() && (m_state & kStateTracking) && !(m_state & kStateApplied);
}

namespace {
QColor Rgb(unsigned colorRef)
{
    // Colours are stored as the system keeps them: red in the lowest byte.
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}
}

void CElement::DrawSelectionMarks(CDC& dc)
{
    QPainter* p = dc.Painter();
    if (!p)
        return;
    if (m_state & kStatePrintAppearance) {
        if (m_state & kStateHighlight)
            DrawDataOutline(dc);
        return;
    }
    p->save();
    if (m_state & kStateTracking) {
        QPen pen(QColor(0x80, 0x80, 0x80), 0, Qt::DotLine);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRectF(m_track.left, m_track.top, m_track.Width(), m_track.Height()));
    } else if (m_state & kStateSelected) {
        p->setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        p->setBrush((m_state & kStateAnchor) ? QColor(0x80, 0x80, 0x80) : QColor(Qt::white));
        for (int i = 0; i < 8; ++i)
            if (HasHandle(i)) {
                const CRect& r = m_handles[size_t(i)];
                p->drawRect(QRectF(r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1));
            }
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRectF(m_frame.left + 0.5, m_frame.top + 0.5, m_frame.Width() - 1, m_frame.Height() - 1));
    } else if (m_sourceKind != kSourceFixed) {
        p->restore();
        DrawDataOutline(dc);
        return;
    }
    p->restore();
}

void CElement::DrawDataOutline(CDC& dc)
{
    QPainter* p = dc.Painter();
    if (!p)
        return;
    p->save();
    p->setPen(QPen(Rgb(g_VariableOutline), 0, Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRectF(m_frame.left, m_frame.top, m_frame.Width(), m_frame.Height()));
    p->restore();
}

int CElement::HitTestHandle(int x, int y) const
{
    if (!(m_state & kStateSelected))
        return -1;
    for (int i = 0; i < 8; ++i)
        if (HasHandle(i) && m_handles[size_t(i)].PtInRect({x, y}))
            return i;
    return -1;
}

void CElement::SetHighlight(bool on)
{
    InvalidateBounds(g_DesignWnd, true);
    if (on)
        m_state |= kStateHighlight;
    else
        m_state &= ~kStateHighlight;
    RecalcRects(g_DesignWnd);
    InvalidateBounds(g_DesignWnd, false);
}

void CElement::BeginMove(CView* view)
{
    InvalidateBounds(view, true);
    m_state |= kStateTracking;
    RecalcRects(view);
    m_trackStart = m_track;
    InvalidateBounds(view, false);
    m_moveOrigin = m_track.TopLeft();
}

void CElement::TrackMove(CView* view, int dx, int dy)
{
    const QPoint p = g_GuideCtrl.SnapToGrid(m_moveOrigin.x() + dx, m_moveOrigin.y() + dy);
    m_track.OffsetRect(p.x() - m_track.left, p.y() - m_track.top);
    g_GuideCtrl.SnapRectToGuides(view, m_track);
    m_state &= ~kStateApplied;
    m_bounds = m_track;
}

void CElement::EndMove(CView* view)
{
    InvalidateBounds(view, true);
    ApplyTrackRect(view);
    m_state &= ~(kStateTracking | kStateApplied);
    RecalcRects(view);
    InvalidateBounds(view, false);
}

QPoint CElement::TrackHandlePoint(int handle) const
{
    const int l = m_track.left, t = m_track.top, r = m_track.right, b = m_track.bottom;
    switch (handle) {
    case 0: return {l, t};
    case 1: return {l + (r - l) / 2, t};
    case 2: return {r, t};
    case 3: return {r, t + (b - t) / 2};
    case 4: return {r, b};
    case 5: return {l + (r - l) / 2, b};
    case 6: return {l, b};
    case 7: return {l, t + (b - t) / 2};
    default: return {l, t};
    }
}

void CElement::BeginResize(CView* view, int handle)
{
    InvalidateBounds(view, true);
    m_state |= kStateTracking;
    RecalcRects(view);
    m_trackStart = m_track;
    InvalidateBounds(view, false);
    m_dragPoint = TrackHandlePoint(handle);
    m_dragHandle = handle;
}

void CElement::TrackResize(CView* view, int dx, int dy, bool keepRatio)
{
    InvalidateBounds(view, true);
    const QPoint p = g_GuideCtrl.SnapToGrid(m_dragPoint.x() + dx, m_dragPoint.y() + dy);
    const int x = p.x(), y = p.y();
    CRect& r = m_track;
    switch (m_dragHandle) {
    case 0:
        r.left = std::min(x, r.right - 1);
        r.top = std::min(y, r.bottom - 1);
        break;
    case 1:
        r.top = std::min(y, r.bottom - 1);
        break;
    case 2:
        r.right = std::max(x, r.left + 1);
        r.top = std::min(y, r.bottom - 1);
        break;
    case 3:
        r.right = std::max(x, r.left + 1);
        break;
    case 4:
        r.right = std::max(x, r.left + 1);
        r.bottom = std::max(y, r.top + 1);
        break;
    case 5:
        r.bottom = std::max(y, r.top + 1);
        break;
    case 6:
        r.left = std::min(x, r.right - 1);
        r.bottom = std::max(y, r.top + 1);
        break;
    case 7:
        r.left = std::min(x, r.right - 1);
        break;
    default:
        break;
    }
    if (KeepsAspectRatio() || keepRatio)
        ApplyAspectRatio();
    m_state &= ~kStateApplied;
    m_bounds = m_track;
    InvalidateBounds(view, false);
}

void CElement::EndResize(CView* view) { EndMove(view); }

void CElement::ApplyAspectRatio()
{
    if (m_trackStart.Height() == 0)
        return;
    const double ratio = double(m_trackStart.Width()) / double(m_trackStart.Height());
    const int w = m_track.Width();
    const int h = m_track.Height();
    if (ratio == 0 || h == 0)
        return;
    const bool tooWide = ratio < double(w) / double(h);
    const int byWidth = int(std::trunc(w / ratio + 0.5));
    const int byHeight = int(std::trunc(h * ratio + 0.5));
    CRect& r = m_track;
    switch (m_dragHandle) {
    case 0:
        tooWide ? void(r.top = r.bottom - byWidth) : void(r.left = r.right - byHeight);
        break;
    case 2:
        tooWide ? void(r.top = r.bottom - byWidth) : void(r.right = r.left + byHeight);
        break;
    case 4:
        tooWide ? void(r.bottom = r.top + byWidth) : void(r.right = r.left + byHeight);
        break;
    case 6:
        tooWide ? void(r.bottom = r.top + byWidth) : void(r.left = r.right - byHeight);
        break;
    default:
        break;
    }
}

void CElement::CommitTrackRect(CView* view)
{
    InvalidateBounds(view, true);
    ApplyTrackRect(view);
    RecalcRects(view);
    m_trackStart = m_track;
    m_state |= kStateApplied;
    InvalidateBounds(view, false);
}

void CElement::EnterPrintMode()
{
    InvalidateBounds(g_DesignWnd, true);
    m_state = kStatePrintAppearance;
    RecalcRects(g_DesignWnd);
    InvalidateBounds(g_DesignWnd, false);
}

void CElement::LeavePrintMode()
{
    if (!g_DesignWnd) {
        m_state &= ~(kStatePrintAppearance | kStateHighlight);
        RecalcRects(nullptr);
        return;
    }
    InvalidateBounds(g_DesignWnd, true);
    m_state &= ~(kStatePrintAppearance | kStateHighlight);
    RecalcRects(g_DesignWnd);
    InvalidateBounds(g_DesignWnd, false);
}
