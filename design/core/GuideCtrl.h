#pragma once

#include <QPoint>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Geometry.h"

class CDC;
class CView;

// A guide line: horizontal at a y position (orientation 0) or vertical at an
// x position (orientation 1), in label units. Guides live while the program
// runs; neither the label file nor the profile keeps them.
struct tagGUIDELINE {
    int orientation = 0;
    int position = 0;
};

// What the guide control asks of a ruler window along the canvas. The rulers
// are widgets (CRuler, design/Ruler.h); the canvas creates them through
// CGuideCtrl::CreateRulers, which uses the factory that the widget library
// installs (SetRulerFactory). Kinds: 0 top ruler, 1 left ruler, 2 corner box.
class CRulerBase {
public:
    virtual ~CRulerBase();
    virtual int GetKind() const = 0;
    // 0 numbers in centimetres, 1 in inches.
    virtual void SetUnits(int units) = 0;
    // Shows the window when hidden is false, hides it otherwise.
    virtual void Show(bool hidden) = 0;
    // Pixels the ruler takes from the canvas: 0 when hidden or for the corner box.
    virtual int GetThickness() const = 0;
    // Scale and tick scheme from the canvas's zoom; origin from its scroll position.
    virtual void SyncScale() = 0;
    virtual void SyncOrigin() = 0;
    // Lays the top and left rulers out along the canvas's client area again.
    virtual void Reposition() = 0;
    // The mouse mark at a logical point of the canvas.
    virtual void TrackCursor(int x, int y) = 0;
    // The guide cursor while a guide of the ruler's orientation is dragged, else the arrow.
    virtual void SetGuideCursor(bool guide) = 0;
};

// Makes and creates one ruler window on the canvas; none when it cannot.
using RulerFactory = std::function<CRulerBase*(CView* view, int kind, int units)>;
void SetRulerFactory(RulerFactory factory);
// Opens the settings sheet of grid, margins and rulers on the page of the
// command; true when closed with OK. The widget library installs it.
using GuideSheetHook = std::function<bool(CView* view, int command)>;
void SetGuideSheetHook(GuideSheetHook hook);

// The grid, the printable-area outline ("margins"), the rulers and the guide
// lines of the canvas, and the program-wide display unit. One instance,
// g_GuideCtrl. Lengths are label units (tenths of a millimetre); the view
// passed in converts between its device pixels and those at its zoom.
class CGuideCtrl {
public:
    CGuideCtrl() = default;
    CGuideCtrl(CGuideCtrl&&) = default;
    CGuideCtrl& operator=(CGuideCtrl&&) = default;
    ~CGuideCtrl();

    // The profile sections "grid", "margins" and "ruler", read at start-up and
    // written at exit. Intervals out of 10..10000 and units other than 0 or 1
    // are brought into range on reading.
    void LoadSettings();
    void SaveSettings() const;

    // Grid. Each coordinate to the nearest grid line when snapping is on.
    QPoint SnapToGrid(int x, int y) const;
    // Moves the rectangle, keeping its size, onto the first guide within ten
    // device pixels: horizontal guides by top, else bottom; then vertical
    // guides by left, else right.
    void SnapRectToGuides(CView* view, CRect& rect) const;
    // A black pixel at every drawing interval over the label, when shown.
    void DrawGrid(CDC& dc) const;
    // Drawing intervals for the view's zoom (dots never closer than 2 mm at
    // 100 %), then the rulers' scale and origin; the view is drawn again.
    void UpdateGridSpacing(CView* view);

    // Guides. The canvas's mouse handling drives them.
    // A new guide at position 0 that is being dragged; false while another is dragged.
    bool AddGuide(CView* view, int orientation);
    // The first guide within five device pixels becomes the dragged one; its
    // orientation, or -1.
    int HitTestGuide(CView* view, int x, int y);
    // The same test without any effect.
    int GuideAt(CView* view, int x, int y) const;
    void MoveGuide(CView* view, int x, int y);
    void EndGuideDrag(CView* view);
    // Removes the dragged guide when its orientation is this one.
    bool RemoveDraggedGuide(CView* view, int orientation);
    void InvalidateGuide(CView* view, bool erase) const;
    void DrawGuides(CDC& dc) const;
    const std::vector<std::unique_ptr<tagGUIDELINE>>& Guides() const { return m_guides; }
    const tagGUIDELINE* GetDraggedGuide() const { return m_dragged; }
    // Removes every guide (tests, and a guide list the operator wants gone).
    void RemoveAllGuides();

    // Rulers and units.
    // Top ruler, left ruler and corner box, in this order; false at the first
    // that cannot be made. Rulers made earlier (of another canvas) are destroyed first.
    bool CreateRulers(CView* view);
    void DestroyRulers();
    // Kind 0 top, 1 left, 2 corner box; none before CreateRulers.
    CRulerBase* GetRuler(int kind) const { return m_rulers[size_t(kind)]; }
    // The thickness of the top and left rulers (0 when hidden or not made).
    int TopRulerThickness() const;
    int LeftRulerThickness() const;
    // Shows or hides the three rulers.
    void ShowRulers(bool hidden);
    // A ruler window that is going away.
    void ForgetRuler(const CRulerBase* ruler);
    // Millimetres and inches change places; the rulers renumber and command
    // 32932 goes to the main window so that the right pane shows lengths in
    // the new unit.
    void ToggleDisplayUnits();
    // The sheet of command 32802 or 32817 (grid page), 32812 (margins) or
    // 32803 (rulers); true when closed with OK. The caller redraws the view.
    bool ShowSettingsSheet(CView* view, int command);
    // What OK on the sheet takes over. Intervals are in tenths of a millimetre.
    void ApplySheet(CView* view, bool showGrid, bool snapToGrid, int intervalX, int intervalY, bool showMargins,
        int units, bool showRuler);

    int m_displayUnit = 0; // 0 millimetres, 1 inches
    bool m_snapToGrid = false;
    int m_gridX = 10; // horizontal interval, in label units
    int m_gridY = 10; // vertical interval
    int m_drawX = 10; // spacing of the drawn dots across, for the zoom
    int m_drawY = 10; // spacing of the drawn dot rows
    bool m_showGrid = false;
    bool m_showMargins = true; // the canvas draws the printable area inside the label
    bool m_showRuler = true;

private:
    void ComputeDrawIntervals(CView* view);
    void SyncRulers();
    QSize Tolerance(CView* view, int pixels) const;
    const tagGUIDELINE* FindGuide(CView* view, int x, int y) const;

    std::array<CRulerBase*, 3> m_rulers { nullptr, nullptr, nullptr };
    // Guides in order of creation, owned here.
    std::vector<std::unique_ptr<tagGUIDELINE>> m_guides;
    tagGUIDELINE* m_dragged = nullptr;
};

extern CGuideCtrl g_GuideCtrl;
