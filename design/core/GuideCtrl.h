#pragma once

#include <QPoint>

#include <vector>

#include "platform/Geometry.h"

class CView;

// The grid, guide lines and display unit of the canvas: the part that the
// elements use when they are moved or drawn with the mouse.
class CGuideCtrl {
public:
    // Each coordinate to the nearest grid line when snapping is on.
    QPoint SnapToGrid(int x, int y) const;
    // Moves the rectangle onto a guide line within ten device pixels.
    void SnapRectToGuides(CView* view, CRect& rect) const;
    // Switches the display unit between millimetres and inches, then sends
    // command 32932 to the main window so that the right pane shows its
    // lengths in the new unit.
    void ToggleDisplayUnits();

    bool m_snapToGrid = false;
    int m_gridX = 50; // horizontal interval, in label units
    int m_gridY = 50; // vertical interval
    std::vector<int> m_horzGuides; // y positions of horizontal guide lines
    std::vector<int> m_vertGuides; // x positions of vertical guide lines
    int m_displayUnit = 0; // 0 millimetres, 1 inches
    bool m_showMargins = true; // the canvas draws the printable area inside the label
};

extern CGuideCtrl g_GuideCtrl;
