/*
 * Shows a label on a scrollable canvas, zooms it, paints it, and carries out the editing commands
 * on it. Label coordinates are tenths of a millimetre; a window and viewport mapping turns them
 * into pixels, and scrolling moves only its viewport origin. The zoom methods set the extents
 * first, then the origin, and finish in CommonTail, which refreshes scroll bars, element
 * rectangles and grid. OnInitialUpdate must have run once before painting, resizing or hit testing
 * does real work, because it sets up the mapping and the rulers. Commands come in through
 * InstallCommands, are checked by OnUpdateCommand and carried out by OnCommand, which marks the
 * document modified when an operation reports a change.
 */
#include "design/DesignView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/MainFrame.h"
#include "app/core/Quorvane.h"
#include "design/ElementView.h"
#include "design/GuideSheet.h"
#include "design/Ruler.h"
#include "design/core/DesignWnd.h"
#include "design/core/GuideCtrl.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "model/Symbol.h"
#include "model/ui/ImageSelect.h"
#include "model/ui/SymbolSelect.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/UndoCtrl.h"
#include "platform/DC.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"
#include "printing/Printer.h"
#include "variables/Calculation.h"
#include "variables/ui/DataDialogs.h"

namespace
{
// Halves go up, so 377.95 becomes 378 and 2.5 becomes 3. This holds for values from zero upwards
// only: -2.0 would give -1. The callers here pass a zoom times a pixel density, which is positive.
int Round(double value)
{
    return int(std::trunc(value + 0.5));
}
}

// The zoom tools' cursor (resource 120, else a magnifier drawn here).
QCursor ZoomToolCursor();

namespace
{
}

// Both scroll bars start switched off; UpdateScrollBars turns each on when the label outgrows the
// canvas. The ruler factory and the guide sheet are installed here, ahead of OnInitialUpdate,
// which has the rulers created.
CDesignView::CDesignView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Dragging the thumb moves the label only when the thumb is let go.
    horizontalScrollBar()->setTracking(false);
    verticalScrollBar()->setTracking(false);
    // Moves without a button choose the cursor and show the position.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    InstallRulerFactory();
    InstallGuideSheet();
}

CDesignView::~CDesignView()
{
    // The rulers are this canvas's children; the guide control lets go of them.
    const auto* ruler = dynamic_cast<CRuler*>(g_GuideCtrl.GetRuler(0));
    // Rulers standing in another viewport belong to another canvas and are left alone. In the same
    // way g_DesignWnd is cleared only while it still points here, since a later canvas may have
    // taken it over in its own OnInitialUpdate.
    if (ruler && ruler->parentWidget() == viewport())
        g_GuideCtrl.DestroyRulers();
    if (g_DesignWnd == this)
        g_DesignWnd = nullptr;
}

// The rulers are children of the viewport and lie inside this size, so code that wants the free
// canvas takes their thickness off itself.
QSize CDesignView::ClientSize() const
{
    return viewport()->size();
}

int CDesignView::LeftRulerThickness() const
{
    return g_GuideCtrl.LeftRulerThickness();
}

int CDesignView::TopRulerThickness() const
{
    return g_GuideCtrl.TopRulerThickness();
}

// Null as long as no frame is known, so callers check the result before using it.
CSignData* CDesignView::GetDocument() const
{
    return m_frame ? m_frame->GetDocument() : nullptr;
}

void CDesignView::ShowElementView(CElement* element)
{
    if (m_frame)
        m_frame->ShowElementView(element);
}

void CDesignView::UpdatePanePosition()
{
    if (m_frame)
        if (auto* view = qobject_cast<CElementView*>(m_frame->GetRightPane()))
            view->UpdatePosition();
}

// Starts the canvas over for a label. The screen measures, the first mapping, the rulers and the
// frame are set up once, on the first call; background, selection, undo history and zoom are reset
// on every call.
void CDesignView::OnInitialUpdate()
{
    m_trackTimer.stop();
    m_mouseMode = 0;
    m_pending = nullptr;
    m_cursor = QCursor(Qt::ArrowCursor);
    viewport()->setCursor(m_cursor);
    g_DesignWnd = this;
    if (m_firstUpdate) {
        const QScreen* screen = this->screen();
        const QSizeF mm = screen ? screen->physicalSize() : QSizeF();
        const QSize px = screen ? screen->size() : QSize();
        // A screen that does not tell its size is taken as 96 dots per inch.
        g_PixelsPerMmX = mm.width() > 0 ? px.width() / mm.width() : 96 / 25.4;
        g_PixelsPerMmY = mm.height() > 0 ? px.height() / mm.height() : 96 / 25.4;
        // 1000 label units stand for 100 mm at 100 percent. At 96 dots per inch, which is about
        // 3.78 pixels per mm, they cover 378 pixels. The rulers are created after this, so they
        // find a usable mapping.
        SetMapping({ 0, 0 }, { 1000, 1000 }, { 0, 0 }, { Round(100 * g_PixelsPerMmX), Round(100 * g_PixelsPerMmY) });
        g_GuideCtrl.CreateRulers(this);
        // The argument is the setting negated, as in LeavePrintMode and the ruler command;
        // EnterPrintMode passes a plain true whatever the setting is.
        g_GuideCtrl.ShowRulers(!g_GuideCtrl.m_showRuler);
        m_frame = qobject_cast<CMainFrame*>(window());
        m_firstUpdate = false;
    }
    LoadBackground();
    m_selection.Clear();
    if (m_frame)
        m_frame->ShowElementView(nullptr);
    g_UndoCtrl.Clear();
    // Comes after the first-time block because fitting needs the pixel densities and the ruler
    // thickness.
    ZoomToFit();
    g_GuideCtrl.UpdateGridSpacing(this);
}

