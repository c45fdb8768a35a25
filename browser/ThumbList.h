#pragma once

#include <QAbstractScrollArea>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

#include "platform/Geometry.h"
#include "platform/ThumbPane.h"

class CThumbListLoader;
struct tagTHUMBPICTURE;

namespace halvane
{
class CFileView;

// Where a picture of that size is drawn in a cell: the cell less 10 pixels
// across and 30 down (the caption's room), the picture's proportions kept,
// centred; at least one pixel each way. Empty for a picture of no size.
CRect FitThumbPicture(const CRect& cell, QSize picture);

// One cell of the browser's thumbnail pane.
struct tagTHUMBNAIL {
    CRect cell; // in pane coordinates, before scrolling
    QString path; // the label file
    // The size of the picture as stored; empty while it is first read and
    // for a label without one.
    QSize readSize;
    // The picture at the size of its rectangle. Only this copy is kept: a new
    // cell size reads the file again rather than enlarging a shrunken copy,
    // and until then this one is stretched.
    QImage picture;
    CRect pictureRect;
    // Its picture is being read, for the first time or at a new size.
    bool reading = false;
};

// The browser's thumbnail pane over the file view: every label of one folder
// as a cell with its thumbnail and its file name, in rows that fill the
// pane's width; a click on a cell prints that label. A class apart from the
// designer's thumbnail list: one folder at a time, no selection, no keys.
// A caption stays within its cell, a long name shortened in its middle so
// that its start and its extension show. The cells show at once with their captions; the
// pictures are read on threads of their own, those in view first, and drawn
// as they come.
class CThumbList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    using ScrollRequest = ThumbPane::ScrollRequest;
    using enum ThumbPane::ScrollRequest;

    // The gaps between cells follow the cell size of this moment and stay.
    explicit CThumbList(CFileView* view, QWidget* parent = nullptr);
    ~CThumbList() override;

    // The labels (".lab" and ".labz" files) of the folder in the file list's
    // order by name, laid out; each then gets its thumbnail when the
    // designer's ".cmp" beside it is current. The pictures of an earlier
    // folder still on their way are dropped. An empty path or a folder that
    // cannot be read gives no cells.
    void SetFolder(const QString& folder);
    // Places the cells in rows and fits their pictures (a picture read for
    // another cell size is read again), then the scroll bars.
    void Layout();
    // Shows or hides each scroll bar for the content size; an origin that no
    // longer fits goes back within the range.
    void UpdateScrollBars();
    // The first cell holding the point of the visible area, or -1.
    int HitTest(const QPoint& point) const;
    void FreeAll();
    // A scroll request as the scroll bars make them.
    void Scroll(Qt::Orientation orientation, ScrollRequest request, int thumbPosition = 0);

    int GetCount() const { return int(m_cells.size()); }
    // How many cells still wait for their picture.
    int ReadingCount() const { return m_reading; }
    const tagTHUMBNAIL& GetAt(int index) const { return *m_cells[size_t(index)]; }
    const QString& Folder() const { return m_folder; }
    QSize Gaps() const { return m_gaps; }
    QSize ContentSize() const { return m_content; }
    // Minus the scroll positions.
    QPoint Origin() const { return m_origin; }

    // The caption font: 12 pixels, bold, a sans face in place of "MS Sans Serif".
    static QFont CaptionFont() { return ThumbPane::CaptionFont(); }
    // A cell's caption as drawn, and the rectangle it covers in pane
    // coordinates (before scrolling): from 10 pixels into the cell at most to
    // its right edge.
    QString CaptionText(int index) const;
    QRect CaptionRect(int index) const;
    // The pointer over a cell (cursor 137: a hand over a printer).
    const QCursor& CellCursor() const { return m_cellCursor; }

signals:
    // The last picture waited for has come (or the cells have none to read).
    void PicturesRead();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The picture rectangle; a picture of another size is read again.
    void FitPicture(int index);
    void Read(int index);
    void OnPictureRead(tagTHUMBPICTURE&& read);
    // The cells whose pictures are still read, those in view first.
    std::vector<int> ReadingInView() const;
    void ReadInViewFirst();

    CFileView* m_view;
    std::vector<std::unique_ptr<tagTHUMBNAIL>> m_cells;
    int m_reading = 0;
    QString m_folder;
    QSize m_gaps;
    QSize m_content;
    QPoint m_origin;
    QCursor m_cellCursor;
    std::unique_ptr<CThumbListLoader> m_loader;
};
}
