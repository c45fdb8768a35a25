#include "barcode/QRCode.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CQRCode, CBarcode)

void CQRCode::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