// The old picture is released before anything else, so a label without a background, or one whose
// file cannot be read, ends up with none instead of keeping the previous label's.
void CDesignView::LoadBackground()
{
    m_background.ReleaseResources();
    m_background.m_path.clear();
    const QString stored = g_Paper.m_current.backgroundImage;
    if (stored.isEmpty())
        return;
    if (!m_background.CreateFromFile(this, MapStoredPath(stored, CQuorvane::GetDataFolder(0)), false))
        return;
    // The file holds the picture unturned, so orientation 2 has to turn it before it is fitted to
    // the label. RotateLabel keeps the same order.
    if (g_Printer.GetOrientation() == 2)
        m_background.FollowOrientation(this);
    m_background.FitToLabel(this);
}

// Changes the scale and leaves both origins as they are. At zoom 200 and 3.78 pixels per mm, 1000
// units become 756 pixels. Anything converted between units and pixels afterwards uses the new
// scale.
void CDesignView::SetExtents()
{
    SetMapping(
        WindowOrg(), { 1000, 1000 }, ViewportOrg(), { Round(m_zoom * g_PixelsPerMmX), Round(m_zoom * g_PixelsPerMmY) });
}

// Puts the label's corner one margin inside the rulers: with a ruler 20 pixels thick and a margin
// of 15 pixels the origin lands at 35. The margin is converted with the current extents, so
// SetExtents has to run first.
void CDesignView::PlaceOrigin()
{
    const QSize margin = LogicalToDeviceSize(g_CanvasMargin);
    const QPoint origin(LeftRulerThickness() + margin.width(), TopRulerThickness() + margin.height());
    SetMapping({ 0, 0 }, WindowExt(), origin, ViewportExt());
}

void CDesignView::ZoomActualSize()
{
    m_zoomMode = kZoomActual;
    m_zoom = 100;
    SetExtents();
    PlaceOrigin();
    CommonTail();
}

void CDesignView::KeepZoomThroughPaneChange()
{
    // A hidden window has not laid out its canvas yet: its first showing fits.
    if (m_frame && m_frame->isVisible() && !m_firstUpdate)
        m_keptZoomFrameSize = m_frame->size();
}

// Picks the largest whole percentage at which the label, its margin and shadow, and the elements
// reaching past its right or bottom edge fit between the rulers and the window's edge. It also
// makes the canvas refit on later resizes, through kZoomFit.
void CDesignView::ZoomToFit()
{
    m_zoomMode = kZoomFit;
    m_keptZoomFrameSize = QSize();
    const QSize client = ClientSize();
    const int canvasW = client.width() - LeftRulerThickness(), canvasH = client.height() - TopRulerThickness();
    // The room is counted in whole millimetres and turned into label units: 800 pixels at 3.78 per
    // mm are 211 mm, or 2110 units. A need of 1055 units then gives 200 percent.
    const double roomX = std::trunc(canvasW / g_PixelsPerMmX) * 10;
    const double roomY = std::trunc(canvasH / g_PixelsPerMmY) * 10;
    int needX = g_Paper.GetOrientedWidth() + g_CanvasShadow.width() + g_CanvasMargin.width();
    int needY = g_Paper.GetOrientedHeight() + g_CanvasShadow.height() + g_CanvasMargin.height();
    for (const auto& element : g_ElementList) {
        needX = std::max(needX, element->GetBounds().right + g_CanvasMargin.width());
        needY = std::max(needY, element->GetBounds().bottom + g_CanvasMargin.height());
    }
    // The tighter axis decides, and both figures are cut down, not rounded, so that the label does
    // not come out slightly too large. When even 10 percent is too much, the clamp holds and the
    // scroll bars cover the rest.
    const double zoom = std::min(std::trunc(roomX / needX * 100), std::trunc(roomY / needY * 100));
    m_zoom = int(std::clamp(zoom, 10.0, 1000.0));
    SetExtents();
    PlaceOrigin();
    CommonTail();
}

// Doubles up to the limit: 400 goes to 800, and 800 goes to 1000. The point is given in label
// units.
void CDesignView::ZoomInAt(int x, int y) { ZoomAt(x, y, std::min(2 * m_zoom, 1000)); }

// Halves with a floor of 10. Below 22 it goes straight there, because 15 would otherwise halve to
// 7; 22 itself still gives 11.
void CDesignView::ZoomOutAt(int x, int y) { ZoomAt(x, y, m_zoom < 22 ? 10 : m_zoom / 2); }

// The zoom tool keeps the clicked point in the middle of the window.
void CDesignView::ZoomAt(int x, int y, int zoom)
{
    // Leaving kZoomFit keeps the next resize from replacing the chosen zoom. The point is in label
    // units, so it stays valid when SetExtents changes the scale, and the conversions below must
    // come after that call.
    m_zoomMode = kZoomTool;
    m_zoom = zoom;
    SetExtents();
    const QSize client = ClientSize();
    const int v = LeftRulerThickness(), h = TopRulerThickness();
    const QPoint centre((client.width() - v) / 2 - v, (client.height() - h) / 2 - h);
    const QPoint c = DeviceToLogical(centre);
    // The distance between the two points is turned into pixels and added to the viewport origin.
    // If the target is at 500 units and the clicked point at 300, the 200 units make about 76
    // pixels at 100 percent and 96 dots per inch, and the label moves right by that much.
    const QSize shift = LogicalToDeviceSize(QSize(c.x() - x, c.y() - y));
    SetMapping(WindowOrg(), WindowExt(), ViewportOrg() + QPoint(shift.width(), shift.height()), ViewportExt());
    CommonTail();
}

