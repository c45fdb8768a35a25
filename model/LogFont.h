#pragma once

#include <QFont>
#include <QRawFont>
#include <QString>

#include <array>
#include <map>
#include <vector>

#include "app/core/Preferences.h"
#include "platform/LogFontRecord.h"
#include "platform/Object.h"
#include "printing/PrinterFont.h"

// The measured metrics of a font at its own height, in tenths of a millimetre.
struct TEXTMETRIC {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
};

// Spacing of one character: before the glyph, the glyph, after the glyph.
struct ABC {
    int abcA = 0;
    int abcB = 0;
    int abcC = 0;
};

// Widths of the 256 character codes of one face at one height, measured at a
// cell height of 1000 pixels.
struct FontMetricsEntry {
    QString face;
    int height = 0;
    std::array<int, 256> widths {};
    std::array<ABC, 256> abc {};
    bool hasAbc = false;
};

// Process-wide cache of measured widths, keyed by MetricsCacheKey.
class CFontMetricsCache
{
public:
    const FontMetricsEntry* Lookup(const QString& key) const;
    void Store(const QString& key, const FontMetricsEntry& entry);
    void Clear() { m_entries.clear(); }
    int Count() const { return int(m_entries.size()); }

private:
    std::map<QString, FontMetricsEntry> m_entries;
};

extern CFontMetricsCache g_FontMetricsCache;

// The cache key: face, "_" and the height ("Arial_-51"), followed by whatever
// else changes a character's advance (weight, italic, character set, width),
// so that a bold or italic cut never reuses the widths of the regular one.
QString MetricsCacheKey(const LOGFONT& lf);

// The text preferences the fonts use (g_DefaultFontName, g_DefaultFontSize,
// g_HandleOverhang, g_HandleUnderhang) live with the other preferences.

// Registers the faces delivered with the program (the folder "fonts" beside
// the program, or the given folder) and maps the common Windows faces onto
// metric-compatible free faces. Answers how many font files were registered.
int RegisterProgramFonts(const QString& folder = QString());

// The largest size a printer font record holds: tenths of a point for a
// scalable font (1000 points), a size index for a bitmap font.
inline constexpr int kMaxPrinterFontSize = 10000;

// A font: a system font description or a font resident in the printer, with
// everything needed to lay text out without a device: its metrics, the width
// of each character code and, for bitmap printer fonts, the heights it prints.
class CLogFont : public CObject
{
    QV_DECLARE_SERIAL(CLogFont)
public:
    // The default font of the text preferences; needs the printer fonts.
    CLogFont();
    CLogFont(const CLogFont& other);
    CLogFont& operator=(const CLogFont& other);
    ~CLogFont() override = default;

    void Serialize(CArchive& ar) override;

    // Choosing the face.
    void SetPrinterFont(const QString& name, int size, int widthIndex);
    void SetLogFont(const LOGFONT* lf);
    void SetWindowsFont(const LOGFONT& lf, double points);

    // Sizes and rotation; each measures again.
    int SetHeight(int height, bool both);
    void SetLinePitch(int pitch);
    void SetRotation(int degrees);
    int GetRotation() const;
    int SetWidthMagnification(int magnification);

    // Conversions and queries.
    int PointsToHeight(double points) const;
    double HeightToPoints(int height = 0) const;
    int SnapHeight(int height, int* outHeight) const;
    QString FormatPointSize(int height = 0) const;
    int GetCharWidths(const QString& text, std::vector<int>& widths) const;
    int GetTextWidth(const QString& text) const;
    int GetLeadingUnderhang(const QString& text) const;
    double GetWidthRatio() const;
    double GetCellRatio() const;
    double GetAscentRatio() const;
    int GetPrinterFontCellSize(int which) const;

    // Measures the font again (after a change of face, height or rotation).
    void ComputeMetrics();
    // Rebuilds the heights a bitmap printer font can print.
    void BuildSizeList();

    bool IsPrinterFont() const { return m_printerFont != nullptr; }
    bool IsBitmapFont() const { return m_printerFont && !m_printerFont->scalable; }
    // The face at this font's height in label units (one pixel a tenth of a
    // millimetre), for drawing and measuring.
    QRawFont MakeRawFont() const;
    QFont MakeQFont() const;

    // Fields in the order of the design, read directly by the text-bearing elements.
    const tagPRINTERFONT* m_printerFont = nullptr;
    int m_size = 0;
    int m_widthIndex = 0;
    LOGFONT m_logFont;
    TEXTMETRIC m_textMetric;
    std::vector<int> m_sizeList;
    std::array<int, 256> m_widths {};
    std::array<ABC, 256> m_abc {};

private:
    double PrinterPoints(int size) const;
};

// The character code a text character stands for in the font's tables.
int FontCharCode(QChar c);

// Whether the current printer model offers the printer font at this index of
// the printer object's font array (fonts of the font list file always are).
bool IsPrinterFontAvailable(size_t index);

// Finds an installed scalable face of exactly this name; on success the
// description takes its face with the default character set.
bool IsFontInstalledProc(const QString& face, LOGFONT& found);
