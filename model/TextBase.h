#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "platform/DC.h"
#include "platform/Geometry.h"
#include "platform/LogFontRecord.h"
#include "platform/Object.h"

class CLogFont;

// One run of text on one baseline: its characters, the top-left of its first
// character cell, its colour and a font that it owns or borrows. It keeps each
// character's width in label units so that it draws and measures alike on any
// device.
class CTextBase : public CObject
{
    QV_DECLARE_SERIAL(CTextBase)
public:
    // Owns a new default font.
    CTextBase();
    // Borrows the font.
    CTextBase(const CLogFont* font, const QString& text);
    CTextBase(const CTextBase& other);
    CTextBase& operator=(const CTextBase& other);
    ~CTextBase() override;

    void Serialize(CArchive& ar) override;

    // Text.
    int SetText(const QString& text);
    void InsertChar(QChar c, int position);
    void DeleteChar(int position);
    void RecomputeWidths();

    // Font.
    void SetFont(const CLogFont* font);
    void SetLogFont(const LOGFONT* lf);
    int SetHeight(int height);
    int SetPointSize(double points);
    void SetRotation(int degrees);

    // Measuring, in hundredths of a millimetre.
    int GetWidth(int count = -1) const;
    int GetLeadingUnderhang(int count = -1) const;

    // Draws the run; plain forces text output with the stored advances.
    void Draw(CDC& dc, const CRect& clip, bool plain = false) const;
    // Whether the run draws the stretched way (a bitmap printer font whose
    // width and height magnifications differ).
    bool DrawsStretched(bool plain = false) const;

    bool OwnsFont() const { return m_ownsFont; }
    const CLogFont* GetFont() const { return m_font; }

    // Fields of the design, public to the owners.
    bool m_ownsFont = true;
    CLogFont* m_font = nullptr;
    QString m_text;
    int m_x = 0;
    int m_y = 0;
    std::vector<int> m_advances; // empty for an empty text
    unsigned m_color = 0; // 0x00BBGGRR

private:
    void ReleaseOwnFont();
};
