#include "model/Image.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CImage, CElement)

void CImage::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
}
