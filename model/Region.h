#pragma once

#include <QPoint>

#include "model/Element.h"

// A rectangle that on layer 0 reverses whatever lies under it, and on layer 1
// marks the automatic area around a variable element.
class CRegion : public CElement
{
    QV_DECLARE_SERIAL(CRegion)
public:
    CRegion() = default;
    CRegion(const CRegion&) = default;

    CElement* Clone() const override { return new CRegion(*this); }
    void Serialize(CArchive& ar) override;
    int GetKind() const override { return kKindRegion; }
    QString GetKindName() const override { return QStringLiteral("Region"); }

    void BeginCreate(CView* view, int x, int y) override;
    void TrackCreate(CView* view, int x, int y, bool constrain) override;
    void RecalcBounds(CView* view) override;
    void Draw(CDC& dc, const CRect& clip) override;
    bool Print(int pass, int option) override;
    void ApplyTrackRect(CView* view) override;
    void Rotate(CView* view) override;
    void RotateAbout(CView* view, int x, int y) override;
    bool HasHandle(int) const override { return true; }
    int GetContextMenuId() const override { return 295; }

    // Layer, rectangle and origin at once; the rotation becomes 0.
    void SetRect(int layer, int left, int top, int right, int bottom);

    // Layer 0: placed by the operator, drawn and printed above the other
    // elements; layer 1: the automatic variable regions, never stored.
    int GetLayer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }
    const CRect& GetRect() const { return m_rect; }

    int m_layer = 0;
    QPoint m_origin { 0, 0 };
    CRect m_rect;
};
