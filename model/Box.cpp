#include "model/Box.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CBox, CElement)

void CBox::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
}
