#include "barcode/GS1DMatrix.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CGS1DMatrix, CDataMatrix)

void CGS1DMatrix::Serialize(CArchive& ar)
{
    CDataMatrix::Serialize(ar);
}
