#pragma once

#include "model/Element.h"

// Text set along an arc.
class CArcText : public CElement {
    QV_DECLARE_SERIAL(CArcText)
public:
    CArcText() = default;
    CArcText(const CArcText&) = default;

    CElement* Clone() const override { return new CArcText(*this); }
    void Serialize(CArchive& ar) override;
    int GetKind() const override { return kKindArcText; }
    QString GetKindName() const override { return QStringLiteral("Text"); }
};
