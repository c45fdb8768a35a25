#include "barcode/Postnet.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CPostnet, CBarcode)

void CPostnet::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
