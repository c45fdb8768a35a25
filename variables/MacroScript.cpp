#include "variables/MacroScript.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CMacroScript, CVariable)

void CMacroScript::Serialize(CArchive& ar)
{
    CVariable::Serialize(ar);
}
