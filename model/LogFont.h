#pragma once

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <QStringList>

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
// cell height of 1000 pixels, and the text metrics at that height.
struct FontMetricsEntry {
    QString face;
    int height = 0;
    std::array<int, 256> widths {};
    std::array<ABC, 256> abc {};
    bool hasAbc = false;
    TEXTMETRIC metric; // tmWeight is the description's own
    // The widths and spacings scaled to the height last, with the width factor
    // (printer fonts only) and the overhang switches they were scaled for:
    // every font of this face and height takes them as they are.
    struct Scaled {
        bool printerFont = false;
        double widthFactor = 0;
        bool underhang = false;
        bool overhang = false;
        bool valid = false;
        std::array<int, 256> widths {};
        std::array<ABC, 256> abc {};
    };
    Scaled scaled;
};

// What a face gives whatever its height: the face at an em of 1000 pixels and
// its cell (ascent plus descent) per em and ascent per cell.
struct FontFaceEntry {
    QRawFont raw1000;
    double cellPerEm = 1.0;
    double ascentPerCell = 1.0;
};

// Process-wide cache of measured fonts: the widths and metrics of a face at a
// height, keyed by MetricsCacheKey, the faces themselves, keyed by what picks
// a face (name, weight, italic), and the list of installed families. Looking a face up in the font system
// and measuring it costs far more than laying a text out, and labels use a
// handful of faces at a handful of heights, so each is measured once. Both
// maps are bounded: one that is full starts again empty. Fonts registered
// anew empty it (RegisterProgramFonts), as must the exit before the font
// system goes.
class CFontMetricsCache
{
public:
    const FontMetricsEntry* Lookup(const QString& key) const;
    FontMetricsEntry* Lookup(const QString& key);
    void Store(const QString& key, const FontMetricsEntry& entry);
    // The face of a description, found and measured on the first call.
    FontFaceEntry Face(const LOGFONT& lf);
    // The face of a description at its own height, for drawing.
    QRawFont SizedFace(const LOGFONT& lf);
    // The installed families as the font system lists them, and whether one
    // of them is scalable: the font system builds its whole list on every
    // question, and a label's reading asks for each of its texts.
    const QStringList& Families();
    bool IsScalableFamily(const QString& family);
    void Clear();
    int Count() const { return int(m_entries.size()); }
    // Grows with every Clear: what a font keeps of the cache is good while it
    // stays the same.
    quint64 Generation() const { return m_generation; }

    static constexpr int kMaxEntries = 1024;
    static constexpr int kMaxFaces = 256;

private:
    std::map<QString, FontMetricsEntry> m_entries;
    QHash<QString, FontFaceEntry> m_faces;
    QHash<QString, QRawFont> m_sized;
    QStringList m_families;
    bool m_familiesListed = false;
    QHash<QString, bool> m_scalable;
    quint64 m_generation = 0;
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
// metric-compatible free faces. Answers how many font files were registered;
// a folder registered before is not registered again, and answers as it did.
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
    // The size in points as the operator reads it: rounded to half points,
    // with the locale's decimal separator.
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
    // The face's ratios, looked up once per face of the font.
    const FontFaceEntry& FaceRatios() const;

    // What the font was measured for last: measuring again for the same
    // description, printer font and switches gives the same figures (a
    // barcode's text is set to its size at every build).
    struct Measured {
        LOGFONT logFont;
        const tagPRINTERFONT* printerFont = nullptr;
        double widthFactor = 0;
        bool overhang = false;
        bool underhang = false;
        quint64 generation = 0;
        bool valid = false;
    };
    Measured m_measured;
    // The face the ratios below belong to.
    struct FaceMemo {
        QString face;
        int weight = 0;
        bool italic = false;
        quint64 generation = 0;
        bool valid = false;
        FontFaceEntry entry;
    };
    mutable FaceMemo m_faceMemo;
};

// The character code a text character stands for in the font's tables.
int FontCharCode(QChar c);

// Whether the current printer model offers the printer font at this index of
// the printer object's font array (fonts of the font list file always are).
bool IsPrinterFontAvailable(size_t index);

// Finds an installed scalable face of exactly this name; on success the
// description takes its face with the default character set.
bool IsFontInstalledProc(const QString& face, LOGFONT& found);
