#include "variables/Internal.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CInternal, CVariable)

void CInternal::Serialize(CArchive& ar)
{
    CVariable::Serialize(ar);
}
