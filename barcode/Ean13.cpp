#include "barcode/Ean13.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CEan13, CBarcode)

void CEan13::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
