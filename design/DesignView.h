#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include "model/Background.h"
#include "platform/View.h"

class CDC;
class QPainter;
class CMainFrame;

// Screen pixels per millimetre, taken at the canvas's first update.
extern double g_PixelsPerMmX;
extern double g_PixelsPerMmY;

// The design canvas: the label drawn in tenths of a millimetre at a zoom
// percentage, with its shadow, face, background picture, printable area and
// elements, and scroll bars for the part that does not fit.
class CDesignView : public QAbstractScrollArea, public CView
{
    Q_OBJECT
public:
    enum ZoomMode { kZoomFit = 0, kZoomActual = 1, kZoomTool = 2 };

    explicit CDesignView(QWidget* parent = nullptr);
    ~CDesignView() override;

    // For every new or opened label.
    void OnInitialUpdate();
    void OnDraw(CDC& dc, const CRect& clip);
    void DrawPaperOutline(CDC& dc);
    // The stock's background picture, fitted to the label, in label units of
    // the painter; nothing when the stock has none.
    void DrawBackground(QPainter& painter) const;

    void ZoomToFit();
    void ZoomActualSize();
    void ZoomInAt(int x, int y);
    void ZoomOutAt(int x, int y);
    void UpdateScrollBars();

    // The help context of the element under a client point (98425 for none
    // or another kind); 0 before the canvas has its mapping.
    int HelpHitTest(QPoint devicePoint) const;
    bool DeselectAll();
    void OnLabelLoaded();

    int GetZoom() const { return m_zoom; }
    int GetZoomMode() const { return m_zoomMode; }
    int GetHorzRange() const { return m_horzRange; }
    int GetVertRange() const { return m_vertRange; }
    int GetMouseMode() const { return m_mouseMode; }
    // Thickness of the left and top rulers, 0 while they are hidden.
    void SetRulerThickness(int left, int top);
    // The client area less the scroll bars, in device pixels.
    QSize ClientSize() const;

    void InvalidateDeviceRect(const CRect& rect, bool erase) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void SetExtents();
    void PlaceOrigin();
    void CommonTail();
    void ZoomAt(int x, int y, int zoom);
    void ScrollTo(Qt::Orientation orientation, int position);
    void LoadBackground();

    bool m_firstUpdate = true;
    CMainFrame* m_frame = nullptr;
    int m_zoom = 100;
    int m_horzRange = 0;
    int m_vertRange = 0;
    int m_mouseMode = 0;
    int m_zoomMode = kZoomFit;
    int m_leftRuler = 0;
    int m_topRuler = 0;
    bool m_settingBars = false;
    bool m_inResize = false;
    int m_horzPos = 0;
    int m_vertPos = 0;
    // Drawn by the const DrawBackground, which the settings pane's preview calls too.
    mutable CBackground m_background;
};
