#include "barcode/Ean128C.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CEan128C, CEan128)

CEan128C::CEan128C()
{
    InitSymbology(kSymEan128C, QStringLiteral("0128"));
    CalcAndDeferBuild();
}

void CEan128C::Serialize(CArchive& ar) { CEan128::Serialize(ar); }
