#include "barcode/Ean128C.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CEan128C, CEan128)

void CEan128C::Serialize(CArchive& ar)
{
    CEan128::Serialize(ar);
}
