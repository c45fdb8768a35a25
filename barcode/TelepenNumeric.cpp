#include "barcode/TelepenNumeric.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CTelepenNumeric, CTelepen)

void CTelepenNumeric::Serialize(CArchive& ar)
{
    CTelepen::Serialize(ar);
}
