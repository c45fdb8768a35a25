#include "barcode/Ean128B.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CEan128B, CEan128)

CEan128B::CEan128B()
{
    InitSymbology(kSymEan128B, QStringLiteral("Ean128B"));
    CalcAndDeferBuild();
}

void CEan128B::Serialize(CArchive& ar) { CEan128::Serialize(ar); }
