#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QString>

#include "app/core/ThumbnailArray.h"
#include "platform/ThumbPane.h"

class QLabel;

// The label files of one folder as a grid of cells, each with the label's
// thumbnail and its file name, over the process-wide thumbnail array. A click
// on a cell chooses that label: the list records it and tells its dialog.
class CThumbList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // Scroll requests, as the scroll bars, the keys and the wheel make them.
    using ScrollRequest = ThumbPane::ScrollRequest;
    using enum ThumbPane::ScrollRequest;

    explicit CThumbList(QWidget* parent = nullptr);

    // Lists the folder's label files into the array (kept when unchanged).
    void Fill(const QString& folder);
    int GetCount() const { return g_ThumbnailArray.GetSize(); }
    // Lays out every cell and loads its picture.
    void Show() { Layout(0, 0, true); }
    // Places the cells from the first index (a count of 0 or less: to the
    // end), loading their pictures when asked, with a progress window; then
    // the content size and the scroll bars.
    void Layout(int first, int count, bool load);
    void LoadThumbnail(tagTHUMBNAIL& entry) { LoadThumbnailPicture(entry); }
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

    QSize m_spacing;
    QSize m_content;
    QPoint m_origin;
    QString m_selectedPath;
    int m_selectedIndex = -1;
    QPointer<QLabel> m_tooltip;
    bool m_tooltipActive = false;
    bool m_updatingBars = false;
};
