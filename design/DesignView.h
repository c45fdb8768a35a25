#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QCursor>
#include <QString>

#include "design/Selection.h"
#include "design/core/DesignWnd.h"
#include "model/Background.h"
#include "platform/Bitmap.h"
#include "platform/View.h"

class CDC;
class CElement;
class QMenu;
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
    // The states of the mouse. Drawing modes (4, 6, 12, 17, 19) drag out the
    // pending element; placing modes (10, 13, 14, 15) put the element that
    // the tool's command made where the canvas is clicked.
    enum MouseMode {
        kModeSelect = 0,
        kModeZoomIn = 1,
        kModeZoomOut = 2,
        kModeLineTool = 3,
        kModeDrawLine = 4,
        kModeBoxTool = 5,
        kModeDrawBox = 6,
        kModeMove = 7,
        kModeResize = 8,
        kModeRubberBand = 9,
        kModePlaceText = 10,
        kModeTextBoxTool = 11,
        kModeDrawTextBox = 12,
        kModePlacePicture = 13,
        kModePlaceBarcode = 14,
        kModePlaceSymbol = 15,
        kModeRegionTool = 16,
        kModeDrawRegion = 17,
        kModeArcTextTool = 18,
        kModeDrawArcText = 19,
        kModePrint = 20,
        kModeGuide = 21,
    };
    // The canvas's timer that lets the form follow a move or resize.
    static constexpr int kTrackTimerId = 102;
    static constexpr int kTrackTimerMs = 500;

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
    // The right pane changed while the window kept its size: the canvas keeps
    // its zoom through the resizes that follow, until the window's size
    // changes, so that the label stays under the mouse.
    void KeepZoomThroughPaneChange();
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
    // The frame is going away: its children may still get events (a focus
    // change) while they are destroyed, and must not reach it then.
    void DetachFrame() { m_frame = nullptr; }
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
    // The printer, stock, wizard, data-source, preference and log-off
    // commands (part of CanvasCommands). UpdateSetupCommand and
    // OnSetupCommand answer false for any other command.
    static const std::vector<int>& SetupCommands();
    bool UpdateSetupCommand(int id, CCmdUI& ui) const;
    bool OnSetupCommand(int id);
    // Printer settings (32925): on OK every element renders again for the
    // printer and the settings pane shows the printer's figures.
    void EditPrinterSettings();

    // The new-label wizard: the opening page, the stock wizard and, when its
    // last page ended with next, the printer wizard (32945, 32948).
    void RunNewLabelWizard();
    // The stock pages; the stock is added and applied once the name page is
    // passed. True only when the last page ended with next.
    bool RunStockWizard();
    // The printer pages (32949); the printer takes their values only after
    // the last of them.
    void RunPrinterWizard();
    // The stock commands: choose a stock (32842), design a new one from the
    // current stock (32845), edit the current user stock (32846).
    void ChooseStock();
    void DesignNewStock();
    void EditCurrentStock();
    // Puts the current stock (just selected) on the label: its background
    // picture, the settings pane, zoom to fit, modified. No element moves.
    void ApplyStock();
    // The wizard's orientation choice (0 to 3) as label orientation and print direction.
    static void WizardOrientation(int choice, int& orientation, int& direction);

    int GetZoom() const { return m_zoom; }
    int GetZoomMode() const { return m_zoomMode; }
    int GetHorzRange() const { return m_horzRange; }
    int GetVertRange() const { return m_vertRange; }
    int GetMouseMode() const { return m_mouseMode; }
    // Ends the current mode (an empty element still waiting to be placed
    // leaves the label), deselects everything when a tool is armed, and
    // takes the new mode with its cursor.
    void SetMouseMode(int mode, const QCursor& cursor);
    // The element a tool's command made waits to be put where the canvas is
    // clicked (placing modes 10, 13, 14, 15), with the cross cursor.
    void BeginPlacing(CElement* element, int mode);
    // The element a tool is drawing or placing, or none.
    CElement* GetPendingElement() const { return m_pending; }
    // The rubber band's rectangle in label units (mode 9).
    const CRect& GetRubberBand() const { return m_rubberBand; }
    bool IsTrackTimerActive() const { return m_trackTimer.isActive(); }
    // The canvas's menu of an empty place (202); its commands the main window's.
    QMenu* BuildCanvasMenu();
    // Thickness of the left and top rulers, 0 while they are hidden.
    int LeftRulerThickness() const;
    int TopRulerThickness() const;
    // The client area less the scroll bars, in device pixels.
    QSize ClientSize() const;

    void InvalidateDeviceRect(const CRect& rect, bool erase) override;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void SetExtents();
    // Step 1 of SetMouseMode; true when it deleted the pending element.
    bool EndMouseMode();
    void OnLeftButtonDown(QPoint point, Qt::KeyboardModifiers modifiers);
    void OnLeftButtonUp(QPoint point);
    void OnMouseMove(QPoint point, Qt::KeyboardModifiers modifiers);
    void OnRightButtonDown(QPoint point, QPoint devicePoint);
    void PressInSelectMode(QPoint point, bool adding);
    // A drawing tool's element begins at the point; the mode follows.
    void BeginDrawing(const QString& className, QPoint point, int mode);
    // The element leaves the label (and the selection) when it is still empty.
    bool DeletePendingIfEmpty();
    void ChooseSelectCursor(QPoint point);
    void InvalidateRubberBand(bool erase);
    // The tools' commands.
    void ArmTool(int mode);
    void ArmText();
    void ArmPicture();
    void ArmSymbol();
    // The barcode tool and the change of symbology (BarcodeCommands.cpp).
    void ArmBarcode();
    bool UpdateBarcodeCommand(int id, CCmdUI& ui) const;
    bool OnBarcodeCommand(int id);
    void ToggleZoomTool(int mode);
    void RotateLabel();
    void RevertLabel();
    void EnterPrintMode();
    void LeavePrintMode();
    void AfterUndoRedo(bool changed);
    void PlaceOrigin();
    void CommonTail();
    void ZoomAt(int x, int y, int zoom);
    void ScrollTo(Qt::Orientation orientation, int position);
    void LoadBackground();
    void SetModified();
    void InvalidateAll();
    void RefreshRightPane();
    // The data-source commands (DesignCommands.cpp).
    void OnDataSource();
    void NewDataSource();
    void LinkDataSource();
    void RemoveDataSource();
    void DataSourceSettings();
    bool RunSourceWizard();
    // The element-store dialog over owner (none: no owner); true on OK.
    bool RunStoreDialog(QWidget* owner);
    // After element inputs changed kind: the shown form and the settings pane.
    void AfterInputsChanged();
    int KeepFieldsOfNewSource(bool chosen);
    void UpdateSettingsPane();
    void LogOff();

    bool m_firstUpdate = true;
    CMainFrame* m_frame = nullptr;
    int m_zoom = 100;
    int m_horzRange = 0;
    int m_vertRange = 0;
    int m_mouseMode = 0;
    QCursor m_cursor { Qt::ArrowCursor };
    CElement* m_pending = nullptr;
    CRect m_rubberBand;
    QPoint m_rubberAnchor { 0, 0 };
    QBasicTimer m_trackTimer;
    int m_zoomMode = kZoomFit;
    CSelection m_selection;
    bool m_settingBars = false;
    bool m_inResize = false;
    // The window's size while the zoom is kept (invalid: none kept).
    QSize m_keptZoomFrameSize;
    int m_horzPos = 0;
    int m_vertPos = 0;
    // Drawn by the const DrawBackground, which the settings pane's preview calls too.
    mutable CBackground m_background;
};
