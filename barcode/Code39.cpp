#include "barcode/Code39.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CCode39, CBarcode)

void CCode39::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
