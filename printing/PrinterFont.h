#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

#include "platform/LogFontRecord.h"

// Size tables of printer fonts have one column per font set (203, 300, 600 dpi)
// and 25 entries per column.
inline constexpr int kFontSets = 3;
inline constexpr int kFontSizes = 25;

// One printer-resident font: the nine built into every ZPL printer, then the
// fonts of the printer font list file.
struct tagPRINTERFONT {
    QString name; // display name, shown in font lists and used to find the font
    int resident = 1;
    bool scalable = false;
    bool fontFile = false; // from the printer font list file (may need a "^CW" assignment)
    bool listed = true; // offered in font pickers
    std::array<std::array<QString, kFontSizes>, kFontSets> sizeTexts {}; // point sizes, empty after the last
    std::array<QString, kFontSizes> zplNames {}; // the name after "^A" per size index
    std::array<int, kFontSizes> sizeNumbers {}; // magnification multipliers (1 to 10 for bitmap fonts)
    double scaleFactor = 1.0; // height factor between nominal size and height
    std::array<double, kFontSets> widthFactors { 1.0, 1.0, 1.0 };
    double horzOffsetFactor = 0.0;
    double ascentRatio = 0.0;
    std::array<int, kFontSets> minSizes {};
    std::array<int, kFontSets> maxSizes {};
    std::array<int, kFontSets> cellWidth {}; // dots of magnification 1
    std::array<int, kFontSets> cellHeight {};
    LOGFONT screenFont; // the face that shows the font on screen

    // The size text of an index in a font set; empty outside the table.
    QString SizeText(int fontSet, int index) const;
};

// The largest point size of a bitmap font and the largest scale factor that a
// line of the printer font list may give.
inline constexpr double kMaxFontListPoints = 1000.0;
inline constexpr double kMaxFontScaleFactor = 100.0;

// One line of the printer font list file "Fonts.def".
struct tagEXTRAFONT {
    QString name; // column 1: face name of the screen font
    QString displayName; // column 8, or the name
    bool scalable = false;
    QString pointSize; // column 3
    QString fileName; // column 4: printer-side font file
    QString zplName; // column 5
    QString extension; // column 6
    double scaleFactor = 1.0;
    int weight = 400;
    int flags = 0; // column 10: italic, underline, strike-out and character-set bytes
};

// The nine printer fonts every ZPL printer holds, in font-list order.
const std::vector<tagPRINTERFONT>& BuiltinPrinterFonts();

// Whether a font family of exactly this name is installed.
bool IsFontFamilyInstalled(const QString& face);

// Reads the printer font list: every accepted line becomes an extra font, and
// a printer font when its screen face is installed. The resolution (dots per
// inch of the current model) gives the cell height of bitmap list fonts.
// A file that cannot be opened adds nothing.
void ReadFontList(
    const QString& path, int resolution, std::vector<tagPRINTERFONT>& fonts, std::vector<tagEXTRAFONT>& extraFonts);

// How many of the built-in fonts' screen faces are installed (C and D share one
// face, which counts twice); fewer than nine means the program lacks its fonts.
int CountInstalledBuiltinFaces();

// The largest magnification index (0..24) whose multiplier, and every one
// before it from the second on, is non-zero and not above the value.
int GetFontSizeIndex(const tagPRINTERFONT& font, int value);

// The items of a font's magnification combos for a font set: the multipliers of
// the sizes the set has, for a bitmap font; the single item "1", disabled, for a
// scalable font or none.
QStringList FontSizeComboItems(const tagPRINTERFONT* font, int fontSet, bool* enabled);
