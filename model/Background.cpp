#include "model/Background.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CBackground, CImage)

void CBackground::Serialize(CArchive& ar)
{
    CImage::Serialize(ar);
}
