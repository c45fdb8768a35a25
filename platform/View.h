#pragma once

#include <QPoint>
#include <QSize>

#include "platform/Geometry.h"

// What an element sees of the window it is drawn in: the mapping between its
// logical units (tenths of a millimetre) and device pixels, kept current by the
// canvas with its zoom and scroll position, and invalidation of an area.
// device = (logical - window origin) * viewport extent / window extent + viewport origin.
class CView {
public:
    virtual ~CView() = default;

    QPoint LogicalToDevice(QPoint p) const;
    QPoint DeviceToLogical(QPoint p) const;
    QSize LogicalToDeviceSize(QSize s) const;
    QSize DeviceToLogicalSize(QSize s) const;

    void SetMapping(QPoint windowOrg, QSize windowExt, QPoint viewportOrg, QSize viewportExt);
    QPoint WindowOrg() const { return m_windowOrg; }
    QSize WindowExt() const { return m_windowExt; }
    QPoint ViewportOrg() const { return m_viewportOrg; }
    QSize ViewportExt() const { return m_viewportExt; }

    // A device rectangle to be drawn again; erase asks for the background too.
    virtual void InvalidateDeviceRect(const CRect& rect, bool erase);

private:
    QPoint m_windowOrg{0, 0};
    QSize m_windowExt{1, 1};
    QPoint m_viewportOrg{0, 0};
    QSize m_viewportExt{1, 1};
};

// Multiplies and divides with rounding half away from zero, as the system's
// coordinate conversions round.
int MulDiv(int number, int numerator, int denominator);
