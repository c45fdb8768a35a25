#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include "design/Selection.h"
#include "design/core/DesignWnd.h"
#include "model/Background.h"
#include "platform/Bitmap.h"
#include "platform/View.h"

class CDC;
class QPainter;
class CMainFrame;
class CSignData;
struct CCmdUI;

// The design canvas: the label drawn in tenths of a millimetre at a zoom
// percentage, with its shadow, face, background picture, printable area,
// grid, elements, selection frame and guide lines, the rulers along its top
// and left edges, and scroll bars for the part that does not fit. It paints
// in that order: outline and margins, grid, elements, regions of layer 0,
// selection frame, guides.
class CDesignView : public QAbstractScrollArea, public CView
{
    Q_OBJECT
public:
    enum ZoomMode { kZoomFit = 0, kZoomActual = 1, kZoomTool = 2 };
    // Mouse modes that this part of the canvas sets or tests.
    enum MouseMode { kModeSelect = 0, kModePrint = 20, kModeGuide = 21 };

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
    // CSelection::DeselectAll of the canvas's selection.
    bool DeselectAll();
    void OnLabelLoaded();

    // The selected elements and the anchor.
    CSelection& GetSelection() { return m_selection; }
    const CSelection& GetSelection() const { return m_selection; }
    CMainFrame* GetFrame() const { return m_frame; }
    // The label's document (the frame's), or none without a frame.
    CSignData* GetDocument() const;
    // The right pane shows the element's form (the settings pane for none).
    void ShowElementView(CElement* element);
    // The form in the right pane shows its element's position again.
    void UpdatePanePosition();

    // Called by the top (0) and left (1) rulers: a press pulls out a new
    // guide, accepted only in mode 0 (the canvas then drags it, mode 21); a
    // release over a ruler removes the dragged guide when it is of that
    // ruler's orientation and ends the drag.
    bool BeginGuideFromRuler(int orientation);
    bool DropGuideOnRuler(int orientation);

    // The canvas's commands: arrangement, rotation, font and line matching,
    // the grid, margins, rulers and shadow switches, the settings sheet and
    // the refresh after a change of display unit (32932). OnCommand carries
    // one out (false when the canvas has no such command or its rule
    // disables it); OnUpdateCommand gives its enabled and checked state.
    // A command whose operation reports a change marks the label modified.
    static const std::vector<int>& CanvasCommands();
    bool HandlesCommand(int id) const;
    bool OnCommand(int id);
    void OnUpdateCommand(int id, CCmdUI& ui) const;
    // Registers every canvas command and its rule with the frame.
    void InstallCommands(CMainFrame* frame);

    int GetZoom() const { return m_zoom; }
    int GetZoomMode() const { return m_zoomMode; }
    int GetHorzRange() const { return m_horzRange; }
    int GetVertRange() const { return m_vertRange; }
    int GetMouseMode() const { return m_mouseMode; }
    // Thickness of the left and top rulers, 0 while they are hidden.
    int LeftRulerThickness() const;
    int TopRulerThickness() const;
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
    void SetModified();
    void InvalidateAll();
    void RefreshRightPane();

    bool m_firstUpdate = true;
    CMainFrame* m_frame = nullptr;
    int m_zoom = 100;
    int m_horzRange = 0;
    int m_vertRange = 0;
    int m_mouseMode = 0;
    int m_zoomMode = kZoomFit;
    CSelection m_selection;
    bool m_settingBars = false;
    bool m_inResize = false;
    int m_horzPos = 0;
    int m_vertPos = 0;
    // Drawn by the const DrawBackground, which the settings pane's preview calls too.
    mutable CBackground m_background;
};
