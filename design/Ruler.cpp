/*
 * Draws the canvas's rulers and turns mouse presses on them into guides or a change of unit. A
 * private mapping, m_map, converts label lengths to ruler pixels: SyncScale copies the extents of
 * the canvas and picks the tick spacing, SyncOrigin copies the canvas origin. Each keeps what the
 * other has set, so either can be called alone after a zoom or a scroll. Painting reads that
 * mapping, the tick fields and the last tracked mouse position. While a guide is dragged, the
 * pressed ruler passes the mouse events on to the canvas.
 */
#include "design/Ruler.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>

#include "design/DesignView.h"
#include "platform/StringTable.h"

namespace
{
// Rounded half away from zero, so that long rulers do not drift.
int RoundAway(double value)
{
    return int(std::lround(value));
}

const QColor kFace(192, 192, 192);
const QColor kShade(128, 128, 128);
}

CRuler::CRuler()
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

CRuler::~CRuler() = default;

void CRuler::TickScheme(int q, int& ticksPerLabel, int& mediumPeriod)
{
    // Row q holds the ticks per number and the medium period. Row 1 numbers every 2 units with 8
    // ticks, so a tick is a quarter unit and every fourth one is medium.
    static const int table[8][2] = { { 10, 5 }, { 8, 4 }, { 6, 2 }, { 8, 2 }, { 5, 5 }, { 6, 3 }, { 7, 7 }, { 8, 2 } };
    if (q >= 0 && q < 8) {
        ticksPerLabel = table[q][0];
        mediumPeriod = table[q][1];
    } else {
        // Past the table there is one tick per unit: q = 9 gives 10 ticks for 10 units. With both
        // values equal no medium tick is drawn, because a multiple of the period is already a
        // numbered tick.
        ticksPerLabel = mediumPeriod = std::max(q, 0) + 1;
    }
}

bool CRuler::Create(CDesignView* view, int kind, int units)
{
    if (!view || !view->viewport())
        return false;
    m_units = units;
    m_kind = kind;
    m_view = view;
    setParent(view->viewport());
    setObjectName(QStringLiteral("ruler%1").arg(kind));

    // The smallest size of a plain sans face, as the system's ruler font.
    m_font = QFont(QStringLiteral("Sans Serif"));
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setPointSize(8);
    setFont(m_font);
    const QFontMetrics fm(m_font, this);
    const int ascent = fm.ascent();
    m_horzThickness = 2 * ascent;
    m_vertThickness = fm.horizontalAdvance(QStringLiteral("-000")) + ascent;
    // Screen pixels are square: the thicker of the two wins for both.
    if (m_vertThickness < m_horzThickness)
        m_vertThickness = m_horzThickness;
    else
        m_horzThickness = m_vertThickness;
    m_labelTickLength = ascent;
    // An ascent of 11 gives 11 / 3 + 0.5 = 4.17, so short ticks are 4 pixels, medium ones 8 and
    // numbered ones 11.
    m_shortTickLength = int(std::trunc(ascent / 3.0 + 0.5));
    m_mediumTickLength = 2 * m_shortTickLength;

    // The font, the view and the thicknesses must be set by now: the scale measures text, and the
    // origin and the placing subtract the thicknesses.
    SyncScale();
    SyncOrigin();
    switch (kind) {
    case 0:
    case 1:
        Reposition();
        break;
    default:
        // The corner box fills the space that Reposition leaves free before the two rulers.
        setGeometry(0, 0, m_vertThickness, m_horzThickness);
        break;
    }
    m_cursor = QCursor(Qt::ArrowCursor);
    setCursor(m_cursor);
    show();
    return true;
}

void CRuler::SetUnits(int units)
{
    m_units = units;
    SyncScale();
    update();
}

void CRuler::Show(bool hidden)
{
    // The argument is the hidden state: true hides the ruler.
    m_hidden = hidden;
    setVisible(!hidden);
}

int CRuler::GetThickness() const
{
    // A hidden ruler takes no room, and neither does the corner box, which falls through to 0
    // below.
    if (m_hidden || m_kind < 0)
        return 0;
    return m_kind == 0 ? m_horzThickness : m_kind == 1 ? m_vertThickness : 0;
}

void CRuler::SyncScale()
{
    // The corner box has no axis and so no scale.
    if (!m_view || (m_kind != 0 && m_kind != 1))
        return;
    const QSize win = m_view->WindowExt(), vp = m_view->ViewportExt();
    if (m_kind == 0)
        m_map.SetMapping({ 0, 0 }, { win.width(), 1 }, m_map.ViewportOrg(), { vp.width(), 1 });
    else
        m_map.SetMapping({ 0, 0 }, { 1, win.height() }, m_map.ViewportOrg(), { 1, vp.height() });
    // Lengths are tenths of a millimetre: 254 to the inch, 100 to the centimetre.
    const int unit = m_units == 1 ? 254 : 100;
    const QFontMetrics fm(m_font, this);
    const int size = m_kind == 0
        ? m_map.DeviceToLogicalSize({ fm.horizontalAdvance(QStringLiteral("-000")), 0 }).width()
        : m_map.DeviceToLogicalSize({ 0, fm.height() }).height();
    // The room a number needs, in whole units. A size of 130 in centimetres gives q = 1: numbers
    // every 2 cm, 8 ticks between them and a step of 2 * 100 / 8 = 25, or 2.5 mm.
    const int q = size / unit;
    TickScheme(q, m_ticksPerLabel, m_mediumPeriod);
    m_tickStep = double(q + 1) * unit / m_ticksPerLabel;
}

