/*
 * Gives both boxes of a font picker the same size list and enabled state, worked out once from the
 * font and the printer's current font set.
 */
#include "printing/ui/FontSizeCombos.h"

#include <QComboBox>

#include "printing/Printer.h"
#include "printing/PrinterFont.h"

void FillFontSizeCombos(const tagPRINTERFONT* font, QComboBox* sizeBox, QComboBox* magnificationBox)
{
    bool enabled = false;
    const QStringList items = FontSizeComboItems(font, g_Printer.GetFontSetIndex(), &enabled);
    for (QComboBox* box : {sizeBox, magnificationBox}) {
        if (!box)
            continue;
        // Without this a second call would append the sizes to the old ones.
        box->clear();
        box->addItems(items);
        box->setEnabled(enabled);
    }
}
