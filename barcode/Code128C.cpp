#include "barcode/Code128C.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CCode128C, CCode128)

CCode128C::CCode128C()
{
    InitSymbology(kSymCode128C, QStringLiteral("012345"));
    CalcAndDeferBuild();
}

void CCode128C::Serialize(CArchive& ar) { CCode128::Serialize(ar); }
