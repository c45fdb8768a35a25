#include "variables/DateTime.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CDateTime, CVariable)

void CDateTime::Serialize(CArchive& ar)
{
    CVariable::Serialize(ar);
}
