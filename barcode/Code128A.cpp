#include "barcode/Code128A.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CCode128A, CCode128)

CCode128A::CCode128A()
{
    InitSymbology(kSymCode128A, QStringLiteral("CODE128 A"));
    CalcAndDeferBuild();
}

void CCode128A::Serialize(CArchive& ar) { CCode128::Serialize(ar); }
