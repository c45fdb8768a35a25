#pragma once

#include "model/Element.h"

// A filled region that inverts what lies under it when printed.
class CRegion : public CElement {
    QV_DECLARE_SERIAL(CRegion)
public:
    CRegion() = default;
    CRegion(const CRegion&) = default;

    CElement* Clone() const override { return new CRegion(*this); }
    void Serialize(CArchive& ar) override;
    int GetKind() const override { return kKindRegion; }
    QString GetKindName() const override { return QStringLiteral("Region"); }

    // Layer 0: drawn and printed above the other elements; layer 1: the
    // automatic variable regions, drawn underneath and never stored.
    int GetLayer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }

    int m_layer = 0;
};
