/*
 * Declares the line element, which keeps its two ends and thickness as public fields and overrides
 * the element's steps for creating, dragging, turning, drawing, printing and storing.
 */
#pragma once

#include <QPoint>

#include <array>

#include "model/Element.h"

// A horizontal or vertical bar of a given thickness between two ends.
class CLine : public CElement
{
    QV_DECLARE_SERIAL(CLine)
public:
    CLine();
    CLine(const CLine&) = default;

    CElement* Clone() const override { return new CLine(*this); }
    void Serialize(CArchive& ar) override;
    int GetKind() const override { return kKindLine; }
    QString GetKindName() const override { return QStringLiteral("Line"); }

    void BeginCreate(CView* view, int x, int y) override;
    void TrackCreate(CView* view, int x, int y, bool constrain) override;
    void RecalcBounds(CView* view) override;
    void Draw(CDC& dc, const CRect& clip) override;
    bool Print(int pass, int option) override;
    void ApplyTrackRect(CView* view) override;
    void Rotate(CView* view) override;
    void RotateAbout(CView* view, int x, int y) override;
    bool HasHandle(int handle) const override;
    int GetLineWidth() const override { return m_thickness; }

    double GetLength() const;

    // The start need not be the left or upper end: the order of the ends gives the bar its
    // direction, from which RecalcBounds sets the rotation.
    QPoint m_start { 0, 0 };
    QPoint m_end { 0, 0 };
    // The constructor replaces this value with the current g_LineThickness.
    int m_thickness = 4;
    // The bar's outline, derived from the ends and the thickness.
    std::array<QPoint, 4> m_outline {};
};
