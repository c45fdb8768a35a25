#pragma once

#include <QFont>
#include <QPoint>

#include <memory>
#include <vector>

#include "model/Element.h"
#include "model/LogFont.h"
#include "model/TextBase.h"

// The largest line spacing (percent or lines per inch) a text holds.
inline constexpr int kMaxLineSpacing = 10000;

// A text element: one or more lines of text, free (as wide and tall as its
// lines, from its origin) or fixed in a box, inside which it wraps, is
// justified and takes the largest font height that lets the whole text fit.
// It keeps the design text as typed and the shown text as drawn and printed,
// the latter cut into runs, one per line, that borrow the element's one font.
class CText : public CElement
{
    QV_DECLARE_SERIAL(CText)
public:
    CText();
    CText(const CText& other);
    CText& operator=(const CText&) = delete;
    ~CText() override;

    CElement* Clone() const override { return new CText(*this); }
    void Serialize(CArchive& ar) override;

    // Overrides of the element.
    bool IsIngredientText() const override;
    void BeginCreate(CView* view, int x, int y) override;
    void TrackCreate(CView* view, int x, int y, bool constrain) override;
    void EndCreate(CView* view) override;
    bool IsEmpty() const override;
    void RecalcBounds(CView* view) override;
    void Draw(CDC& dc, const CRect& clip) override;
    bool Print(int pass, int option) override;
    bool KeepsAspectRatio() const override;
    void ApplyTrackRect(CView* view) override;
    void Rotate(CView* view) override;
    void RotateAbout(CView* view, int x, int y) override;
    bool HasHandle(int handle) const override;
    int GetKind() const override { return kKindText; }
    QString GetKindName() const override { return QStringLiteral("Text"); }
    int GetRotation() const override { return m_font.GetRotation(); }
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int fit) override;
    void EnterPrintMode() override;
    void LeavePrintMode() override;
    void RenderForPrinter(CView* view) override;
    int GetSerializeCount() const override { return int(m_lines.size()) + 1; }
    void ApplyProperties() override;
    using CElement::GetFont;
    using CElement::SetFont;
    bool GetFont(LOGFONT& font) const override;
    bool GetFont(CLogFont& font) const;
    void SetFont(CView* view, const LOGFONT& font) override;
    void SetFont(CView* view, const CLogFont& font);
    void Refresh() override;
    QString GetValue() const override;
    QString GetDesignValue() const override { return m_designText; }
    QString GetBareValue() const override;
    // A value that its number format reads as two numbers, or as none, stops
    // the label with a message: no label prints "Err!".
    bool PrepareLabel() override;

    // Own operations.
    void SetText(CView* view, const QString& text);
    void BeginBox(CView* view, int x, int y);
    // The design text, or with input a value of the source (numbers: how its
    // numbers are written, which the number format reads by). Only such a
    // value is refused for being no number before the data rules: the
    // designer's canvas shows a design text as the rules leave it.
    void ApplyValue(const QString& text,
        const NumberForms::NumberSource& numbers = NumberForms::NumberSource::Session(), bool input = false);
    void SplitLines(const QString& text);
    void FormatNumber(QString& text);
    // Whether the design text is a number the program reads: the text has a
    // number format, or it is the default of a number keyed in (digits and
    // separators only). Such a text is stored in the fixed form of numbers
    // and shown in the locale's.
    bool HoldsNumber() const;
    // The text the number format reads its number from.
    QString NumberText() const;
    void Layout(CView* view, bool skipFit);
    void FitFontToBox();
    bool WrapToBox(const CRect& box);
    void WrapToWidth();
    void GrowBoxToMinimum();
    int GetLineHeight() const;
    bool InsertLine(int index, const QString& text);
    void DeleteLines();
    bool CopyLines(const std::vector<std::unique_ptr<CTextBase>>& lines);

    // Fields in the order of the design, public to the property forms and the
    // printer object that read and set them.
    QPoint m_origin { 0, 0 };
    QString m_text; // shown text, runs joined by LF
    CRect m_textRect;
    std::vector<std::unique_ptr<CTextBase>> m_lines;
    CLogFont m_font;
    QFont m_screenFont;
    CRect m_box;
    int m_horzJustify = 0; // 0 left, 1 centre, 2 right, 3 block centred with its lines left-aligned
    int m_vertJustify = 0; // 0 top, 1 centre, 2 bottom
    bool m_fixedBox = false;
    bool m_fixedSize = false;
    int m_minHeight = 0;
    int m_maxHeight = 0;
    int m_lineSpacingMode = 0; // 0 the font's own, 1 percent, 2 lines per inch
    int m_lineSpacing = 100;
    bool m_preserveLineBreaks = true;
    int m_maxLines = -1;
    int m_numberFormat = 0; // 0 none, 1 symbol first, 2 symbol after (minor unit allowed), 3 symbol after
    int m_decimals = 2;
    QString m_unitSymbol;
    QString m_minorUnitSymbol;
    bool m_useMinorUnit = false;
    QString m_designText;
    QString m_rawValue;

private:
    // The number in a value the number format reads: without the prefix the
    // data rules put before it.
    QString NumberPart(const QString& value) const;
    // The font's cell: its height metric plus external leading.
    int GetCell() const;
    // The snapped height nearest to a height.
    int Snap(int height) const;
    // The smallest snapped height above the given one (itself when none).
    int NextSnappedHeight(int height) const;
    // Rebuilds the screen font from the font's description.
    void RecreateScreenFont();
    // Lets every run measure itself again on the element's font.
    void RefontLines();
    // Whether the runs are turned (the font has a rotation).
    bool IsRotated() const;
};
