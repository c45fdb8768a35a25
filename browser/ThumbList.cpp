#include "browser/ThumbList.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "browser/FileView.h"
#include "browser/Halvane.h"
#include "platform/ThumbPane.h"
#include "platform/ThumbnailReader.h"
#include "platform/WaitCursor.h"

namespace halvane
{
namespace
{
int Rounded(double value) { return int(value + 0.5); }

// Cursor 137: our own drawing, the hot spot at the finger's tip.
QCursor MakeCellCursor()
{
    const QPixmap pixmap = QIcon(QStringLiteral(":/quorvane/icons/print-pointer.svg")).pixmap(QSize(32, 32));
    return pixmap.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(pixmap, 11, 1);
}
}

CThumbList::CThumbList(CFileView* view, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_view(view)
    , m_gaps(ThumbPane::Gap(g_cxThumb), ThumbPane::Gap(g_cyThumb))
    , m_cellCursor(MakeCellCursor())
{
    setObjectName(QStringLiteral("ThumbList"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    ThumbPane::SetUp(*this);
}

CThumbList::~CThumbList() { FreeAll(); }

void CThumbList::FreeAll()
{
    m_cells.clear();
}

void CThumbList::SetFolder(const QString& folder)
{
    CWaitCursor wait;
    FreeAll();
    m_folder = folder;
    if (!folder.isEmpty()) {
        // Files only: a folder whose name matches is no label to print.
        const QDir dir(folder, QStringLiteral("*.lab*"), QDir::NoSort, QDir::Files);
        for (const QFileInfo& info : dir.entryInfoList()) {
            auto cell = std::make_unique<tagTHUMBNAIL>();
            cell->path = info.absoluteFilePath();
            // A missing, stale or unreadable picture leaves the cell without one.
            ReadLabelThumbnail(cell->path, cell->loaded);
            m_cells.push_back(std::move(cell));
        }
    }
    Layout();
}

void CThumbList::FitPicture(tagTHUMBNAIL& cell)
{
    if (!cell.loaded.IsAllocated() || cell.loaded.Width() <= 0 || cell.loaded.Height() <= 0) {
        cell.picture = QImage();
        cell.pictureRect = CRect();
        return;
    }
    const int spaceWidth = std::max(cell.cell.Width() - 10, 1);
    const int spaceHeight = std::max(cell.cell.Height() - 30, 1);
    const double aspect = double(cell.loaded.Height()) / double(cell.loaded.Width());
    int width = spaceWidth;
    int height = Rounded(spaceWidth * aspect);
    if (height > spaceHeight) {
        height = spaceHeight;
        width = Rounded(spaceHeight / aspect);
    }
    width = std::clamp(width, 1, spaceWidth);
    height = std::clamp(height, 1, spaceHeight);
    const int left = cell.cell.left + 5 + (spaceWidth - width) / 2;
    const int top = cell.cell.top + 5 + (spaceHeight - height) / 2;
    cell.pictureRect = CRect(left, top, left + width, top + height);
    // Scaled from the picture as read, and only when the size changed.
    if (cell.picture.size() != QSize(width, height))
        cell.picture
            = cell.loaded.Image().scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void CThumbList::Layout()
{
    const int hGap = m_gaps.width();
    const ThumbPane::Grid grid { QSize(g_cxThumb, g_cyThumb), m_gaps,
        std::max(1, (viewport()->width() - hGap) / (hGap + g_cxThumb)) };
    int lastRow = 0;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        tagTHUMBNAIL& cell = *m_cells[i];
        cell.cell = grid.Cell(int(i));
        lastRow = int(i) / grid.columns;
        FitPicture(cell);
    }
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_content = grid.ContentSize(lastRow, extent);
    UpdateScrollBars();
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
}

int CThumbList::HitTest(const QPoint& point) const
{
    const QPoint at = point - m_origin;
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i]->cell.PtInRect(at))
            return int(i);
    return -1;
}

void CThumbList::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const int ascent = ThumbPane::BeginPaint(painter, viewport()->rect(), m_origin);
    const QRect dirty = event->rect().translated(-m_origin);
    for (const auto& cell : m_cells) {
        const QRect area(cell->cell.left, cell->cell.top, cell->cell.Width(), cell->cell.Height());
        // Captions run at full length, beyond the cell when they are long.
        if (dirty.top() > area.bottom() || dirty.bottom() < area.top())
            continue;
        painter.drawText(ThumbPane::CaptionPoint(cell->cell, ascent), QFileInfo(cell->path).fileName());
        if (!cell->picture.isNull())
            painter.drawImage(cell->pictureRect.TopLeft(), cell->picture);
    }
}

void CThumbList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int hit = HitTest(event->position().toPoint());
        if (hit >= 0 && m_view) {
            // The cells may change while the designer runs: the path is copied.
            const QString path = m_cells[size_t(hit)]->path;
            m_view->PrintLabel(path);
            g_strLastTemplate = QFileInfo(path).absolutePath();
        }
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void CThumbList::mouseMoveEvent(QMouseEvent* event)
{
    if (HitTest(event->position().toPoint()) >= 0)
        viewport()->setCursor(m_cellCursor);
    else
        viewport()->setCursor(Qt::ArrowCursor);
    QAbstractScrollArea::mouseMoveEvent(event);
}

bool CThumbList::viewportEvent(QEvent* event)
{
    const bool result = QAbstractScrollArea::viewportEvent(event);
    // A scroll bar that came or went changed the room for the columns.
    if (event->type() == QEvent::Resize)
        Layout();
    return result;
}

void CThumbList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}
}
