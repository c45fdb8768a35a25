#include "model/Line.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CLine, CElement)

void CLine::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
}
