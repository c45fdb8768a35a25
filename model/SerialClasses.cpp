/*
 * Holds the one list of serialisable classes and passes it to the class registry. SerialClasses
 * builds the list when first called, and RegisterSerialClasses walks it, so registration has to
 * run before a label is read. A new storable class needs both its header and an entry here;
 * leaving the entry out still compiles, and the gap shows only when the program runs.
 */
#include "model/SerialClasses.h"

#include "barcode/Barcode.h"
#include "barcode/Codabar.h"
#include "barcode/Code128.h"
#include "barcode/Code128A.h"
#include "barcode/Code128Auto.h"
#include "barcode/Code128B.h"
#include "barcode/Code128C.h"
#include "barcode/Code39.h"
#include "barcode/Code93.h"
#include "barcode/DataMatrix.h"
#include "barcode/Ean128.h"
#include "barcode/Ean128A.h"
#include "barcode/Ean128B.h"
#include "barcode/Ean128C.h"
#include "barcode/Ean13.h"
#include "barcode/Ean8.h"
#include "barcode/GS1DMatrix.h"
#include "barcode/GS1DataBar.h"
#include "barcode/ITF14.h"
#include "barcode/Interleaved2of5.h"
#include "barcode/MS7.h"
#include "barcode/Msi.h"
#include "barcode/PDF417.h"
#include "barcode/Plessey.h"
#include "barcode/Postnet.h"
#include "barcode/QRCode.h"
#include "barcode/RoyalMail.h"
#include "barcode/Telepen.h"
#include "barcode/TelepenNumeric.h"
#include "barcode/UccEan128.h"
#include "barcode/UccEanData.h"
#include "barcode/UpcA.h"
#include "barcode/UpcE.h"
#include "barcode/UpcESys1.h"
#include "database/DatabaseLink.h"
#include "model/ArcText.h"
#include "model/Background.h"
#include "model/Box.h"
#include "model/Element.h"
#include "model/ElementList.h"
#include "model/Image.h"
#include "model/Line.h"
#include "model/LogFont.h"
#include "model/Paper.h"
#include "model/Region.h"
#include "model/Symbol.h"
#include "model/Text.h"
#include "model/TextBase.h"
#include "printing/Printer.h"
#include "variables/Calculation.h"
#include "variables/Combination.h"
#include "variables/DateTime.h"
#include "variables/IncNumber.h"
#include "variables/Internal.h"
#include "variables/MacroScript.h"
#include "variables/OptionList.h"
#include "variables/Variable.h"
#include "variables/VariableList.h"

const std::vector<const CRuntimeClass*>& SerialClasses()
{
    // A function-local static is built once, on the first call, so the Class() calls do not run
    // during the start-up initialisation of globals. Each entry stands for itself alone: CRegion
    // is listed although its base CElement is too, since nothing here goes from a base to its
    // derived classes. CSignData has no entry, because the document reads itself by calling its
    // own Serialize and is not created from a stored name.
    static const std::vector<const CRuntimeClass*> classes = {
        CElement::Class(),
        CLine::Class(),
        CBox::Class(),
        CText::Class(),
        CImage::Class(),
        CBackground::Class(),
        CSymbol::Class(),
        CArcText::Class(),
        CRegion::Class(),
        CBarcode::Class(),
        CCode39::Class(),
        CCode93::Class(),
        CInterleaved2of5::Class(),
        CITF14::Class(),
        CCodabar::Class(),
        CPlessey::Class(),
        CMsi::Class(),
        CTelepen::Class(),
        CTelepenNumeric::Class(),
        CCode128::Class(),
        CCode128A::Class(),
        CCode128B::Class(),
        CCode128C::Class(),
        CCode128Auto::Class(),
        CEan128::Class(),
        CEan128A::Class(),
        CEan128B::Class(),
        CEan128C::Class(),
        CUccEan128::Class(),
        CEan8::Class(),
        CEan13::Class(),
        CUpcA::Class(),
        CUpcE::Class(),
        CUpcESys1::Class(),
        CMS7::Class(),
        CPostnet::Class(),
        CRoyalMail::Class(),
        CPDF417::Class(),
        CDataMatrix::Class(),
        CGS1DMatrix::Class(),
        CGS1DataBar::Class(),
        CQRCode::Class(),
        CElementList::Class(),
        CTextBase::Class(),
        CLogFont::Class(),
        CPaper::Class(),
        CUccEanData::Class(),
        CVariable::Class(),
        CVariableList::Class(),
        CIncNumber::Class(),
        CDateTime::Class(),
        CCalculation::Class(),
        CMacroScript::Class(),
        CCombination::Class(),
        COptionList::Class(),
        CInternal::Class(),
        CDatabaseLink::Class(),
        CPrinterBase::Class(),
        CPrinter::Class(),
    };
    // Callers share this one vector by reference. It holds plain pointers and owns none of the
    // runtime classes, so they must not be deleted through it.
    return classes;
}

void RegisterSerialClasses()
{
    // Classes are registered in list order, and the first pass through here also builds the list
    // if nothing has asked for it yet.
    for (const CRuntimeClass* cls : SerialClasses())
        RegisterClass(cls);
}
