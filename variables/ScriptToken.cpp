/*
 * Holds one token of an expression and answers its type and value. The type follows mainly from
 * the kind, while the value getters pick by subtype between a stored result, the literal's text
 * and the symbol's current value. Operators and functions need a result setter called before their
 * value is read. Literal numbers are parsed on first reading and cached until the text changes.
 */
#include "variables/ScriptToken.h"

#include "variables/ScriptExpression.h"
#include "variables/ScriptLocale.h"
#include "variables/ScriptSymbol.h"

CScriptToken::CScriptToken() = default;
// Destroying the argument pointers needs the complete CScriptExpression type, which is included
// above.
CScriptToken::~CScriptToken() = default;

int CScriptToken::GetValueType() const
{
    // Functions, literals and variables of one type all answer the variable's constant, so a
    // caller has a single value to compare.
    switch (m_kind) {
    case kScriptIntFunction:
    case kScriptIntLiteral:
        return kScriptIntVariable;
    case kScriptStringFunction:
    case kScriptStringLiteral:
        return kScriptStringVariable;
    case kScriptFloatFunction:
    case kScriptFloatLiteral:
        return kScriptFloatVariable;
    case kScriptName:
        return m_subtype;
    case kScriptLogical:
    case kScriptComparison:
        return kScriptLogical;
    case kScriptAdditive:
    case kScriptMultiplicative:
        // An operator has no fixed type: the result setter called last decides it, so plus can
        // answer integer, float or string.
        return m_resultType;
    default:
        return kScriptError;
    }
}

int CScriptToken::GetIntValue() const
{
    // Operator subtypes appear in the float getter too, and nothing is converted between them.
    // After SetFloatResult(2.5) this still answers the older integer result, so check GetValueType
    // first.
    switch (m_subtype) {
    case kScriptAsc:
    case kScriptLen:
    case kScriptVal:
    case kScriptInstr:
    case kScriptInt:
    case kScriptPlus:
    case kScriptMinus:
    case kScriptTimes:
    case kScriptDivide:
    case kScriptMod:
        return m_intResult;
    case kScriptIntLiteral:
        ReadLiteral();
        return m_literalInt;
    case kScriptIntVariable:
    case kScriptLabel:
        return m_symbol ? m_symbol->GetIntValue() : 0;
    default:
        return 0;
    }
}

double CScriptToken::GetFloatValue() const
{
    switch (m_subtype) {
    case kScriptFloat:
    case kScriptFval:
    case kScriptPlus:
    case kScriptMinus:
    case kScriptTimes:
    case kScriptDivide:
    case kScriptMod:
        return m_floatResult;
    case kScriptFloatLiteral:
        ReadLiteral();
        return m_literalFloat;
    case kScriptFloatVariable:
        return m_symbol ? m_symbol->GetFloatValue() : 0.0;
    default:
        return 0.0;
    }
}

QString CScriptToken::GetStringValue() const
{
    if (m_subtype == kScriptStringLiteral)
        return m_text;
    if (m_subtype == kScriptStringVariable)
        return m_symbol ? m_symbol->GetStringValue() : QString();
    // Plus is the only operator with a string result. Functions are recognised by kind here, not
    // listed by subtype as in the numeric getters.
    if (m_subtype == kScriptPlus || m_kind == kScriptStringFunction)
        return m_stringResult;
    return QString();
}

void CScriptToken::SetIntResult(int value)
{
    m_intResult = value;
    m_resultType = kScriptIntVariable;
}

void CScriptToken::SetFloatResult(double value)
{
    m_floatResult = value;
    m_resultType = kScriptFloatVariable;
}

void CScriptToken::SetStringResult(const QString& value)
{
    m_stringResult = value;
    m_resultType = kScriptStringVariable;
}

CScriptExpression* CScriptToken::GetArgument(int which) const
{
    // The token keeps ownership; the pointer is valid only until that argument is replaced, taken
    // or destroyed with the token.
    return which == 1 ? m_argument1.get() : which == 2 ? m_argument2.get() : nullptr;
}

void CScriptToken::SetArgument(int which, std::unique_ptr<CScriptExpression> argument)
{
    // With any number other than 1 or 2 nothing takes the argument, and it is destroyed on return.
    if (which == 1)
        m_argument1 = std::move(argument);
    else if (which == 2)
        m_argument2 = std::move(argument);
}

std::unique_ptr<CScriptExpression> CScriptToken::TakeArgument(int which)
{
    // Moving out leaves the member null, so a second call for the same argument answers null.
    if (which == 1)
        return std::move(m_argument1);
    if (which == 2)
        return std::move(m_argument2);
    return nullptr;
}

void CScriptToken::SetText(const QString& text)
{
    m_text = text;
    m_literalRead = false;
}

void CScriptToken::AppendText(QChar c)
{
    m_text.append(c);
    // Without this, a literal read as "1" would still answer 1 after "2" is appended, not 12.
    m_literalRead = false;
}

// The lexer writes number literals with '.' only, whatever the user's locale.
void CScriptToken::ReadLiteral() const
{
    if (m_literalRead)
        return;
    // One flag covers both forms, so both are filled in the same pass, whichever getter asked.
    m_literalInt = CScriptLocale::ToInt(m_text);
    m_literalFloat = CScriptLocale::LiteralToDouble(m_text);
    m_literalRead = true;
}
