/*
 * Hands tokens back in reverse order of pushing, never freeing one.
 */
#include "variables/ScriptTokenStack.h"

CScriptToken* CScriptTokenStack::Pop()
{
    if (m_tokens.empty())
        return nullptr;
    CScriptToken* top = m_tokens.back();
    m_tokens.pop_back();
    return top;
}
