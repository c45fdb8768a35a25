#include "barcode/Ean128A.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CEan128A, CEan128)

CEan128A::CEan128A()
{
    InitSymbology(kSymEan128A, QStringLiteral("EAN128A"));
    CalcAndDeferBuild();
}

void CEan128A::Serialize(CArchive& ar) { CEan128::Serialize(ar); }
