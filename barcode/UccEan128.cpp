#include "barcode/UccEan128.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CUccEan128, CCode128Auto)

CUccEan128::CUccEan128()
{
    InitSymbology(kSymGS1_128, QStringLiteral("(00)123456789012345678"));
    CalcAndBuild();
}

void CUccEan128::Serialize(CArchive& ar) { CCode128Auto::Serialize(ar); }

bool CUccEan128::ValidateAndFormat()
{
    const QString fnc1 = QStringLiteral("%1");
    if (!m_data.startsWith(fnc1))
        m_data.prepend(fnc1);
    return CCode128Auto::ValidateAndFormat();
}
