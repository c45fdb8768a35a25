/*
 * Fills the process-wide variable list first, then the element list, and last rebuilds the data
 * graph over both. Elements refer to their variables by name alone, so the names given on either
 * side must match. Nothing here empties the lists beforehand.
 */
#include "tests/printing/ProductionLabel.h"

#include "barcode/Barcode.h"
#include "barcode/BarcodeFactory.h"
#include "model/ElementList.h"
#include "model/LogFont.h"
#include "model/Text.h"
#include "variables/DataTree.h"
#include "variables/DateTime.h"
#include "variables/IncNumber.h"
#include "variables/VariableList.h"

namespace
{

// The data graph knows an element by its name.
void AddText(const QString& name, int x, int y, int size, int sourceKind, const QString& source)
{
    auto* text = new CText;
    text->SetName(name);
    CLogFont font;
    font.SetPrinterFont(QStringLiteral("0 : CG Triumvirate"), size, -1);
    text->SetFont(nullptr, font);
    text->m_sourceKind = sourceKind;
    // A fixed text carries its own words; for the other kinds source is a variable's name, such as
    // LOT.
    if (sourceKind == kSourceFixed)
        text->SetText(nullptr, source);
    else
        text->m_sourceName = source;
    text->m_origin = { x, y };
    g_ElementList.AddElement(text);
}

} // namespace

void BuildProductionLabel(int symbology)
{
    // The cast is unchecked: the kind constant must be the one that yields this class.
    auto* lot = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("LOT")));
    lot->m_startValue = QStringLiteral("100000");
    auto* packed = static_cast<CDateTime*>(g_VariableList.CreateVariable(kTypeDateTime, QStringLiteral("PACKED")));
    packed->m_format = QStringLiteral("%d.%m.%Y");
    AddText(QStringLiteral("Maker"), 100, 60, 140, kSourceFixed, QStringLiteral("Brennicor Fine Foods"));
    AddText(QStringLiteral("Storage"), 100, 140, 100, kSourceFixed, QStringLiteral("Keep refrigerated below 5 C"));
    AddText(QStringLiteral("Lot"), 100, 230, 120, kSourceIncNumber, QStringLiteral("LOT"));
    AddText(QStringLiteral("Packed"), 100, 320, 120, kSourceDateTime, QStringLiteral("PACKED"));
    if (symbology >= 0) {
        CBarcode* barcode = NewBarcodeOfSymbology(symbology);
        barcode->SetName(QStringLiteral("LotCode"));
        barcode->m_sourceKind = kSourceIncNumber;
        barcode->m_sourceName = QStringLiteral("LOT");
        // Tenths of a millimetre: 120 is 12 mm, and the origin below is 10 mm across, 45 mm down.
        barcode->m_barHeight = 120;
        barcode->m_barOrigin = QPoint(100, 450);
        barcode->Rebuild();
        g_ElementList.AddElement(barcode);
    }
    // Stays after the last AddElement, so that the barcode is in the list too.
    g_DataTree.Rebuild();
}
