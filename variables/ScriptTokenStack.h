#pragma once

#include <vector>

class CScriptToken;

// A stack of tokens that it does not own: the open FOR loops of a compile, the
// operators of an expression being converted, the operands of an evaluation.
class CScriptTokenStack {
public:
    void Push(CScriptToken* token) { m_tokens.push_back(token); }
    // The top token, removed; nullptr when the stack is empty.
    CScriptToken* Pop();
    CScriptToken* Top() const { return m_tokens.empty() ? nullptr : m_tokens.back(); }
    bool IsEmpty() const { return m_tokens.empty(); }
    int GetCount() const { return int(m_tokens.size()); }
    void RemoveAll() { m_tokens.clear(); }

private:
    std::vector<CScriptToken*> m_tokens;
};
