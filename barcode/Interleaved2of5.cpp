#include "barcode/Interleaved2of5.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CInterleaved2of5, CBarcode)

void CInterleaved2of5::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