void CRuler::SyncOrigin()
{
    if (!m_view)
        return;
    // The rulers start one thickness in from the canvas edge, so the canvas origin is moved back
    // by that much to fit the ruler's own pixels.
    const QPoint o = m_view->ViewportOrg();
    if (m_kind == 0)
        m_map.SetMapping(m_map.WindowOrg(), m_map.WindowExt(), { o.x() - m_vertThickness, 0 }, m_map.ViewportExt());
    else if (m_kind == 1)
        m_map.SetMapping(m_map.WindowOrg(), m_map.WindowExt(), { 0, o.y() - m_horzThickness }, m_map.ViewportExt());
    update();
}

void CRuler::Reposition()
{
    if (!m_view)
        return;
    const QSize client = m_view->ClientSize();
    // A canvas smaller than the corner box gives length 0 instead of a negative one.
    if (m_kind == 0)
        setGeometry(m_vertThickness, 0, std::max(client.width() - m_vertThickness, 0), m_horzThickness);
    else if (m_kind == 1)
        setGeometry(0, m_horzThickness, m_vertThickness, std::max(client.height() - m_horzThickness, 0));
}

void CRuler::TrackCursor(int x, int y)
{
    if (m_kind != 0 && m_kind != 1)
        return;
    // Kept in label units, not pixels, so that the mark stays at its place on the label when the
    // scale or origin changes.
    m_markPosition = m_kind == 0 ? x : y;
    m_markShown = true;
    update();
}

void CRuler::SetGuideCursor(bool guide)
{
    if (guide) {
        const int id = m_kind == 0 ? 302 : 303;
        const QImage picture = LoadResPicture(id);
        // Without the picture a standard splitter cursor stands in.
        if (picture.isNull())
            m_cursor = QCursor(m_kind == 0 ? Qt::SplitVCursor : Qt::SplitHCursor);
        else
            m_cursor = QCursor(QPixmap::fromImage(picture));
    } else {
        m_cursor = QCursor(Qt::ArrowCursor);
    }
    setCursor(m_cursor);
}

void CRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width(), h = height();
    painter.fillRect(rect(), kFace);
    // Frame: light along the top and left, shaded and dark along the bottom and right.
    painter.setPen(QPen(Qt::white, 0));
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, 0, 0, h - 1);
    painter.setPen(QPen(kShade, 0));
    painter.drawLine(0, h - 2, w - 1, h - 2);
    painter.drawLine(w - 2, 0, w - 2, h - 1);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(0, h - 1, w - 1, h - 1);
    painter.drawLine(w - 1, 0, w - 1, h - 1);

    painter.setFont(m_font);
    // The corner box shows just the unit, centred, and returns before the ticks and the mouse
    // mark.
    if (m_kind == 2) {
        const QString text = m_units == 1 ? QStringLiteral("in") : QStringLiteral("cm");
        const QFontMetrics fm(m_font, this);
        painter.setPen(Qt::red);
        const int top = (m_horzThickness - fm.height()) / 2;
        painter.drawText(m_vertThickness / 2 - fm.horizontalAdvance(text) / 2, top + fm.ascent(), text);
        return;
    }
    PaintTicks(painter);
    if (m_markShown) {
        // The mouse mark inverts what lies under it.
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        const int thickness = m_kind == 0 ? m_horzThickness : m_vertThickness;
        if (m_kind == 0) {
            const int x = m_map.LogicalToDevice({ m_markPosition, 0 }).x();
            // Starting at 1 with a length of thickness - 3, the mark stays between the frame
            // lines.
            painter.fillRect(QRect(x, 1, 1, thickness - 3), Qt::black);
        } else {
            const int y = m_map.LogicalToDevice({ 0, m_markPosition }).y();
            painter.fillRect(QRect(1, y, thickness - 3, 1), Qt::black);
        }
    }
}

