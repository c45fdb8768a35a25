#include "barcode/ITF14.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CITF14, CInterleaved2of5)

void CITF14::Serialize(CArchive& ar)
{
    CInterleaved2of5::Serialize(ar);
}
