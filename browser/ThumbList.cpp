/*
 * Shows the labels of one folder as cells and prints the one that is clicked. SetFolder makes the
 * cells, Layout places them, and the loader reads their pictures on other threads and hands them
 * back through OnPictureRead. Cell rectangles are in content coordinates; m_origin, minus the
 * scroll positions, carries them to the viewport. A cell's reading flag and the count m_reading
 * must change together, since the count reaching zero is what emits PicturesRead.
 */
#include "browser/ThumbList.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "browser/FileView.h"
#include "browser/Halvane.h"
#include "browser/ShellItem.h"
#include "platform/ThumbListLoader.h"
#include "platform/ThumbPane.h"
#include "platform/WaitCursor.h"

namespace halvane
{
namespace
{
// Adding a half before the cut rounds to the nearest only from zero upwards, which is what the
// fitting passes: 66.7 gives 67.
int Rounded(double value)
{
    return int(value + 0.5);
}

// Cursor 137: our own drawing, the hot spot at the finger's tip.
QCursor MakeCellCursor()
{
    const QPixmap pixmap = QIcon(QStringLiteral(":/quorvane/icons/print-pointer.svg")).pixmap(QSize(32, 32));
    // An icon that gives no pixmap falls back to Qt's pointing hand.
    return pixmap.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(pixmap, 11, 1);
}
}

// Tries the full width first and turns to the full height only when the picture would be too tall.
// A cell of 110 by 130 leaves 100 by 100: a picture of 200 by 100 becomes 100 by 50, placed 5 from
// the left and 30 from the top; one of 100 by 200 would be 200 high, so it becomes 50 by 100.
CRect FitThumbPicture(const CRect& cell, QSize picture)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return CRect();
    const int spaceWidth = std::max(cell.Width() - 10, 1);
    const int spaceHeight = std::max(cell.Height() - 30, 1);
    const double aspect = double(picture.height()) / double(picture.width());
    int width = spaceWidth;
    int height = Rounded(spaceWidth * aspect);
    if (height > spaceHeight) {
        height = spaceHeight;
        width = Rounded(spaceHeight / aspect);
    }
    // A very flat or narrow picture can round to nothing: 1000 by 1 in a width of 100 gives a
    // height of 0, raised here to 1.
    width = std::clamp(width, 1, spaceWidth);
    height = std::clamp(height, 1, spaceHeight);
    const int left = cell.left + 5 + (spaceWidth - width) / 2;
    const int top = cell.top + 5 + (spaceHeight - height) / 2;
    return CRect(left, top, left + width, top + height);
}

CThumbList::CThumbList(CFileView* view, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_view(view)
    , m_gaps(ThumbPane::Gap(g_cxThumb), ThumbPane::Gap(g_cyThumb))
    , m_cellCursor(MakeCellCursor())
    , m_loader(std::make_unique<CThumbListLoader>(
          [this](tagTHUMBPICTURE&& read) { OnPictureRead(std::move(read)); }, FitThumbPicture))
{
    setObjectName(QStringLiteral("ThumbList"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    ThumbPane::SetUp(*this);
}

CThumbList::~CThumbList() { FreeAll(); }

void CThumbList::FreeAll()
{
    // The new generation makes OnPictureRead turn away pictures still on their way, so none of
    // them lands in a later folder's cell or counts m_reading down below zero.
    m_loader->Cancel();
    m_cells.clear();
    m_reading = 0;
}

void CThumbList::SetFolder(const QString& folder)
{
    CWaitCursor wait;
    FreeAll();
    m_folder = folder;
    std::vector<tagTHUMBREAD> reads;
    if (!folder.isEmpty()) {
        // The labels that the file list shows, in its order by name: files
        // only, as a folder whose name ends so is no label to print.
        std::vector<tagSHELLITEM> labels;
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files, QDir::NoSort))
            if (IsLabelName(info.fileName()))
                labels.push_back(MakeShellItem(info.absoluteFilePath()));
        SortShellItems(labels, 0);
        for (const tagSHELLITEM& label : labels) {
            auto cell = std::make_unique<tagTHUMBNAIL>();
            cell->path = label.path;
            // Read off this thread; a missing, stale or unreadable picture
            // leaves the cell without one.
            cell->reading = true;
            reads.push_back({ int(m_cells.size()), cell->path });
            m_cells.push_back(std::move(cell));
        }
    }
    // Layout has to come before Start: it gives the loader the cell size and the cells the
    // rectangles by which ReadingInView picks the first reads.
    m_reading = int(reads.size());
    Layout();
    m_loader->Start(std::move(reads), ReadingInView());
}

// Places the picture by its stored size and asks for a new read when the copy at hand has other
// dimensions. A cell still on its first read, or a label without a picture, has an empty readSize,
// so its rectangle is empty and nothing is read.
void CThumbList::FitPicture(int index)
{
    tagTHUMBNAIL& cell = *m_cells[size_t(index)];
    cell.pictureRect = FitThumbPicture(cell.cell, cell.readSize);
    if (!cell.pictureRect.IsRectEmpty()
        && cell.picture.size() != QSize(cell.pictureRect.Width(), cell.pictureRect.Height()))
        Read(index);
}

void CThumbList::Read(int index)
{
    tagTHUMBNAIL& cell = *m_cells[size_t(index)];
    // One read at a time for a cell: the one under way is fitted again when it comes.
    if (cell.reading)
        return;
    cell.reading = true;
    ++m_reading;
    m_loader->Add({ index, cell.path });
}

void CThumbList::OnPictureRead(tagTHUMBPICTURE&& read)
{
    // A picture for a folder no longer shown.
    if (read.generation != m_loader->Generation() || read.index < 0 || read.index >= GetCount())
        return;
    tagTHUMBNAIL& cell = *m_cells[size_t(read.index)];
    // Cleared before FitPicture, as Read refuses a cell whose flag is set. If the cell size
    // changed meanwhile, FitPicture raises m_reading again, and PicturesRead waits for that second
    // read.
    cell.reading = false;
    --m_reading;
    cell.readSize = read.readSize;
    cell.picture = std::move(read.picture);
    // Read for a cell size that has changed since: read again.
    FitPicture(read.index);
    viewport()->update(cell.cell.ToQRect().translated(m_origin));
    if (m_reading == 0)
        emit PicturesRead();
}

std::vector<int> CThumbList::ReadingInView() const
{
    // Brings the visible area into content coordinates: scrolled down by 200, m_origin.y() is -200
    // and the area starts at 200.
    const QRect visible = viewport()->rect().translated(-m_origin);
    std::vector<int> indices;
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i]->reading && visible.intersects(m_cells[i]->cell.ToQRect()))
            indices.push_back(int(i));
    return indices;
}

