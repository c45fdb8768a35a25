#include "app/ui/ThumbList.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "model/SignData.h"
#include "platform/ProgressDialog.h"
#include "platform/WaitCursor.h"

CThumbList::CThumbList(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("1234"));
    setWindowTitle(QStringLiteral("ThumbList"));
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A dragged thumb scrolls when it is let go.
    horizontalScrollBar()->setTracking(false);
    verticalScrollBar()->setTracking(false);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
}

QScrollBar* CThumbList::Bar(Qt::Orientation orientation) const
{
    return orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
}

void CThumbList::Fill(const QString& folder)
{
    CWaitCursor wait;
    FillThumbnailArray(g_ThumbnailArray, folder, g_cxThumb, g_cyThumb);
}

void CThumbList::Layout(int first, int count, bool load)
{
    int n = g_ThumbnailArray.GetSize();
    if (count > 0 && count < n)
        n = count;
    first = std::max(first, 0);
    CProgressDialog progress(63461);
    progress.SetRange(0, n);
    progress.SetStep(1);
    progress.Create(nullptr);

    const int cellWidth = std::max(g_cxThumb, 1);
    const int cellHeight = std::max(g_cyThumb, 1);
    m_spacing = QSize(int(cellWidth / 10.0 + 0.5), int(cellHeight / 10.0 + 0.5));
    const int hs = m_spacing.width();
    const int vs = m_spacing.height();
    const int columns = std::max(1, int(viewport()->width() * 0.95) / cellWidth);
    int y = vs + (first / columns) * (cellHeight + vs);
    int x = hs + (first % columns) * (cellWidth + hs);
    for (int i = first; i < n; ++i) {
        if (i % columns == 0) {
            x = hs;
            if (i != first)
                y += vs + cellHeight;
        }
        tagTHUMBNAIL* entry = g_ThumbnailArray.GetAt(i);
        entry->cell = CRect(x, y, x + cellWidth, y + cellHeight);
        if (load)
            LoadThumbnail(*entry);
        x += hs + cellWidth;
        progress.StepIt();
    }
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_content = QSize((cellWidth + hs) * columns + extent + hs, y + cellHeight + vs + extent);
    UpdateScrollBars();
    progress.DestroyWindow();
}

