#include "variables/Combination.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CCombination, CMacroScript)

void CCombination::Serialize(CArchive& ar)
{
    CMacroScript::Serialize(ar);
}
