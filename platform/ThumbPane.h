#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

#include <algorithm>

#include "platform/Geometry.h"

class QPainter;

// What the designer's thumbnail list and the label browser's thumbnail pane
// share: the grid of cells, the scroll bars and the caption. The parts that
// touch the pane are templates over its scroll area, so that this layer
// needs no widgets of its own.
namespace ThumbPane
{
// Scroll requests, as the scroll bars, the keys and the wheel make them.
enum ScrollRequest { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Top, Bottom, EndScroll };

// Cells of one size in rows, with a gap before each column and each row.
struct Grid {
    QSize cell;
    QSize gaps;
    int columns = 1;

    int RowTop(int row) const { return gaps.height() + row * (cell.height() + gaps.height()); }
    CRect Cell(int index) const
    {
        const int left = gaps.width() + (index % columns) * (cell.width() + gaps.width());
        const int top = RowTop(index / columns);
        return CRect(left, top, left + cell.width(), top + cell.height());
    }
    // The rows up to the last one, with room for both scroll bars.
    QSize ContentSize(int lastRow, int scrollBarExtent) const
    {
        return QSize(gaps.width() + scrollBarExtent + columns * (gaps.width() + cell.width()),
            scrollBarExtent + gaps.height() + RowTop(lastRow) + cell.height());
    }
};

// The gap beside a cell: a tenth of its size, rounded.
inline int Gap(int cellSize)
{
    return int(cellSize / 10.0 + 0.5);
}

// A line and a page of a scroll range; short ranges scroll too: at least a pixel.
inline int LineStep(int range)
{
    return std::max(range / 20, 1);
}
inline int PageStep(int range)
{
    return std::max(range / 5, 1);
}
// Where a request moves a scroll position within [0, range].
int ScrollTarget(int position, int range, ScrollRequest request, int thumbPosition);

// The caption font: 12 pixels, bold, a sans face in place of "MS Sans Serif".
QFont CaptionFont();
// Clears the visible area to white and readies the painter for the cells:
// moved to the content origin, the caption font in black. Gives the font's ascent.
int BeginPaint(QPainter& painter, const QRect& visible, const QPoint& origin);
// Where a cell's caption starts, for a font of that ascent.
inline QPoint CaptionPoint(const CRect& cell, int ascent)
{
    return QPoint(cell.left + 10, cell.bottom - 20 + ascent);
}

// The scroll bars as needed; a dragged thumb scrolls when it is let go; the
// viewport follows the pointer and paints itself whole.
template <class ScrollArea> void SetUp(ScrollArea& area)
{
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.horizontalScrollBar()->setTracking(false);
    area.verticalScrollBar()->setTracking(false);
    area.viewport()->setMouseTracking(true);
    area.viewport()->setAutoFillBackground(false);
}

template <class ScrollArea> auto* Bar(const ScrollArea& area, Qt::Orientation orientation)
{
    return orientation == Qt::Horizontal ? area.horizontalScrollBar() : area.verticalScrollBar();
}

// The painting origin: minus the scroll positions.
template <class ScrollArea> QPoint Origin(const ScrollArea& area)
{
    return QPoint(-area.horizontalScrollBar()->value(), -area.verticalScrollBar()->value());
}

// Shows or hides each scroll bar for the content size; a position that no
// longer fits goes back within the range. Gives the painting origin.
template <class ScrollArea> QPoint UpdateScrollBars(ScrollArea& area, const QSize& content)
{
    for (Qt::Orientation orientation : { Qt::Horizontal, Qt::Vertical }) {
        // Read each time: a bar shown or hidden just now changes the other
        // direction's client size.
        const QSize client = area.viewport()->size();
        const int range
            = orientation == Qt::Horizontal ? content.width() - client.width() : content.height() - client.height();
        auto* bar = Bar(area, orientation);
        if (range <= 0) {
            bar->setRange(0, 0);
            continue;
        }
        bar->setSingleStep(LineStep(range));
        bar->setPageStep(PageStep(range));
        // The bar keeps its position within the new range.
        bar->setRange(0, range);
    }
    return Origin(area);
}

// Moves one scroll bar for a request.
template <class ScrollArea>
void Scroll(ScrollArea& area, Qt::Orientation orientation, ScrollRequest request, int thumbPosition)
{
    auto* bar = Bar(area, orientation);
    const int range = bar->maximum();
    if (range <= 0)
        return;
    const int position = bar->value();
    const int next = ScrollTarget(position, range, request, thumbPosition);
    if (next != position)
        bar->setValue(next);
}
}
