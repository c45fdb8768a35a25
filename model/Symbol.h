#pragma once

#include <QString>

#include "model/Element.h"
#include "model/TextBase.h"

// One character of a symbol font as a scalable glyph: a text run that owns a
// system font, sized by the font's height and turned in steps of the rotate
// preference. Its content may come from a data source when it prints.
class CSymbol : public CElement
{
    QV_DECLARE_SERIAL(CSymbol)
public:
    CSymbol();
    CSymbol(const CSymbol& other) = default;
    CSymbol& operator=(const CSymbol& other) = default;
    ~CSymbol() override = default;

    CElement* Clone() const override { return new CSymbol(*this); }
    void Serialize(CArchive& ar) override;

    // Overrides of the element.
    void BeginCreate(CView* view, int x, int y) override;
    void RecalcBounds(CView* view) override;
    void Draw(CDC& dc, const CRect& clip) override;
    bool Print(int pass, int option) override;
    bool KeepsAspectRatio() const override { return true; }
    void ApplyTrackRect(CView* view) override;
    void Rotate(CView* view) override;
    void RotateAbout(CView* view, int x, int y) override;
    bool HasHandle(int handle) const override { return handle % 2 == 0; }
    int GetKind() const override { return kKindSymbol; }
    QString GetKindName() const override { return QStringLiteral("Symbol"); }
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int flag) override;
    void EnterPrintMode() override;
    void LeavePrintMode() override;
    void ApplyProperties() override;
    QString GetValue() const override { return m_run.m_text; }
    QString GetDesignValue() const override { return m_designValue; }

    // Own operations.
    void SetCharacter(QChar character);
    // The text box from the run's origin, width and font height, and the
    // bounds box turned with the run; with a view, old and new areas repaint.
    void Layout(CView* view);
    // The run's rotation in degrees, clockwise on the label.
    int GetRunRotation() const;

    // Fields in the order of the design.
    CTextBase m_run;
    CRect m_textBox;
    CRect m_boundsBox;
    QString m_designValue;
};
