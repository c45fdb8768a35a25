#include "model/Region.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CRegion, CElement)

void CRegion::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
}
