#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>

// A rectangle as the label file and the element geometry hold it: left, top,
// right, bottom, with right and bottom outside the area (width = right - left).
// QRect's inclusive right edge would shift every stored figure by one.
struct CRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    QPoint TopLeft() const { return {left, top}; }
    QPoint BottomRight() const { return {right, bottom}; }
    QPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // Empty: no area (zero or negative width or height).
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool PtInRect(QPoint p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { *this = CRect(); }
    void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
    void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
    void NormalizeRect()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    // The overlap; an empty rectangle (all zero) when the two do not meet.
    static CRect Intersect(const CRect& a, const CRect& b)
    {
        CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom));
        return r.IsRectEmpty() ? CRect() : r;
    }
    bool Meets(const CRect& other) const { return !Intersect(*this, other).IsRectEmpty(); }
    // The smallest rectangle holding both; an empty rectangle counts as nothing.
    static CRect Union(const CRect& a, const CRect& b)
    {
        if (a.IsRectEmpty())
            return b.IsRectEmpty() ? CRect() : b;
        if (b.IsRectEmpty())
            return a;
        return CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom));
    }
    QRect ToQRect() const { return QRect(QPoint(left, top), QSize(Width(), Height())); }
    static CRect FromQRect(const QRect& r) { return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

    bool operator==(const CRect& o) const = default;
};
