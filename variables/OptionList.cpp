#include "variables/OptionList.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(COptionList, CVariable)

void COptionList::Serialize(CArchive& ar)
{
    CVariable::Serialize(ar);
}
