#pragma once

#include <QSize>
#include <QString>

#include <array>
#include <vector>

#include "model/TextBase.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Geometry.h"
#include "platform/Object.h"

class CLogFont;

// The 2- or 5-digit supplement that an EAN-13, EAN-8, UPC-A or UPC-E element
// carries right of its main symbol, bottoms aligned, with its digits above its
// bars. The element owns it; the label file keeps only its digit count, and
// every build takes the digits again from the end of the element's data.
class CEanAddOn : public CObject {
public:
    // Empty digits, pattern, rectangles and bitmap; the text runs take the
    // family's digit font.
    explicit CEanAddOn(int digitCount);
    CEanAddOn(const CEanAddOn& other);
    CEanAddOn& operator=(const CEanAddOn&) = delete;

    // Takes the text as the digits when it is exactly digit-count decimal digits.
    bool SetData(const QString& text);
    void EncodePattern();
    // The bars at the full given height (dots), with the element's module
    // widths: painted, or only sized while the element defers its own bars.
    void RenderBars(int heightDots, const std::vector<quint16>& moduleWidths, bool noPrint, bool paint);
    // Turns the bitmap with the element; the centre becomes tenths of a millimetre.
    void SetRotation(int degrees);
    // Places the rectangle beside the main symbol's bar rectangle.
    void CalcRect(const CRect& bars);
    // The digits above the bars in the font, or no text when none is given.
    void LayoutText(const CLogFont* font);
    void Offset(int dx, int dy);
    // Forgets the digits: the invalid-data image shows no add-on.
    void Clear();
    void Draw(CDC& dc, const CRect& clip, bool noPrint);

    // What the printer's barcode writer reads.
    int GetDigitCount() const { return m_digitCount; }
    const CRect& GetRect() const { return m_rect; }
    int GetLeftGap() const { return m_leftGap; }
    int GetRightMargin() const { return m_rightMargin; }

    const QString& GetDigits() const { return m_digits; }
    bool HasDigits() const { return !m_digits.isEmpty(); }
    int GetCentre() const { return m_centre; }
    int GetRotation() const { return m_rotation; }
    const std::vector<quint8>& GetPattern() const { return m_pattern; }
    const QImage& GetImage() const { return m_bitmap.Image(); }
    const CTextBase& GetTextRun() const { return m_textRuns[0]; }
    const CRect& GetTextRect() const { return m_textRect; }

private:
    int m_centre = 0;
    int m_digitCount = 0;
    QString m_digits;
    int m_rotation = 0;
    std::vector<quint8> m_pattern;
    int m_leftGap = 0;
    int m_rightMargin = 0;
    CRect m_rect;
    CBitmap m_bitmap;
    // The bitmap's size in dots as turned, painted or not.
    QSize m_dots;
    // The second run is never filled.
    std::array<CTextBase, 2> m_textRuns;
    CRect m_textRect;
};
