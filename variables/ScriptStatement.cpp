/*
 * Carries out one compiled statement per call and tells the caller where to continue. Execute
 * evaluates the statement's expression, passes the result on to a symbol, the result text or a
 * branch decision, and answers the next index. Loops have no state of their own here: the start,
 * test and next statements meet only in the loop symbol's integer value.
 */
#include "variables/ScriptStatement.h"

#include <cstdint>

#include "variables/ScriptLocale.h"
#include "variables/ScriptSymbol.h"

// The outcome is not checked: a failed evaluation leaves the previous results.
bool CScriptStatement::Evaluate(CScriptRunLimits* run)
{
    if (!m_expression)
        return false;
    return m_expression->Evaluate(run);
}

int CScriptStatement::Execute(int i, CScriptRunLimits* run)
{
    // Cleared for each kind of statement, so text from an earlier run of this RETURN cannot
    // linger.
    m_resultText.clear();
    switch (m_kind) {
    case kIntAssignment:
    case kForStart:
        Evaluate(run);
        if (m_symbol && m_expression)
            m_symbol->SetIntValue(m_expression->GetIntResult());
        return i + 1;
    case kStringAssignment:
        Evaluate(run);
        if (m_symbol && m_expression)
            m_symbol->SetStringValue(m_expression->GetStringResult());
        return i + 1;
    case kFloatAssignment:
        Evaluate(run);
        if (m_symbol && m_expression)
            m_symbol->SetFloatValue(m_expression->GetFloatResult());
        return i + 1;
    case kJump:
        return m_target1;
    case kReturn:
        Evaluate(run);
        if (!m_expression)
            return -1;
        switch (m_expression->GetType()) {
        case CScriptExpression::kTypeInteger:
            m_resultText = QString::number(m_expression->GetIntResult());
            break;
        case CScriptExpression::kTypeFloat:
            m_resultText = CScriptLocale::FormatFloat(m_expression->GetFloatResult());
            break;
        case CScriptExpression::kTypeString:
            m_resultText = m_expression->GetStringResult();
            break;
        default:
            break;
        }
        return -1;
    case kIf:
        Evaluate(run);
        // A missing expression counts as false and continues at m_target1.
        return m_expression && m_expression->GetLogicalResult() != 0 ? i + 1 : m_target1;
    case kForTest:
        Evaluate(run);
        // The limit is evaluated again on every pass, before the body. Equality still enters the
        // body: with limit 3, value 3 runs and value 4 leaves for m_target1.
        if (m_symbol && m_expression && m_symbol->GetIntValue() > m_expression->GetIntResult())
            return m_target1;
        return i + 1;
    case kNext:
        Evaluate(run);
        // Signed overflow is undefined, so the step is added as unsigned and wraps: 2147483647
        // plus 1 stores -2147483648. A negative step works the same way.
        if (m_symbol && m_expression)
            m_symbol->SetIntValue(int(uint32_t(m_symbol->GetIntValue()) + uint32_t(m_expression->GetIntResult())));
        return m_target1;
    default:
        return -1;
    }
}
