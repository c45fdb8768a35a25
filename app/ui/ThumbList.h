#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "app/core/ThumbnailArray.h"
#include "platform/ThumbPane.h"

class CThumbListLoader;
class QLabel;
struct tagTHUMBPICTURE;

// The label files of one folder as a grid of cells, each with the label's
// thumbnail and its file name, over the process-wide thumbnail array. A click
// on a cell chooses that label: the list records it and tells its dialog.
// The pictures are read on threads beside the window's, those in view first,
// and drawn as they come; until then a cell shows its caption alone, as one
// without a picture does. A read that found no picture is not made again
// while the label and its thumbnail stay as they were.
class CThumbList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // Scroll requests, as the scroll bars, the keys and the wheel make them.
    using ScrollRequest = ThumbPane::ScrollRequest;
    using enum ThumbPane::ScrollRequest;

    explicit CThumbList(QWidget* parent = nullptr);
    // Waits for no read: the pictures still to come are dropped, and the
    // array's entries are free to be read by the next list.
    ~CThumbList() override;

    // Lists the folder's label files into the array (kept when unchanged;
    // when rebuilt, the pictures still to come for the old one are dropped).
    void Fill(const QString& folder);
    int GetCount() const { return g_ThumbnailArray.GetSize(); }
    // Lays out every cell and loads its picture.
    void Show() { Layout(0, 0, true); }
    // Places the cells from the first index (a count of 0 or less: to the
    // end), loading their pictures when asked, with a progress window; then
    // the content size and the scroll bars.
    void Layout(int first, int count, bool load);
    // Fits the entry's picture into its cell; without one, asks for it to be
    // read when ThumbnailReadWanted says so.
    void LoadThumbnail(int index);
    // How many pictures asked for have not come yet.
    int ReadingCount() const { return m_reading; }
    // Its reads; tests give it a read of their own.
    CThumbListLoader& Loader() const { return *m_loader; }
    // The entry whose cell holds the point of the visible area, or -1; the
    // tooltip takes the entry's caption.
    int HitTest(const QPoint& point);
    void UpdateScrollBars();
    void Scroll(Qt::Orientation orientation, ScrollRequest request, int thumbPosition = 0);

    QString GetSelectedPath() const { return m_selectedPath; }
    int GetSelectedIndex() const { return m_selectedIndex; }

    QSize Spacing() const { return m_spacing; }
    QSize ContentSize() const { return m_content; }
    // The painting origin: minus the scroll positions.
    QPoint Origin() const { return m_origin; }
    // The most characters a caption shows whole in a cell of the current width.
    int CaptionLimit() const;
    // A caption longer than the limit: its first (limit - 3) characters and "...".
    static QString ShortenCaption(const QString& caption, int limit);
    // The caption font: 12 pixels, bold, a sans face in place of "MS Sans Serif".
    static QFont CaptionFont() { return ThumbPane::CaptionFont(); }
    // The tooltip (made at the first hit), its text and whether it may show.
    QLabel* ToolTip() const { return m_tooltip; }
    bool ToolTipActive() const { return m_tooltipActive; }

signals:
    // A cell was clicked: its label is the selection.
    void LabelChosen();
    // The last picture asked for has come.
    void PicturesRead();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void MakeToolTip();
    void HideToolTip();
    void OnPictureRead(tagTHUMBPICTURE&& read);
    // The cells in view, in the array's order.
    std::vector<int> InView() const;

    std::unique_ptr<CThumbListLoader> m_loader;
    int m_reading = 0;

    QSize m_spacing;
    QSize m_content;
    QPoint m_origin;
    QString m_selectedPath;
    int m_selectedIndex = -1;
    QPointer<QLabel> m_tooltip;
    bool m_tooltipActive = false;
    bool m_updatingBars = false;
};
