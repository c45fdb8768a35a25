#pragma once

#include <QString>

#include <initializer_list>
#include <vector>

#include "barcode/Barcode.h"

class CLogFont;

// What the EAN and UPC symbologies and the add-on share: the digit sets, the
// parity tables, check digits, painting in runs of long and short bars and the
// placement of the digit groups under the bars.
namespace EanUpc {

// Parity tables: bit i set means that the digit at position i uses set B.
inline constexpr int kEan13Parity[10] = {0, 52, 44, 28, 50, 38, 14, 42, 26, 22};
inline constexpr int kUpcEParity[10] = {7, 11, 19, 35, 13, 25, 49, 21, 37, 41};
inline constexpr int kAddOn2Parity[4] = {0, 2, 1, 3};
inline constexpr int kAddOn5Parity[10] = {3, 5, 9, 17, 6, 12, 24, 10, 18, 20};

// v + 0.5 cut to an integer, for the non-negative lengths of the family.
inline int Round(double v) { return int(v + 0.5); }

bool AllDigits(const QString& text);
// The check digit of the GTIN rule: weight 3 on the last digit and every
// second one before it, 1 on the others.
int CheckDigit(const QString& digits);
// The UPC-A number (number system and ten digits) that six UPC-E digits stand for.
QString ExpandUpcE(const QString& six, int numberSystem);

// Starts the encoded text as the data; with an add-on of n digits, gives
// the last n characters to the add-on and drops them. FALSE when the add-on
// refuses them.
bool SplitOffAddOn(CBarcode& b);

// Appends elements of the given module counts (1-4), bar or space by position.
void AppendModules(std::vector<quint8>& pattern, std::initializer_list<int> modules);
// Appends a digit in set A, or set B when setB; at a bar position set A
// becomes set C (the same widths starting with a bar).
void AppendDigit(std::vector<quint8>& pattern, int digit, bool setB);

// The font of the human-readable digits: the printer's fifth font ("E : OCR-B")
// at 10 points, or the barcode's base font when the printer lacks it.
bool MakeDigitFont(CLogFont& font);
void GiveDigitFont(CBarcode& b);

// Pattern entries painted together at one height: guards long, data short.
struct PaintRun {
    int first;
    int count;
    bool guard;
};
// Creates the white symbol bitmap of width x height and paints the runs from
// (x, y); returns x before each run and after the last.
std::vector<int> PaintRuns(CBarcode& b, int width, int height, int x, int y, int longHeight, int shortHeight,
                           std::initializer_list<PaintRun> runs);
// Dots to tenths of a millimetre, rounded.
int DotsToTenths(double dots);

// Text layout. BeginLayout empties every run, the text rectangle and the
// add-on's text; it answers whether text is to be shown, and then scales the
// runs' font to the point size.
bool BeginLayout(CBarcode& b, double points);
// Sets a run's text and rotation; returns its width in tenths of a millimetre.
int SetRunText(CBarcode& b, int index, const QString& text);
int RunHeight(const CBarcode& b, int index);
// Places the run in the symbol's own frame: its left end u along the symbol
// from the bar rectangle's left end, its top v below the bar rectangle's
// bottom edge (negative: above); turned with the element. Returns its box.
CRect PlaceRun(CBarcode& b, int index, int u, int v);
// The length of the bar rectangle along the symbol.
int LengthAlong(const CBarcode& b);
// Moves bars, text and add-on so that no text lies before the bar origin.
void AnchorToOrigin(CBarcode& b);

// UPC-E of number system 0 or 1: exactly six digits, the check digit over
// the UPC-A number they stand for.
bool ValidateUpcE(CBarcode& b, int numberSystem);
// The six digits in the parities of the check digit, set B where its bit is
// set (set A for number system 1), and the UPC-E right guard.
void EncodeUpcE(CBarcode& b, bool numberSystem1);
// The symbol bitmap with its margins of 9 modules before and 7 after the
// bars; returns the middle of the data digits in tenths of a millimetre.
int RenderUpcE(CBarcode& b);

// Moves the printer's field origin from the bitmap's corner across its
// leading or trailing margin (dots) to the guard bar.
void AdjustOrigin(const CBarcode& b, QPoint* origin, int leading, int trailing);

} // namespace EanUpc
