#include "barcode/Code93.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CCode93, CBarcode)

void CCode93::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
