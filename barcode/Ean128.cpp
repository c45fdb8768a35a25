#include "barcode/Ean128.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CEan128, CCode128)

void CEan128::Serialize(CArchive& ar)
{
    CCode128::Serialize(ar);
}
