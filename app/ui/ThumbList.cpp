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
#include "platform/ThumbListLoader.h"
#include "platform/ThumbPane.h"
#include "platform/WaitCursor.h"

namespace
{
CRect FitInCell(const CRect& cell, QSize picture)
{
    return FitThumbnail(cell, picture.width(), picture.height());
}
}

CThumbList::CThumbList(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_loader(std::make_unique<CThumbListLoader>(
          [this](tagTHUMBPICTURE&& read) { OnPictureRead(std::move(read)); }, FitInCell))
{
    setObjectName(QStringLiteral("1234"));
    setWindowTitle(QStringLiteral("ThumbList"));
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    ThumbPane::SetUp(*this);
}

CThumbList::~CThumbList()
{
    // The array outlives the list: an entry whose picture this list was
    // waiting for is read again by the next one.
    for (int i = 0; i < g_ThumbnailArray.GetSize(); ++i)
        g_ThumbnailArray.GetAt(i)->reading = false;
}

void CThumbList::Fill(const QString& folder)
{
    CWaitCursor wait;
    if (FillThumbnailArray(g_ThumbnailArray, folder, g_cxThumb, g_cyThumb)) {
        m_loader->Cancel();
        m_reading = 0;
    }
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
    m_spacing = QSize(ThumbPane::Gap(cellWidth), ThumbPane::Gap(cellHeight));
    const ThumbPane::Grid grid { QSize(cellWidth, cellHeight), m_spacing,
        std::max(1, int(viewport()->width() * 0.95) / cellWidth) };
    int lastRow = first / grid.columns;
    for (int i = first; i < n; ++i) {
        tagTHUMBNAIL* entry = g_ThumbnailArray.GetAt(i);
        entry->cell = grid.Cell(i);
        lastRow = i / grid.columns;
        if (load)
            LoadThumbnail(i);
        progress.StepIt();
    }
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_content = grid.ContentSize(lastRow, extent);
    UpdateScrollBars();
    m_loader->Prioritise(InView());
    progress.DestroyWindow();
}

void CThumbList::LoadThumbnail(int index)
{
    tagTHUMBNAIL* entry = g_ThumbnailArray.GetAt(index);
    if (!entry)
        return;
    FitThumbnailPicture(*entry);
    if (!ThumbnailReadWanted(*entry))
        return;
    entry->reading = true;
    ++m_reading;
    // Fitted to the cell it is read for; a cell laid out anew refits it.
    m_loader->SetCellSize(QSize(entry->cell.Width(), entry->cell.Height()));
    m_loader->Add({ index, entry->path });
}

void CThumbList::OnPictureRead(tagTHUMBPICTURE&& read)
{
    // A picture for an array filled since.
    if (read.generation != m_loader->Generation())
        return;
    m_reading = std::max(m_reading - 1, 0);
    tagTHUMBNAIL* entry = g_ThumbnailArray.GetAt(read.index);
    if (entry && entry->reading && entry->path == read.path) {
        TakeThumbnailRead(*entry, std::move(read));
        viewport()->update(entry->cell.ToQRect().translated(m_origin));
    }
    if (m_reading == 0)
        emit PicturesRead();
}

std::vector<int> CThumbList::InView() const
{
    const QRect visible = viewport()->rect().translated(-m_origin);
    std::vector<int> indices;
    for (int i = 0; i < g_ThumbnailArray.GetSize(); ++i)
        if (visible.intersects(g_ThumbnailArray.GetAt(i)->cell.ToQRect()))
            indices.push_back(i);
    return indices;
}

void CThumbList::UpdateScrollBars()
{
    m_origin = ThumbPane::UpdateScrollBars(*this, m_content);
    viewport()->update();
}

void CThumbList::Scroll(Qt::Orientation orientation, ScrollRequest request, int thumbPosition)
{
    ThumbPane::Scroll(*this, orientation, request, thumbPosition);
}

void CThumbList::scrollContentsBy(int, int)
{
    m_origin = ThumbPane::Origin(*this);
    viewport()->update();
    if (m_reading > 0)
        m_loader->Prioritise(InView());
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
    const int ascent = ThumbPane::BeginPaint(painter, viewport()->rect(), m_origin);
    const int limit = CaptionLimit();
    const QRect visible = viewport()->rect().translated(-m_origin);
    for (int i = 0; i < g_ThumbnailArray.GetSize(); ++i) {
        tagTHUMBNAIL* entry = g_ThumbnailArray.GetAt(i);
        painter.drawText(ThumbPane::CaptionPoint(entry->cell, ascent), ShortenCaption(entry->caption, limit));
        // A picture missing so far may have been written since; it is read
        // when its cell comes into view.
        if (!entry->picture.IsAllocated() && visible.intersects(entry->cell.ToQRect()))
            LoadThumbnail(i);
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