// Last step of each zoom change, run when scale and origin are final. The scroll bars come first,
// since showing or hiding one changes the client area; the repaint is asked for after the element
// rectangles are up to date.
void CDesignView::CommonTail()
{
    UpdateScrollBars();
    if (m_frame)
        m_frame->ShowZoom(m_zoom);
    g_ElementList.RecalcRects(this);
    g_GuideCtrl.UpdateGridSpacing(this);
    viewport()->update();
}

void CDesignView::UpdateScrollBars()
{
    // Showing or hiding a bar changes the client area, and with it the ranges:
    // they are figured again until the bars stay as they are.
    for (int pass = 0; pass < 3; ++pass) {
        const QSize client = ClientSize();
        const CRect c(LeftRulerThickness(), TopRulerThickness(), client.width(), client.height());
        const QPoint o = ViewportOrg();
        const QSize margin = LogicalToDeviceSize(g_CanvasMargin);
        const QSize shadow = LogicalToDeviceSize(g_CanvasShadow);
        const QPoint corner = LogicalToDevice({ g_Paper.GetOrientedWidth(), g_Paper.GetOrientedHeight() });
        // The scrollable stretch is the canvas joined with the label, its margin and its shadow.
        // With a canvas from 20 to 820, the origin scrolled to -60, a margin and a shadow of 10
        // and the label's corner at 900, it runs from -70 to 910. That is 980 pixels against 800
        // visible, so the range is 180 and the position 90.
        const int left = std::min(c.left, o.x() - margin.width());
        const int top = std::min(c.top, o.y() - margin.height());
        const int right = std::max(c.right, corner.x() + shadow.width());
        const int bottom = std::max(c.bottom, corner.y() + shadow.height());
        m_horzRange = (right - left) - c.Width();
        m_vertRange = (bottom - top) - c.Height();
        m_horzPos = m_horzRange > 0 ? std::min(c.left - left, m_horzRange) : 0;
        m_vertPos = m_vertRange > 0 ? std::min(c.top - top, m_vertRange) : 0;

        // Setting a range or value calls scrollContentsBy, which would shift the origin a second
        // time for a position that was just read from it. The flag stops that, and it keeps
        // resizeEvent from zooming again when a bar appears.
        m_settingBars = true;
        const auto apply = [](QScrollBar* bar, int range, int pos) {
            // An axis that fits has its bar hidden below, so its old range and value can stay
            // untouched.
            if (range <= 0)
                return;
            bar->setRange(0, range);
            bar->setSingleStep(std::max(range / 20, 1));
            bar->setPageStep(std::max(range / 5, 1));
            bar->setValue(pos);
        };
        apply(horizontalScrollBar(), m_horzRange, m_horzPos);
        apply(verticalScrollBar(), m_vertRange, m_vertPos);
        setHorizontalScrollBarPolicy(m_horzRange > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(m_vertRange > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        m_settingBars = false;
        // An unchanged client area means the ranges just worked out are right. The limit of three
        // passes ends the case where one bar keeps bringing the other in and out.
        if (ClientSize() == client)
            break;
    }
}

// Qt passes the old value minus the new one: moving the bar 30 to the right gives dx = -30, so
// m_horzPos grows by 30 and the origin goes 30 pixels left.
void CDesignView::scrollContentsBy(int dx, int dy)
{
    if (m_settingBars)
        return;
    // The bar's value has already moved; the origin follows by the difference.
    m_horzPos -= dx;
    m_vertPos -= dy;
    SetMapping(WindowOrg(), WindowExt(), ViewportOrg() + QPoint(dx, dy), ViewportExt());
    viewport()->update();
    // The ruler along the scrolled axis follows the label.
    if (CRulerBase* ruler = dx ? g_GuideCtrl.GetRuler(0) : nullptr)
        ruler->SyncOrigin();
    if (CRulerBase* ruler = dy ? g_GuideCtrl.GetRuler(1) : nullptr)
        ruler->SyncOrigin();
}

void CDesignView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_firstUpdate)
        return;
    // The client area changed (also when a scroll bar came or went): the
    // rulers run along it again.
    for (int kind : { 0, 1 })
        if (CRulerBase* ruler = g_GuideCtrl.GetRuler(kind))
            ruler->Reposition();
    // A resize caused by this canvas's own bars stops here, after the rulers have been placed
    // again but before another zoom could start. m_inResize does the same for a resize that
    // arrives while one is being handled.
    if (m_inResize || m_settingBars)
        return;
    m_inResize = true;
    // Only fit mode follows the window. A zoom from the tool, the actual size, or one held by
    // KeepZoomThroughPaneChange stays, and just the scroll ranges are figured again.
    const bool keepZoom = m_frame && m_keptZoomFrameSize == m_frame->size();
    if (m_zoomMode == kZoomFit && !keepZoom)
        ZoomToFit();
    else
        UpdateScrollBars();
    m_inResize = false;
}

