#include "barcode/Code128B.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CCode128B, CCode128)

CCode128B::CCode128B()
{
    InitSymbology(kSymCode128B, QStringLiteral("CODE128 B"));
    CalcAndDeferBuild();
}

void CCode128B::Serialize(CArchive& ar) { CCode128::Serialize(ar); }
