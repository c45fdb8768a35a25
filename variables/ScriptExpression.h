#pragma once

#include <QString>

#include <vector>

class CScriptToken;
struct CScriptRunLimits;

// One expression of a macro script: its tokens in postfix order, the type it
// must have, and the results of its last evaluation. The tokens belong to the
// script object; the expression only points at them.
class CScriptExpression {
public:
    enum Type { kTypeUnset = -1, kTypeInteger = 0, kTypeFloat = 1, kTypeString = 2, kTypeLogical = 3 };

    CScriptExpression() = default;
    explicit CScriptExpression(int type) : m_type(type) {}
    CScriptExpression(const CScriptExpression&) = delete;
    CScriptExpression& operator=(const CScriptExpression&) = delete;

    void Add(CScriptToken* token) { m_tokens.push_back(token); }
    int GetCount() const { return int(m_tokens.size()); }
    CScriptToken* GetAt(int i) const { return m_tokens[size_t(i)]; }

    // The type the tokens give (no conversion between types), or -1.
    int ResolveType() const;
    void SetType(int type) { m_type = type; }
    int GetType() const { return m_type; }

    // Computes the value in place; FALSE leaves the previous results. With run
    // limits the evaluation spends from them and fails once they are spent.
    bool Evaluate(CScriptRunLimits* run = nullptr);
    int GetIntResult() const { return m_intResult; }
    double GetFloatResult() const { return m_floatResult; }
    const QString& GetStringResult() const { return m_stringResult; }
    int GetLogicalResult() const { return m_logicalResult; }

private:
    static bool EvaluateOperator(CScriptToken* op, CScriptToken* left, CScriptToken* right, CScriptRunLimits* run);
    static bool EvaluateFunction(CScriptToken* function, CScriptRunLimits* run);

    std::vector<CScriptToken*> m_tokens;
    double m_floatResult = 0.0;
    int m_logicalResult = 0;
    QString m_stringResult;
    int m_type = kTypeUnset;
    int m_intResult = 0;
    std::vector<CScriptToken*> m_stack; // kept between evaluations to save allocations
};