// The rectangle is in viewport pixels. The second argument is ignored, because paintEvent fills
// the area it repaints with white in any case. The painting itself happens later, when Qt delivers
// the paint event.
void CDesignView::InvalidateDeviceRect(const CRect& rect, bool)
{
    viewport()->update(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
}

// Gives the help number for the kind of element under a viewport point. Bare canvas and the kinds
// without a case share the default number; 0 is returned before the first update, when there is no
// mapping to convert the point with.
int CDesignView::HelpHitTest(QPoint devicePoint) const
{
    if (m_firstUpdate)
        return 0;
    const QPoint p = DeviceToLogical(devicePoint);
    const CElement* element = g_ElementList.HitTest(p.x(), p.y());
    switch (element ? element->GetKind() : kKindNone) {
    case kKindLine:
        return 131181;
    case kKindBox:
        return 131182;
    case kKindText:
        return 131184;
    case kKindPicture:
        return 131185;
    case kKindBarcode:
        return 131262;
    default:
        return 98425;
    }
}

bool CDesignView::DeselectAll()
{
    return m_selection.DeselectAll(this);
}

// The right pane may hold something other than an element view. The cast then gives null and only
// the rendering is done.
void CDesignView::OnLabelLoaded()
{
    g_ElementList.RenderForPrinter(this);
    if (m_frame)
        if (auto* view = qobject_cast<CElementView*>(m_frame->GetRightPane()))
            view->UpdateLabelSettings();
}

void CDesignView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    // Until OnInitialUpdate has set the mapping there are no extents to divide by, so the canvas
    // stays plain white.
    if (m_firstUpdate)
        return;
    // The painter works in label units: device = logical * extent ratio + origin.
    const double sx = double(ViewportExt().width()) / WindowExt().width();
    const double sy = double(ViewportExt().height()) / WindowExt().height();
    painter.setTransform(
        QTransform(sx, 0, 0, sy, ViewportOrg().x() - WindowOrg().x() * sx, ViewportOrg().y() - WindowOrg().y() * sy));
    const QRect r = event->rect();
    // The bottom right of a QRect is its last pixel, not the edge past it, hence the added point.
    // The further unit on each side makes up for rounding to whole label units, which could
    // otherwise leave out an element touching the edge of the clip.
    const QPoint tl = DeviceToLogical(r.topLeft()), br = DeviceToLogical(r.bottomRight() + QPoint(1, 1));
    CDC dc(&painter);
    OnDraw(dc, CRect(tl.x() - 1, tl.y() - 1, br.x() + 1, br.y() + 1));
}

// Draws from back to front, so the order of the calls decides what covers what: paper, grid,
// elements, regions, selection marks, guides, and the rubber band on top.
void CDesignView::OnDraw(CDC& dc, const CRect& clip)
{
    DrawPaperOutline(dc);
    g_GuideCtrl.DrawGrid(dc);
    g_ElementList.DrawElements(dc, clip);
    g_ElementList.DrawRegions(dc, clip, 0);
    m_selection.Draw(dc);
    g_GuideCtrl.DrawGuides(dc);
    if (m_mouseMode == kModeRubberBand) {
        if (QPainter* p = dc.Painter()) {
            p->save();
            // A pen of width 0 stays one pixel wide under the painter's scaling, so the band looks
            // the same at each zoom. Saving and restoring keeps the pen from reaching later
            // drawing.
            p->setPen(QPen(QColor(128, 128, 128), 0, Qt::DotLine));
            p->setBrush(Qt::NoBrush);
            const CRect& r = m_rubberBand;
            p->drawRect(QRectF(r.left, r.top, r.Width() - 1, r.Height() - 1));
            p->restore();
        }
    }
}

// Fills the whole label as it is currently oriented. DrawPaperOutline calls it between the white
// face and the black outline, so the picture covers the one and leaves the other visible.
void CDesignView::DrawBackground(QPainter& painter) const
{
    CDC dc(&painter);
    m_background.Draw(dc, CRect(0, 0, g_Paper.GetOrientedWidth(), g_Paper.GetOrientedHeight()));
}

// Lays down the shadow, the white face, the background, the outline and then the dotted printable
// area. The label is a rounded rectangle for type 0 and an ellipse for type 1; for any other type
// nothing is drawn, the background included.
void CDesignView::DrawPaperOutline(CDC& dc)
{
    QPainter* p = dc.Painter();
    if (!p)
        return;
    const int w = g_Paper.GetOrientedWidth(), h = g_Paper.GetOrientedHeight();
    const int shape = g_Paper.m_current.type;
    const int radius = g_Paper.m_current.cornerRadius;
    const auto path = [&](const QRectF& rect) {
        QPainterPath shapePath;
        // The radius is in label units, not a percentage, so it scales with the zoom. A radius of
        // 0 gives square corners.
        if (shape == 0)
            shapePath.addRoundedRect(rect, radius, radius);
        else if (shape == 1)
            shapePath.addEllipse(rect);
        return shapePath;
    };
    if (shape != 0 && shape != 1)
        return;
    p->save();
    const QRectF label(0, 0, w, h);
    // Pens of width 1 are one device pixel wide at every zoom.
    QPen black(Qt::black, 0);
    QPen white(Qt::white, 0);
    if (g_Shadow) {
        p->setPen(black);
        p->setBrush(Qt::black);
        p->drawPath(path(label.translated(g_CanvasShadow.width(), g_CanvasShadow.height())));
    }
    p->setPen(white);
    p->setBrush(Qt::white);
    p->drawPath(path(label));
    DrawBackground(*p);
    p->setPen(black);
    p->setBrush(Qt::NoBrush);
    p->drawPath(path(label));
    if (g_GuideCtrl.m_showMargins) {
        CRect printable;
        g_Paper.GetPrintableRect(printable);
        // The clip is one unit smaller than the label on each side, so the dotted lines stay
        // within its shape, which matters for round labels whose corners the rectangle crosses.
        p->setClipPath(path(label.adjusted(1, 1, -1, -1)));
        p->setPen(QPen(Qt::black, 0, Qt::DotLine));
        p->drawRect(QRectF(printable.left, printable.top, printable.Width(), printable.Height()));
        p->setClipping(false);
    }
    p->restore();
}

