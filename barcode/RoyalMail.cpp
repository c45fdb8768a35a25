#include "barcode/RoyalMail.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CRoyalMail, CBarcode)

void CRoyalMail::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
