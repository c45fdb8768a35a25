#include "barcode/Ean8.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CEan8, CBarcode)

void CEan8::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
