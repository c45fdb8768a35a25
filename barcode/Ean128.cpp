#include "barcode/Ean128.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CEan128, CCode128)

CEan128::CEan128()
{
    InitSymbology(kSymEan128, QStringLiteral("EAN128"));
    CalcAndDeferBuild();
}

void CEan128::Serialize(CArchive& ar) { CCode128::Serialize(ar); }

bool CEan128::ValidateAndFormat()
{
    const QString fnc1 = QStringLiteral("%1");
    if (m_data.startsWith(fnc1))
        return CCode128::ValidateAndFormat();
    m_data.prepend(fnc1);
    const bool valid = CCode128::ValidateAndFormat();
    m_data.remove(0, fnc1.size());
    return valid;
}
