#pragma once

#include "model/Element.h"

// A straight line on the label.
class CLine : public CElement {
    QV_DECLARE_SERIAL(CLine)
public:
    CLine() = default;
    CLine(const CLine&) = default;

    CElement* Clone() const override { return new CLine(*this); }
    void Serialize(CArchive& ar) override;
    int GetKind() const override { return kKindLine; }
    QString GetKindName() const override { return QStringLiteral("Line"); }
};
