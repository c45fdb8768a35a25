#pragma once

#include "model/Element.h"

// One character of a symbol font.
class CSymbol : public CElement {
    QV_DECLARE_SERIAL(CSymbol)
public:
    CSymbol() = default;
    CSymbol(const CSymbol&) = default;

    CElement* Clone() const override { return new CSymbol(*this); }
    void Serialize(CArchive& ar) override;
    int GetKind() const override { return kKindSymbol; }
    QString GetKindName() const override { return QStringLiteral("Symbol"); }
};
