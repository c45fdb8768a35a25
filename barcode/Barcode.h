#pragma once

#include "model/Element.h"

// The base of every barcode element: symbology, style, bars and human-readable
// text. Each symbology class derives from it.
class CBarcode : public CElement {
    QV_DECLARE_SERIAL(CBarcode)
public:
    CBarcode() = default;
    CBarcode(const CBarcode&) = default;

    CElement* Clone() const override { return new CBarcode(*this); }
    void Serialize(CArchive& ar) override;
    int GetKind() const override { return kKindBarcode; }
    QString GetKindName() const override { return QStringLiteral("Barcode"); }
    int GetContextMenuId() const override { return 189; }
    int GetSerializeCount() const override { return 5; }

    // The index of the element's row in the symbology table, -1 for none.
    virtual int GetSymbologyRow() const { return -1; }
    // Module widths at the current printer model's resolution.
    virtual void RecalcModuleWidths() {}
    // Builds the bars and the human-readable text from the current data.
    virtual void Build() {}
    bool UsesStyle(const QString& styleName) const
    {
        return m_styleName.compare(styleName, Qt::CaseInsensitive) == 0;
    }

    QString m_styleName;
};
