#pragma once

#include <QPoint>
#include <QString>

#include "model/Element.h"
#include "model/LogFont.h"
#include "platform/Bitmap.h"

// One line of text set along a circle: each character placed on the circle
// and turned to follow it. The text is rendered into a one-bit bitmap at the
// current printer model's resolution, one pixel per dot, which the canvas
// draws with white transparent and the printer sends as a graphic.
class CArcText : public CElement
{
    QV_DECLARE_SERIAL(CArcText)
public:
    CArcText();
    CArcText(const CArcText& other);
    CArcText& operator=(const CArcText&) = delete;
    ~CArcText() override = default;

    CElement* Clone() const override { return new CArcText(*this); }
    void Serialize(CArchive& ar) override;

    // Overrides of the element.
    void BeginCreate(CView* view, int x, int y) override;
    void TrackCreate(CView* view, int x, int y, bool constrain) override;
    void EndCreate(CView* view) override;
    void RecalcBounds(CView* view) override;
    void Draw(CDC& dc, const CRect& clip) override;
    bool Print(int pass, int option) override;
    bool KeepsAspectRatio() const override { return true; }
    void ApplyTrackRect(CView* view) override;
    bool HasHandle(int handle) const override { return handle % 2 == 0; }
    int GetKind() const override { return kKindArcText; }
    QString GetKindName() const override { return QStringLiteral("Text"); }
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int fit) override;
    void EnterPrintMode() override;
    void LeavePrintMode() override;
    void RenderForPrinter(CView* view) override;
    void ApplyProperties() override;
    QString GetValue() const override { return m_text; }
    QString GetDesignValue() const override { return m_designText; }

    // Renders the shown text into the bitmap; false when no bitmap could be
    // made (message 63000; the element is then drawn as its circle).
    bool Render();

    // The rendered text; an element just read is rendered here first.
    const CBitmap& GetBitmap() const;

    // Fields in the order of the design, public to the property form and the
    // printer object.
    CBitmap m_bitmap;
    CRect m_square;
    QPoint m_centre { 0, 0 };
    int m_radius = 0;
    int m_startAngle = 270;
    CLogFont m_font;
    int m_alignment = 1; // 0 begins at the start angle, 1 centred on it, other values end at it
    int m_direction = 0; // 0 clockwise with the tops outward, 1 counterclockwise with the tops inward
    QString m_designText;
    QString m_text;

private:
    // Read and not rendered yet: a label's reading ends with the rendering for
    // the printer model it ends with, so the first rendering waits for that or
    // for whatever else wants the bitmap.
    bool m_renderPending = false;
};
