#pragma once

#include <QPoint>

#include <array>

#include "model/Element.h"

// A rectangle, outlined or filled. Corner 0 is the box's own first corner and
// tells its rotation; corner 2 lies diagonally opposite.
class CBox : public CElement
{
    QV_DECLARE_SERIAL(CBox)
public:
    CBox();
    CBox(const CBox&) = default;

    CElement* Clone() const override { return new CBox(*this); }
    void Serialize(CArchive& ar) override;
    int GetKind() const override { return kKindBox; }
    QString GetKindName() const override { return QStringLiteral("Box"); }

    void BeginCreate(CView* view, int x, int y) override;
    void TrackCreate(CView* view, int x, int y, bool constrain) override;
    void EndCreate(CView* view) override;
    void RecalcBounds(CView* view) override;
    void Draw(CDC& dc, const CRect& clip) override;
    bool Print(int pass, int option) override;
    void ApplyTrackRect(CView* view) override;
    void Rotate(CView* view) override;
    void RotateAbout(CView* view, int x, int y) override;
    bool HasHandle(int) const override { return true; }
    int GetLineWidth() const override { return m_lineWidth; }
    void SetLineWidth(CView* view, int width) override;

    // Places the box on the rectangle keeping its rotation: the rectangle's
    // width lies along the box's first side.
    void SetRect(CView* view, const CRect& rect);

    const QPoint& Corner(int i) const { return m_corners[size_t(i)]; }
    bool IsFilled() const { return m_fill; }
    void SetFill(bool on) { m_fill = on; }

    std::array<QPoint, 4> m_corners {};
    int m_lineWidth = 4;
    bool m_fill = false;
};