// ---- Guides from the rulers ----------------------------------------------------

bool CDesignView::BeginGuideFromRuler(int orientation)
{
    // The mode is tested first, so no guide is added when the drag is refused. False tells the
    // ruler that no drag has begun.
    if (m_mouseMode != kModeSelect || !g_GuideCtrl.AddGuide(this, orientation))
        return false;
    SetMouseMode(kModeGuide, QCursor(orientation == 0 ? Qt::SizeVerCursor : Qt::SizeHorCursor));
    return true;
}

bool CDesignView::DropGuideOnRuler(int orientation)
{
    // Without a dragged guide of this orientation the mouse mode is left as it was.
    if (!g_GuideCtrl.RemoveDraggedGuide(this, orientation))
        return false;
    SetMouseMode(kModeSelect, QCursor(Qt::ArrowCursor));
    return true;
}

// ---- Commands -------------------------------------------------------------------

const std::vector<int>& CDesignView::CanvasCommands()
{
    // The ids the canvas answers for. An id missing here gets no handler from InstallCommands and
    // is turned away by OnCommand, so a new command needs an entry here as well as its case in the
    // switch.
    static const std::vector<int> ids = { 32818, 32819, 32820, 32821, 32823, 32824, 32813, 32814, 32825, 32826, 32827,
        32828, 32829, 32801, 32800, 32785, 32854, 32855, 32816, 32811, 32815, 32899, 32802, 32817, 32812, 32803, 32932,
        // Tools and zoom.
        32775, 32776, 32777, 435, 32922, 461, 32789, 32799, 32930, 32780, 32781, 32782, 32783, 32848,
        // Editing.
        57634, 57635, 57637, 57643, 57644, 32784, 32795, 57642, 32860, 32909,
        // The label and print mode.
        32877, 32867, 32947, 32847, 32809,
        // Never available.
        472, 32942,
        // The data-entry order and the data graph.
        32853, 32873 };
    // Joined once, on the first call, with the ids that SetupCommands supplies. Callers get a
    // reference to this one list.
    static const std::vector<int> all = [] {
        std::vector<int> joined = ids;
        joined.insert(joined.end(), SetupCommands().begin(), SetupCommands().end());
        return joined;
    }();
    return all;
}

