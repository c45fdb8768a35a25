#include "model/ArcText.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CArcText, CElement)

void CArcText::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
}
