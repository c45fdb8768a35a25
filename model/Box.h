#pragma once

#include "model/Element.h"

// A rectangle, outlined or filled.
class CBox : public CElement {
    QV_DECLARE_SERIAL(CBox)
public:
    CBox() = default;
    CBox(const CBox&) = default;

    CElement* Clone() const override { return new CBox(*this); }
    void Serialize(CArchive& ar) override;
    int GetKind() const override { return kKindBox; }
    QString GetKindName() const override { return QStringLiteral("Box"); }
};
