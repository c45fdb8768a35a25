#include "variables/IncNumber.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CIncNumber, CVariable)

void CIncNumber::Serialize(CArchive& ar)
{
    CVariable::Serialize(ar);
}
