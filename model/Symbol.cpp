#include "model/Symbol.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CSymbol, CElement)

void CSymbol::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
}
