#include "platform/View.h"

#include <cstdlib>

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long p = static_cast<long long>(number) * numerator;
    long long q = p / denominator;
    const long long r = p % denominator;
    if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(denominator)))
        q += ((p < 0) != (denominator < 0)) ? -1 : 1;
    return static_cast<int>(q);
}

void CView::SetMapping(QPoint windowOrg, QSize windowExt, QPoint viewportOrg, QSize viewportExt)
{
    m_windowOrg = windowOrg;
    m_windowExt = windowExt;
    m_viewportOrg = viewportOrg;
    m_viewportExt = viewportExt;
}

QPoint CView::LogicalToDevice(QPoint p) const
{
    return {MulDiv(p.x() - m_windowOrg.x(), m_viewportExt.width(), m_windowExt.width()) + m_viewportOrg.x(),
            MulDiv(p.y() - m_windowOrg.y(), m_viewportExt.height(), m_windowExt.height()) + m_viewportOrg.y()};
}

QPoint CView::DeviceToLogical(QPoint p) const
{
    return {MulDiv(p.x() - m_viewportOrg.x(), m_windowExt.width(), m_viewportExt.width()) + m_windowOrg.x(),
            MulDiv(p.y() - m_viewportOrg.y(), m_windowExt.height(), m_viewportExt.height()) + m_windowOrg.y()};
}

QSize CView::LogicalToDeviceSize(QSize s) const
{
    return {MulDiv(s.width(), std::abs(m_viewportExt.width()), std::abs(m_windowExt.width())),
            MulDiv(s.height(), std::abs(m_viewportExt.height()), std::abs(m_windowExt.height()))};
}

QSize CView::DeviceToLogicalSize(QSize s) const
{
    return {MulDiv(s.width(), std::abs(m_windowExt.width()), std::abs(m_viewportExt.width())),
            MulDiv(s.height(), std::abs(m_windowExt.height()), std::abs(m_viewportExt.height()))};
}

void CView::InvalidateDeviceRect(const CRect&, bool) {}
