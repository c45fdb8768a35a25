#include "barcode/Code128Auto.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CCode128Auto, CCode128)

void CCode128Auto::Serialize(CArchive& ar)
{
    CCode128::Serialize(ar);
}