void CRuler::PaintTicks(QPainter& painter)
{
    // A step of 0 would never bring the loop below to its end.
    if (m_tickStep <= 0)
        return;
    const bool top = m_kind == 0;
    const int unit = m_units == 1 ? 254 : 100;
    const QFontMetrics fm(m_font, this);
    // The visible range in label units along the ruler's axis.
    const QPoint a = m_map.DeviceToLogical({ 1, 1 });
    const QPoint b = m_map.DeviceToLogical({ width() - 2, height() - 2 });
    const int start = top ? a.x() : a.y();
    const int end = top ? b.x() : b.y();
    const int thickness = top ? m_horzThickness : m_vertThickness;
    const QPen black(Qt::black, 0), red(Qt::red, 0);
    // Each position is computed from the tick's index, not added up, so a fractional step such as
    // 25.4 gathers no error. Truncation starts at or before a positive start, and at or after a
    // negative one: -130 with step 25 starts at -5.
    for (long long i = (long long)std::trunc(start / m_tickStep);; ++i) {
        const int p = RoundAway(double(i) * m_tickStep);
        if (p >= end)
            break;
        const int d = top ? m_map.LogicalToDevice({ p, 0 }).x() : m_map.LogicalToDevice({ 0, p }).y();
        int length;
        // Also holds left of or above the label's edge, since -8 % 8 is 0 too.
        if (i % m_ticksPerLabel == 0) {
            length = m_labelTickLength;
            painter.setPen(p == 0 ? red : black);
            // Numbered ticks fall on whole units, so nothing is lost in the division: tick 16 with
            // step 25 is 400, which shows 4 in centimetres.
            const QString number = QString::asprintf("%d", p / unit);
            if (top)
                painter.drawText(d - fm.horizontalAdvance(number) / 2, thickness - length - 4, number);
            else
                painter.drawText(thickness - length - 4 - fm.horizontalAdvance(number), d, number);
        } else {
            length = i % m_mediumPeriod == 0 ? m_mediumTickLength : m_shortTickLength;
            painter.setPen(black);
        }
        if (top)
            painter.drawLine(d, thickness - length - 3, d, thickness - 3);
        else
            painter.drawLine(thickness - length - 3, d, thickness - 3, d);
    }
}

QWidget* CRuler::TargetAt(const QPointF& globalPos) const
{
    if (!m_view)
        return nullptr;
    // The rulers are tried before the canvas, because they lie on top of it and its rectangle
    // contains them.
    for (int kind : { 0, 1, 2 }) {
        auto* ruler = dynamic_cast<CRuler*>(g_GuideCtrl.GetRuler(kind));
        if (ruler && ruler->isVisible() && ruler->rect().contains(ruler->mapFromGlobal(globalPos).toPoint()))
            return ruler;
    }
    QWidget* canvas = m_view->viewport();
    return canvas->rect().contains(canvas->mapFromGlobal(globalPos).toPoint()) ? canvas : nullptr;
}

// The canvas does not capture the mouse while a guide is dragged: what the
// ruler holding the press sees over the canvas goes to the canvas.
void CRuler::Forward(QMouseEvent* event, QWidget* target)
{
    const QPointF local = target->mapFromGlobal(event->globalPosition());
    // The copy carries the position in the target's own coordinates; the global one stays the
    // same.
    QMouseEvent copy(event->type(), local, event->scenePosition(), event->globalPosition(), event->button(),
        event->buttons(), event->modifiers());
    QApplication::sendEvent(target, &copy);
}

void CRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_view)
        return;
    if (m_kind == 2) {
        g_GuideCtrl.ToggleDisplayUnits();
        return;
    }
    // The cursor changes only when the view has really begun a guide.
    if (m_view->BeginGuideFromRuler(m_kind == 0 ? 0 : 1))
        SetGuideCursor(true);
}

void CRuler::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_view || m_kind == 2)
        return;
    // Over a ruler the guide is dropped there (and removed when the ruler is
    // of its orientation); over the canvas the release is the canvas's.
    QWidget* target = TargetAt(event->globalPosition());
    if (auto* ruler = dynamic_cast<CRuler*>(target)) {
        if (ruler->m_kind != 2 && m_view->DropGuideOnRuler(ruler->m_kind == 0 ? 0 : 1))
            ruler->SetGuideCursor(false);
    } else if (target && m_view->GetMouseMode() == CDesignView::kModeGuide) {
        Forward(event, target);
    }
}

void CRuler::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(m_cursor);
    // Qt sends the moves to the widget that took the press while the button is down, wherever the
    // pointer is.
    if (!(event->buttons() & Qt::LeftButton) || !m_view)
        return;
    QWidget* target = TargetAt(event->globalPosition());
    if (target && target == m_view->viewport() && m_view->GetMouseMode() == CDesignView::kModeGuide)
        Forward(event, target);
}

void InstallRulerFactory()
{
    SetRulerFactory([](CView* view, int kind, int units) -> CRulerBase* {
        auto* canvas = dynamic_cast<CDesignView*>(view);
        if (!canvas)
            return nullptr;
        auto* ruler = new CRuler;
        if (!ruler->Create(canvas, kind, units)) {
            // Create fails before it sets a parent, so nothing else would delete the ruler.
            delete ruler;
            return nullptr;
        }
        return ruler;
    });
}
