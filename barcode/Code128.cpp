#include "barcode/Code128.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CCode128, CBarcode)

void CCode128::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
