#include "barcode/DataMatrix.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CDataMatrix, CBarcode)

void CDataMatrix::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
