#include "design/core/GuideCtrl.h"

#include <cmath>

#include "app/core/Quorvane.h"
#include "platform/View.h"

CGuideCtrl g_GuideCtrl;

QPoint CGuideCtrl::SnapToGrid(int x, int y) const
{
    if (!m_snapToGrid || m_gridX <= 0 || m_gridY <= 0)
        return {x, y};
    const auto snap = [](int v, int interval) { return interval * int(std::trunc(double(v) / interval + 0.5)); };
    return {snap(x, m_gridX), snap(y, m_gridY)};
}

void CGuideCtrl::SnapRectToGuides(CView* view, CRect& rect) const
{
    if (m_horzGuides.empty() && m_vertGuides.empty())
        return;
    QSize tol(10, 10);
    if (view)
        tol = view->DeviceToLogicalSize(tol);
    // The first guide near the leading side wins; only when none is near it
    // does the trailing side get its chance.
    const auto snapAxis = [](const std::vector<int>& guides, int& lo, int& hi, int tolerance) {
        for (int g : guides)
            if (std::abs(lo - g) <= tolerance) {
                hi += g - lo;
                lo = g;
                return;
            }
        for (int g : guides)
            if (std::abs(hi - g) <= tolerance) {
                lo += g - hi;
                hi = g;
                return;
            }
    };
    snapAxis(m_horzGuides, rect.top, rect.bottom, tol.height());
    snapAxis(m_vertGuides, rect.left, rect.right, tol.width());
}

void CGuideCtrl::ToggleDisplayUnits()
{
    m_displayUnit = 1 - m_displayUnit;
    SendMainWindowCommand(32932);
}
