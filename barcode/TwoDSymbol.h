#pragma once

#include <QImage>

#include <functional>
#include <vector>

#include "platform/SymbolEncoders.h"

// Paints a module grid into an 8-bit grey image at moduleDots dots a module
// across and rowDots[r] dots down for row r; dark modules in ink, light ones
// white. The image must be at least that large.
void PaintModuleGrid(QImage& image, const SymbolGrid& grid, int moduleDots, const std::vector<int>& rowDots,
                     quint8 ink);

// The module size in printer dots of a width in 1e-5 inch at the given
// resolution, never less than one dot.
int ModuleDotsOf(int hundredThousandths, int dpi);

// How an encoder sizes and draws a symbol for CBarcode::BuildModuleGrid. The
// data reach it with their escapes decoded, in the printer's code page.
struct ModuleGridEncoder {
    // The symbol's width and rows in modules; false when the data are refused.
    std::function<bool(const QByteArray& data, int* width, int* rows)> size;
    // Fills the grid's bits (rows of SymbolGrid::BytesPerRow bytes); false when refused.
    std::function<bool(const QByteArray& data, unsigned char* bits)> bits;
    // Told the symbol's size in modules once it is drawn (may be empty).
    std::function<void(int width, int rows)> drawn;
};

class CBitmap;
// The print picture of a symbol drawn from its grid (GS1 Data Matrix, QR):
// the element's bitmap, already turned by its rotation, in one bit per dot,
// and turned a further quarter on a turned label, since the writer sends
// the picture as it is.
void MakeSymbolPrintPicture(const CBitmap& symbol, CBitmap& picture);

class CArchive;
class CBarcode;
class CView;

// The end of a symbol's own record (the DataBar's beginning): data, design
// value, bar origin and rotation, written or read.
void SerializeSymbolTail(CArchive& ar, CBarcode& symbol);

// Builds a symbol anew where it stands on the view, after change (a new
// module size for the printer, new settings): the old and the new bounds are
// invalidated and the element's rectangles recalculated.
void RebuildOnView(CBarcode& symbol, CView* view, const std::function<void()>& change);

// The rotation field of a symbol's record: 0, 90, 180 or 270, else the read fails.
int ReadRotation(CArchive& ar);
