#pragma once

#include "model/Element.h"

// A text element: one or more lines of text, free or in a box.
class CText : public CElement {
    QV_DECLARE_SERIAL(CText)
public:
    CText() = default;
    CText(const CText&) = default;

    CElement* Clone() const override { return new CText(*this); }
    void Serialize(CArchive& ar) override;
    int GetKind() const override { return kKindText; }
    QString GetKindName() const override { return QStringLiteral("Text"); }
};