bool CDesignView::HandlesCommand(int id) const
{
    const auto& ids = CanvasCommands();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void CDesignView::OnUpdateCommand(int id, CCmdUI& ui) const
{
    // The setup and barcode groups settle their own ids; the switch sees only what they did not
    // take. An id without a case leaves the ui as it came in.
    if (UpdateSetupCommand(id, ui) || UpdateBarcodeCommand(id, ui))
        return;
    const int n = m_selection.GetCount();
    switch (id) {
    case 32818:
    case 32819:
    case 32820:
    case 32821:
    case 32823:
    case 32824:
    case 32825:
    case 32826:
    case 32827:
    case 32854:
    case 32855:
        // These work between elements, so one alone has nothing to be matched with.
        ui.Enable(n > 1);
        break;
    case 32828:
    case 32829:
        // Even spacing needs an element between two outer ones, so it takes at least three.
        ui.Enable(n > 2);
        break;
    case 32813:
    case 32814:
    case 32801:
    case 32800:
    case 32785:
    case 57634:
    case 57635:
    case 32784:
    case 32795:
    case 32860:
        ui.Enable(n > 0);
        break;
    case 57637:
        ui.Enable(CSelection::CanPaste());
        break;
    case 57642:
        ui.Enable(!g_ElementList.IsEmpty());
        break;
    case 57643:
        ui.Enable(g_UndoCtrl.CanUndo());
        break;
    case 57644:
        ui.Enable(g_UndoCtrl.CanRedo());
        break;
    case 32947: {
        const CSignData* document = GetDocument();
        // Going back to the stored file makes sense only if there is one and the label has changed
        // since.
        ui.Enable(document && !document->GetPathName().isEmpty() && document->IsModified());
        break;
    }
    case 472:
    case 32942:
        ui.Enable(false);
        break;
    case 32853:
        ui.Enable(CanRunEntryOrder());
        break;
    case 32873:
        ui.Enable(CanRunDataGraph());
        break;
    case 32775:
        ui.SetCheck(m_mouseMode == kModeSelect && !g_ElementList.IsEmpty());
        break;
    case 32776:
        // A tool has one mode while armed and another while its element is being drawn; the button
        // stays pressed through both.
        ui.SetCheck(m_mouseMode == kModeLineTool || m_mouseMode == kModeDrawLine);
        break;
    case 32777:
        ui.SetCheck(m_mouseMode == kModeBoxTool || m_mouseMode == kModeDrawBox);
        break;
    case 435:
        ui.SetCheck(m_mouseMode == kModeTextBoxTool || m_mouseMode == kModeDrawTextBox);
        break;
    case 32922:
        ui.SetCheck(m_mouseMode == kModeRegionTool || m_mouseMode == kModeDrawRegion);
        break;
    case 461:
        ui.SetCheck(m_mouseMode == kModeArcTextTool || m_mouseMode == kModeDrawArcText);
        break;
    case 32789:
        ui.SetCheck(m_mouseMode == kModePlaceText);
        break;
    case 32799:
        ui.SetCheck(m_mouseMode == kModePlacePicture);
        break;
    case 32930:
        ui.SetCheck(m_mouseMode == kModePlaceSymbol);
        break;
    case 32780:
        ui.SetCheck(m_mouseMode == kModeZoomIn);
        break;
    case 32781:
        ui.SetCheck(m_mouseMode == kModeZoomOut);
        break;
    case 32816:
        ui.SetCheck(g_GuideCtrl.m_showGrid);
        break;
    case 32811:
        ui.SetCheck(g_GuideCtrl.m_showMargins);
        break;
    case 32815:
        ui.SetCheck(g_GuideCtrl.m_showRuler);
        break;
    case 32899:
        ui.SetCheck(g_Shadow != 0);
        break;
    default:
        break;
    }
}

bool CDesignView::OnCommand(int id)
{
    if (!HandlesCommand(id))
        return false;
    CCmdUI ui;
    // Asks for the state again at the moment of use, so that a command which is not available is
    // refused however it was called.
    OnUpdateCommand(id, ui);
    if (!ui.enabled)
        return false;
    // Any command but a tool's puts an armed tool down first, so that no
    // element waits to be placed while the label changes under it.
    static const int kToolCommands[] = { 32775, 32776, 32777, 435, 32922, 461, 32789, 32799, 32930, 32780, 32781,
        32782, 32783, 32847, 32809 };
    const bool toolCommand = std::find(std::begin(kToolCommands), std::end(kToolCommands), id) != std::end(kToolCommands);
    // Print mode and a guide drag are not armed tools and go on undisturbed. The tool commands are
    // left out because the Arm methods return to select mode themselves.
    if (!toolCommand && m_mouseMode != kModeSelect && m_mouseMode != kModePrint && m_mouseMode != kModeGuide)
        SetMouseMode(kModeSelect, QCursor(Qt::ArrowCursor));
    if (OnSetupCommand(id) || OnBarcodeCommand(id))
        return true;
    // The arrangement commands: the label is modified only when the
    // operation reports a change; the right pane shows the new positions.
    const auto arranged = [this](bool changed) {
        if (!changed)
            return;
        SetModified();
        UpdatePanePosition();
    };
    switch (id) {
    case 32820:
        // The second argument is the kind of alignment. Its values do not follow the order of the
        // command ids, so a case cannot be worked out from its neighbour.
        arranged(m_selection.Align(this, 0));
        break;
    case 32821:
        arranged(m_selection.Align(this, 1));
        break;
    case 32818:
        arranged(m_selection.Align(this, 2));
        break;
    case 32819:
        arranged(m_selection.Align(this, 3));
        break;
    case 32824:
        arranged(m_selection.Align(this, 4));
        break;
    case 32823:
        arranged(m_selection.Align(this, 5));
        break;
    case 32813:
        arranged(m_selection.CentreOnLabel(this, 0));
        break;
    case 32814:
        arranged(m_selection.CentreOnLabel(this, 1));
        break;
    case 32825:
        arranged(m_selection.MakeSameSize(this, 0));
        break;
    case 32826:
        arranged(m_selection.MakeSameSize(this, 1));
        break;
    case 32827:
        arranged(m_selection.MakeSameSize(this, 2));
        break;
    case 32828:
        arranged(m_selection.SpaceEvenly(this, 0));
        break;
    case 32829:
        arranged(m_selection.SpaceEvenly(this, 1));
        break;
    case 32801:
        if (m_selection.BringToFront(this))
            SetModified();
        break;
    case 32800:
        if (m_selection.SendToBack(this))
            SetModified();
        break;
    case 32785:
        if (m_selection.Rotate(this))
            SetModified();
        break;
    case 32854:
        if (m_selection.MatchFont(this))
            SetModified();
        break;
    case 32855:
        if (m_selection.MatchLineThickness(this))
            SetModified();
        break;
    case 32816:
        g_GuideCtrl.m_showGrid = !g_GuideCtrl.m_showGrid;
        InvalidateAll();
        break;
    case 32811:
        g_GuideCtrl.m_showMargins = !g_GuideCtrl.m_showMargins;
        InvalidateAll();
        break;
    case 32815:
        // The label keeps its place until the next zoom gives it the room.
        g_GuideCtrl.m_showRuler = !g_GuideCtrl.m_showRuler;
        // The flag has just been flipped, so the negated value passed here is that of the new
        // state.
        g_GuideCtrl.ShowRulers(!g_GuideCtrl.m_showRuler);
        break;
    case 32899:
        g_Shadow = g_Shadow ? 0 : 1;
        InvalidateAll();
        break;
    case 32802:
    case 32817:
    case 32812:
    case 32803:
        if (g_GuideCtrl.ShowSettingsSheet(this, id))
            InvalidateAll();
        break;
    case 32932:
        RefreshRightPane();
        break;
    case 32775:
        SetMouseMode(kModeSelect, QCursor(Qt::ArrowCursor));
        break;
    case 32776:
        ArmTool(kModeLineTool);
        break;
    case 32777:
        ArmTool(kModeBoxTool);
        break;
    case 435:
        ArmTool(kModeTextBoxTool);
        break;
    case 32922:
        ArmTool(kModeRegionTool);
        break;
    case 461:
        ArmTool(kModeArcTextTool);
        break;
    case 32789:
        ArmText();
        break;
    case 32799:
        ArmPicture();
        break;
    case 32930:
        ArmSymbol();
        break;
    case 32780:
        ToggleZoomTool(kModeZoomIn);
        break;
    case 32781:
        ToggleZoomTool(kModeZoomOut);
        break;
    case 32782:
        ZoomActualSize();
        // Choosing a fixed zoom also puts a zoom tool down, here and in the case below.
        SetMouseMode(kModeSelect, QCursor(Qt::ArrowCursor));
        break;
    case 32783:
        ZoomToFit();
        SetMouseMode(kModeSelect, QCursor(Qt::ArrowCursor));
        break;
    case 57634:
        m_selection.Copy(this);
        break;
    case 57635:
        if (m_selection.Cut(this)) {
            SetModified();
            InvalidateAll();
            // The settings pane came back before the elements went.
            UpdateSettingsPane();
        }
        break;
    case 57637:
        if (m_selection.Paste(this)) {
            SetModified();
            InvalidateAll();
        }
        break;
    case 57643:
        // Deselecting comes before the history moves, because a step may remove or replace
        // elements the selection still refers to.
        m_selection.DeselectAll(this);
        AfterUndoRedo(g_UndoCtrl.Undo(this));
        break;
    case 57644:
        m_selection.DeselectAll(this);
        AfterUndoRedo(g_UndoCtrl.Redo(this));
        break;
    case 32784:
        if (m_selection.DeleteSelected(this)) {
            InvalidateAll();
            SetModified();
            UpdateSettingsPane();
        }
        break;
    case 32795:
        if (m_selection.Duplicate(this))
            SetModified();
        break;
    case 57642:
        // The largest possible rectangle takes in every position, which makes this select the
        // whole label.
        m_selection.SelectInRect(this, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        break;
    case 32860:
        AppMessageBox(63323, MB_OK | MB_ICONINFORMATION);
        break;
    case 32877:
        RotateLabel();
        break;
    case 32867:
        if (CSignData* document = GetDocument())
            document->EditProperties();
        break;
    case 32947:
        RevertLabel();
        break;
    case 32847:
        EnterPrintMode();
        break;
    case 32809:
        LeavePrintMode();
        break;
    case 32853:
        if (RunEntryOrderDialog(this))
            SetModified();
        break;
    case 32873:
        RunDataGraphDialog();
        break;
    default:
        // A listed id that neither a group nor a case took is reported as not handled.
        return false;
    }
    return true;
}

// Goes through select mode so that a tool already armed is put down, and drops the selection
// before the new tool takes the mouse.
void CDesignView::ArmTool(int mode)
{
    SetMouseMode(kModeSelect, QCursor(Qt::ArrowCursor));
    m_selection.DeselectAll(this);
    SetMouseMode(mode, QCursor(Qt::CrossCursor));
}

// The text element exists from this moment, before it has a place on the label. If it cannot be
// created the canvas stays in select mode.
void CDesignView::ArmText()
{
    SetMouseMode(kModeSelect, QCursor(Qt::ArrowCursor));
    m_selection.DeselectAll(this);
    CElement* text = g_ElementList.CreateElement(QStringLiteral("CText"));
    if (!text)
        return;
    BeginPlacing(text, kModePlaceText);
}

void CDesignView::ArmPicture()
{
    SetMouseMode(kModeSelect, QCursor(Qt::ArrowCursor));
    m_selection.DeselectAll(this);
    CImageSelect chooser(this);
    // Cancelling leaves select mode on and nothing created, since the element is made only after
    // the choice. ArmSymbol works the same way.
    if (chooser.exec() != QDialog::Accepted)
        return;
    auto* picture = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
    if (!picture)
        return;
    // The picture takes the chooser's read of the file (a slow one is not
    // read twice) and reports its own error.
    if (!picture->LoadFromFile(
            this, chooser.GetPathName(), chooser.GetDitherMethod(), false, true, &chooser.ChosenPicture())) {
        // The element was created before the file was read, so a failed read has to take it out
        // again; otherwise an empty picture would stay in the list.
        g_ElementList.DeleteElement(picture);
        return;
    }
    BeginPlacing(picture, kModePlacePicture);
}

void CDesignView::ArmSymbol()
{
    SetMouseMode(kModeSelect, QCursor(Qt::ArrowCursor));
    m_selection.DeselectAll(this);
    CSymbolSelect chooser(this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    auto* symbol = static_cast<CSymbol*>(g_ElementList.CreateElement(QStringLiteral("CSymbol")));
    if (!symbol)
        return;
    // Character and font are set before placing starts, so the element is complete by the time the
    // mouse takes it over.
    symbol->SetCharacter(chooser.GetCharacter());
    symbol->m_run.SetFont(&chooser.GetFont());
    BeginPlacing(symbol, kModePlaceSymbol);
}

// Hands a finished element to the mouse, which holds it in m_pending until it is placed. The mode
// changes first, so that nothing done on leaving the old mode can reach the new element through
// m_pending.
void CDesignView::BeginPlacing(CElement* element, int mode)
{
    SetMouseMode(mode, QCursor(Qt::CrossCursor));
    m_pending = element;
}

// Choosing the active zoom tool again puts it down; choosing the other one switches directly.
void CDesignView::ToggleZoomTool(int mode)
{
    if (m_mouseMode == mode)
        SetMouseMode(kModeSelect, QCursor(Qt::ArrowCursor));
    else
        SetMouseMode(mode, ZoomToolCursor());
}

// Undo and redo end with nothing selected and the settings pane shown,
// whatever the history brought back.
void CDesignView::AfterUndoRedo(bool changed)
{
    // Only a step that changed something marks the label modified. The clean-up below runs either
    // way, because the caller has already dropped the selection.
    if (changed) {
        SetModified();
        // A value taken back or brought again is what the calculations read.
        CCalculation::ShowAllResults();
        InvalidateAll();
    }
    // An element the history brought back may carry the selection marks it
    // had when it was recorded.
    m_selection.Clear();
    for (const auto& element : g_ElementList)
        if (element->GetStateFlags() & (kStateSelected | kStateAnchor))
            element->SetSelectState(this, 0);
    ShowElementView(nullptr);
}

void CDesignView::RotateLabel()
{
    // Switches between 1 and 2, and any other value becomes 1. This is the orientation
    // LoadBackground reads as well, so a background loaded later is turned the same way.
    g_Printer.SetOrientation(g_Printer.GetOrientation() == 1 ? 2 : 1);
    m_selection.DeselectAll(this);
    g_ElementList.RotateAll(this);
    m_background.FollowOrientation(this);
    m_background.FitToLabel(this);
    // The sides have changed places, so the former zoom may no longer fit. This puts the canvas in
    // fit mode even if another zoom was set.
    ZoomToFit();
    if (m_frame)
        if (auto* view = qobject_cast<CElementView*>(m_frame->GetRightPane()))
            view->UpdateLabelSettings();
    SetModified();
    InvalidateAll();
}

void CDesignView::RevertLabel()
{
    CSignData* document = GetDocument();
    // A document is reached only through m_frame, so passing this test also means that m_frame can
    // be used below. Any answer but yes leaves the label as it is.
    if (!document || AppMessageBox(63365, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The path is taken before NewLabel, after which the document may no longer hold it. The
    // modified flag is cleared because the user has just agreed to lose the changes.
    const QString path = document->GetPathName();
    document->SetModifiedFlag(false);
    // A new label first, so that nothing of the changed one survives a file
    // that no longer opens; the window then takes the file in as any open
    // does, also when it no longer reads.
    m_frame->NewLabel();
    m_frame->OpenLabel(path);
}

void CDesignView::EnterPrintMode()
{
    // Nothing stays selected behind the print pane: a selection without its
    // handles would still be what the editing commands act on afterwards.
    m_selection.DeselectAll(this);
    // The regions are built before the frame switches to its print pane.
    if (CSignData* document = GetDocument())
        document->BuildVariableRegions();
    if (m_frame)
        m_frame->SetPrintMode(true);
    SetMouseMode(kModePrint, QCursor(Qt::ArrowCursor));
    g_GuideCtrl.ShowRulers(true);
    // The rulers and the changed pane alter the room for the canvas, so the label is fitted after
    // both. LeavePrintMode does so too.
    ZoomToFit();
}

// Undoes EnterPrintMode: the mouse selects again, the editing pane returns, and the rulers go back
// to the user's setting, which print mode did not alter.
void CDesignView::LeavePrintMode()
{
    SetMouseMode(kModeSelect, QCursor(Qt::ArrowCursor));
    if (m_frame)
        m_frame->SetPrintMode(false);
    g_GuideCtrl.ShowRulers(!g_GuideCtrl.m_showRuler);
    ZoomToFit();
    // A print run ends when its print pane closes; the close waits until the
    // pane's own handling is over.
    if (CQuorvane::m_printMode && m_frame)
        QMetaObject::invokeMethod(m_frame, "close", Qt::QueuedConnection);
}

// Ties each canvas command to the frame, once to run it and once to refresh its state. The
// handlers hold a plain pointer to this canvas, so the frame must not call them after it is gone.
// The clipboard connection is unique, so a second call does not double it.
void CDesignView::InstallCommands(CMainFrame* frame)
{
    if (!frame)
        return;
    m_frame = frame;
    for (int id : CanvasCommands()) {
        frame->SetCommandHandler(id, [this, id] { OnCommand(id); });
        frame->SetCommandUpdate(id, [this, id](CCmdUI& ui) { OnUpdateCommand(id, ui); });
    }
    // Paste follows what another program puts on the clipboard.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, frame, &CMainFrame::UpdateCommands, Qt::UniqueConnection);
    frame->UpdateCommands();
}

// Does nothing without a document, so the command code can call it unconditionally.
void CDesignView::SetModified()
{
    if (CSignData* document = GetDocument())
        document->SetModifiedFlag(true);
}

void CDesignView::InvalidateAll()
{
    viewport()->update();
}

// After a change of display unit every form shows its lengths in the new
// unit: the form of the anchor is built again, and the settings pane takes
// fresh label figures.
void CDesignView::RefreshRightPane()
{
    // In print mode the right pane is not an editing form, so there is nothing to rebuild.
    if (!m_frame || m_frame->IsPrintMode())
        return;
    CElement* anchor = m_selection.GetAnchor();
    // If the anchor's form is already on show it is built anew. Otherwise the pane turns to the
    // anchor, or to the label settings when nothing is selected.
    if (anchor && anchor == m_frame->GetShownElement())
        m_frame->RefreshElementView();
    else
        m_frame->ShowElementView(anchor);
    if (auto* view = qobject_cast<CElementView*>(m_frame->GetRightPane()))
        view->UpdateLabelSettings();
}
