#include "barcode/UccEan128.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CUccEan128, CCode128Auto)

void CUccEan128::Serialize(CArchive& ar)
{
    CCode128Auto::Serialize(ar);
}
