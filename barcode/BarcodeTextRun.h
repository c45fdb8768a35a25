#pragma once

#include <QColor>
#include <QString>

#include "model/TextBase.h"
#include "platform/LogFontRecord.h"

class QPainter;

// One line of human-readable text of a barcode: its text, start point (the
// top-left of the character cell in the run's own frame), rotation and font
// size. The label file stores it as a text run record.
class CBarcodeTextRun {
public:
    CBarcodeTextRun();

    void SetText(const QString& text) { m_text = text; }
    const QString& GetText() const { return m_text; }
    void SetPointSize(double points) { m_points = points; }
    double GetPointSize() const { return m_points; }
    void SetRotation(int degrees) { m_rotation = degrees; }
    void Offset(int dx, int dy)
    {
        m_x += dx;
        m_y += dy;
    }
    // Cell height of the font in 0.1 mm.
    int GetHeight() const;
    // Width of the whole text in hundredths of a millimetre.
    int GetWidth() const;
    // Draws the run in a painter whose unit is 0.1 mm.
    void Draw(QPainter& painter, QColor colour) const;
    void Serialize(CArchive& ar) { m_record.Serialize(ar); }

    int m_x = 0;
    int m_y = 0;
    LOGFONT m_font;

private:
    // The font's character height (em size) in 0.1 mm and its cell ratio.
    double EmSize() const;
    double CellRatio() const;

    QString m_text;
    double m_points = 9.5;
    int m_rotation = 0;
    CTextBase m_record;
};
