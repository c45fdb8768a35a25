#include "barcode/UccEanData.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CUccEanData, CMacroScript)

void CUccEanData::Serialize(CArchive& ar)
{
    CMacroScript::Serialize(ar);
}
