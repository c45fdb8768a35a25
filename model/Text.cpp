#include "model/Text.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CText, CElement)

void CText::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
}