void CThumbList::UpdateScrollBars()
{
    for (Qt::Orientation orientation : { Qt::Horizontal, Qt::Vertical }) {
        // Read each time: a bar shown or hidden just now changes the other
        // direction's client size.
        const QSize client = viewport()->size();
        const int range = orientation == Qt::Horizontal ? m_content.width() - client.width()
                                                        : m_content.height() - client.height();
        QScrollBar* bar = Bar(orientation);
        if (range <= 0) {
            bar->setRange(0, 0);
            continue;
        }
        bar->setSingleStep(std::max(range / 20, 1));
        bar->setPageStep(std::max(range / 5, 1));
        // The bar keeps its position within the new range.
        bar->setRange(0, range);
    }
    m_origin = QPoint(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    viewport()->update();
}

void CThumbList::Scroll(Qt::Orientation orientation, ScrollRequest request, int thumbPosition)
{
    QScrollBar* bar = Bar(orientation);
    const int range = bar->maximum();
    if (range <= 0)
        return;
    // Short ranges scroll too: a line or a page is at least one pixel.
    const int line = std::max(range / 20, 1);
    const int page = std::max(range / 5, 1);
    const int position = bar->value();
    int next = position;
    switch (request) {
    case LineUp:
        next = std::max(position - line, 0);
        break;
    case LineDown:
        next = std::min(position + line, range);
        break;
    case PageUp:
        next = std::max(position - page, 0);
        break;
    case PageDown:
        next = std::min(position + page, range);
        break;
    case ThumbPosition:
        next = std::clamp(thumbPosition, 0, range);
        break;
    case Top:
        next = 0;
        break;
    case Bottom:
        next = range;
        break;
    case ThumbTrack:
    case EndScroll:
        break;
    }
    if (next != position)
        bar->setValue(next);
}

void CThumbList::scrollContentsBy(int, int)
{
    m_origin = QPoint(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    viewport()->update();
}

int CThumbList::HitTest(const QPoint& point)
{
    const QPoint at = point - m_origin;
    int hit = -1;
    for (int i = 0; i < g_ThumbnailArray.GetSize(); ++i)
        if (g_ThumbnailArray.GetAt(i)->cell.PtInRect(at)) {
            hit = i;
            break;
        }
    if (hit >= 0) {
        const QString caption = g_ThumbnailArray.GetAt(hit)->caption;
        if (!caption.isEmpty()) {
            MakeToolTip();
            m_tooltip->setText(caption);
            m_tooltip->adjustSize();
            m_tooltipActive = true;
        }
    }
    return hit;
}

void CThumbList::MakeToolTip()
{
    if (m_tooltip)
        return;
    m_tooltip = new QLabel(this, Qt::ToolTip);
    m_tooltip->setForegroundRole(QPalette::ToolTipText);
    m_tooltip->setBackgroundRole(QPalette::ToolTipBase);
    m_tooltip->setAutoFillBackground(true);
    m_tooltip->setFrameShape(QFrame::Box);
    m_tooltip->setMargin(2);
    m_tooltip->setWordWrap(true);
    m_tooltip->setMaximumWidth(400);
    m_tooltipActive = false;
}

void CThumbList::HideToolTip()
{
    if (m_tooltip)
        m_tooltip->hide();
}

bool CThumbList::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (HitTest(help->pos()) >= 0 && m_tooltip && m_tooltipActive) {
            m_tooltip->move(help->globalPos() + QPoint(2, 20));
            m_tooltip->show();
        } else {
            HideToolTip();
        }
        return true;
    }
    case QEvent::Leave:
        HideToolTip();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

QFont CThumbList::CaptionFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

int CThumbList::CaptionLimit() const
{
    const int b = QFontMetrics(CaptionFont()).horizontalAdvance(QLatin1Char('B'));
    return b > 0 ? g_cxThumb / b : 0;
}

QString CThumbList::ShortenCaption(const QString& caption, int limit)
{
    if (caption.size() <= limit)
        return caption;
    return caption.left(std::max(limit - 3, 0)) + QStringLiteral("...");
}

void CThumbList::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    painter.translate(m_origin);
    const QFont font = CaptionFont();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int ascent = QFontMetrics(font).ascent();
    const int limit = CaptionLimit();
    for (int i = 0; i < g_ThumbnailArray.GetSize(); ++i) {
        tagTHUMBNAIL* entry = g_ThumbnailArray.GetAt(i);
        painter.drawText(QPoint(entry->cell.left + 10, entry->cell.bottom - 20 + ascent),
            ShortenCaption(entry->caption, limit));
        // A picture missing so far may have been written since.
        if (!entry->picture.IsAllocated())
            LoadThumbnail(*entry);
        if (entry->picture.IsAllocated() && !entry->pictureRect.IsRectEmpty())
            painter.drawImage(entry->pictureRect.TopLeft(), entry->picture.Image());
    }
}

void CThumbList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int hit = HitTest(event->position().toPoint());
        if (hit >= 0) {
            HideToolTip();
            const tagTHUMBNAIL* entry = g_ThumbnailArray.GetAt(hit);
            m_selectedPath = entry ? entry->path : QString();
            m_selectedIndex = hit;
            if (!m_selectedPath.isEmpty())
                g_LastTemplatePath = QFileInfo(m_selectedPath).absolutePath() + QLatin1Char('/');
            emit LabelChosen();
        }
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void CThumbList::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void CThumbList::mouseMoveEvent(QMouseEvent* event)
{
    const bool overCell = HitTest(event->position().toPoint()) >= 0;
    viewport()->setCursor(overCell ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CThumbList::keyPressEvent(QKeyEvent* event)
{
    // Every key scrolls up or down.
    switch (event->key()) {
    case Qt::Key_PageUp:
        Scroll(Qt::Vertical, PageUp);
        break;
    case Qt::Key_PageDown:
        Scroll(Qt::Vertical, PageDown);
        break;
    case Qt::Key_End:
        Scroll(Qt::Vertical, Bottom);
        break;
    case Qt::Key_Home:
        Scroll(Qt::Vertical, Top);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        Scroll(Qt::Vertical, LineUp);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        Scroll(Qt::Vertical, LineDown);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CThumbList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CThumbList::wheelEvent(QWheelEvent* event)
{
    // The label browser turns the wheel over the list into line scrolls.
    event->ignore();
}
