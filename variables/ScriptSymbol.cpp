/*
 * Resets a symbol's three typed values together, leaving its name, type and input flag.
 */
#include "variables/ScriptSymbol.h"

void CScriptSymbol::ResetValue()
{
    m_intValue = 0;
    m_stringValue.clear();
    m_floatValue = 0.0;
}
