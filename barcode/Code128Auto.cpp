#include "barcode/Code128Auto.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CCode128Auto, CCode128)

CCode128Auto::CCode128Auto()
{
    InitSymbology(kSymCode128Auto, QStringLiteral("Code128 Auto"));
    CalcAndDeferBuild();
}

void CCode128Auto::Serialize(CArchive& ar) { CCode128::Serialize(ar); }
