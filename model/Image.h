#pragma once

#include "model/Element.h"

// A picture on the label.
class CImage : public CElement {
    QV_DECLARE_SERIAL(CImage)
public:
    CImage() = default;
    CImage(const CImage&) = default;

    CElement* Clone() const override { return new CImage(*this); }
    void Serialize(CArchive& ar) override;
    int GetKind() const override { return kKindPicture; }
    QString GetKindName() const override { return QStringLiteral("Picture"); }
};