void CThumbList::ReadInViewFirst()
{
    if (m_reading > 0)
        m_loader->Prioritise(ReadingInView());
}

void CThumbList::Layout()
{
    const int hGap = m_gaps.width();
    // Each column takes a gap and a cell, with one more gap at the edge: a width of 450 with gaps
    // of 10 and cells of 100 gives 440 / 110 = 4 columns. A pane too narrow for one cell still
    // gets one column, which also keeps the division by grid.columns below from zero.
    const ThumbPane::Grid grid { QSize(g_cxThumb, g_cyThumb), m_gaps,
        std::max(1, (viewport()->width() - hGap) / (hGap + g_cxThumb)) };
    // Set before the cells are fitted, because FitPicture may queue reads that a thread takes at
    // once.
    m_loader->SetCellSize(grid.cell);
    int lastRow = 0;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        m_cells[i]->cell = grid.Cell(int(i));
        lastRow = int(i) / grid.columns;
        FitPicture(int(i));
    }
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_content = grid.ContentSize(lastRow, extent);
    UpdateScrollBars();
    // Comes after the scroll bars, which may move the origin and with it the cells in view.
    ReadInViewFirst();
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
    // The whole viewport is painted again at the new origin instead of having its pixels shifted,
    // and the waiting reads are reordered for the cells now in view.
    m_origin = ThumbPane::Origin(*this);
    viewport()->update();
    ReadInViewFirst();
}

int CThumbList::HitTest(const QPoint& point) const
{
    // Undoes the scrolling: at m_origin.y() -200, a click at 50 is tested at 250. A point in a gap
    // between cells hits none.
    const QPoint at = point - m_origin;
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i]->cell.PtInRect(at))
            return int(i);
    return -1;
}

QString CThumbList::CaptionText(int index) const
{
    const tagTHUMBNAIL& cell = *m_cells[size_t(index)];
    const int room = std::max(cell.cell.Width() - 10, 0);
    return QFontMetrics(CaptionFont()).elidedText(QFileInfo(cell.path).fileName(), Qt::ElideMiddle, room);
}

QRect CThumbList::CaptionRect(int index) const
{
    const QFontMetrics metrics(CaptionFont());
    const QPoint at = ThumbPane::CaptionPoint(m_cells[size_t(index)]->cell, metrics.ascent());
    // CaptionPoint gives the baseline, where drawText starts, so the top lies one ascent above it.
    return QRect(at.x(), at.y() - metrics.ascent(), metrics.horizontalAdvance(CaptionText(index)), metrics.height());
}

void CThumbList::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const int ascent = ThumbPane::BeginPaint(painter, viewport()->rect(), m_origin);
    const QRect dirty = event->rect().translated(-m_origin);
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const auto& cell = m_cells[i];
        const QRect area(cell->cell.left, cell->cell.top, cell->cell.Width(), cell->cell.Height());
        if (!dirty.intersects(area))
            continue;
        painter.drawText(ThumbPane::CaptionPoint(cell->cell, ascent), CaptionText(int(i)));
        if (cell->picture.isNull())
            continue;
        // A picture of the right size is drawn pixel for pixel; one awaiting its new read is
        // stretched to the rectangle meanwhile.
        if (cell->picture.size() == QSize(cell->pictureRect.Width(), cell->pictureRect.Height()))
            painter.drawImage(cell->pictureRect.TopLeft(), cell->picture);
        else
            painter.drawImage(cell->pictureRect.ToQRect(), cell->picture);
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
            // Set once PrintLabel has returned, whatever its result, so a cancelled print also
            // leaves its folder here.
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
    // The base class passes the resize to resizeEvent first, which fits the bars to the old
    // content; Layout then places the cells for the new width.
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
