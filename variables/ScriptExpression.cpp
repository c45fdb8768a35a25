/*
 * Finds the type of expressions and computes them from tokens in postfix order, operands before
 * their operator. ResolveType runs the tokens over a stack of types without computing anything,
 * while Evaluate runs them over a stack of tokens and stores each intermediate result in the
 * operator or function token that produced it. Function arguments are expressions of their own,
 * hung on the function token and evaluated first. Because results and stack live in the tokens and
 * the expression, two evaluations of one expression must not overlap. An optional CScriptRunLimits
 * is passed down and charged for the work; a refusal makes the evaluation fail.
 */
#include "variables/ScriptExpression.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "platform/Ansi.h"
#include "platform/Clock.h"
#include "variables/ScriptCheckChars.h"
#include "variables/ScriptLocale.h"
#include "variables/ScriptRunLimits.h"
#include "variables/ScriptToken.h"
#include "variables/WeekNumber.h"

namespace {
// Value types are named by the token codes of the variables, with kScriptLogical for a condition.
// Any other code gives kTypeUnset, which Evaluate refuses.
int ExpressionType(int valueType)
{
    switch (valueType) {
    case kScriptIntVariable:
        return CScriptExpression::kTypeInteger;
    case kScriptFloatVariable:
        return CScriptExpression::kTypeFloat;
    case kScriptStringVariable:
        return CScriptExpression::kTypeString;
    case kScriptLogical:
        return CScriptExpression::kTypeLogical;
    default:
        return CScriptExpression::kTypeUnset;
    }
}

// The ranges rest on the order of the subtype constants. A function added outside them has to be
// named here, or Evaluate fails on it.
bool IsFunction(int subtype)
{
    return (subtype >= kScriptAsc && subtype <= kScriptInt) || (subtype >= kScriptChr && subtype <= kScriptTrim)
        || subtype == kScriptFloat || subtype == kScriptFval;
}

// Depends on the order of the constants too: the comparisons form one range, and times to modulo
// another.
bool IsOperator(int subtype)
{
    return subtype == kScriptAnd || subtype == kScriptOr || (subtype >= kScriptGreaterEqual && subtype <= kScriptLess)
        || subtype == kScriptPlus || subtype == kScriptMinus || (subtype >= kScriptTimes && subtype <= kScriptMod);
}

// 32-bit arithmetic that wraps instead of overflowing.
int WrapAdd(int a, int b) { return int(uint32_t(a) + uint32_t(b)); }
int WrapSub(int a, int b) { return int(uint32_t(a) - uint32_t(b)); }
int WrapMul(int a, int b) { return int(uint32_t(a) * uint32_t(b)); }
int SafeDiv(int a, int b)
{
    if (b == 0)
        return 0;
    // INT_MIN / -1 does not fit in an int, so -1 is handled by a wrapping negation, which gives
    // INT_MIN again. Other quotients truncate toward zero: -7 / 2 is -3.
    if (b == -1)
        return WrapSub(0, a);
    return a / b;
}
// The remainder by -1 is 0 anyway, and computing INT_MIN % -1 would be undefined. The result takes
// the sign of the left side: -7 by 3 gives -1.
int SafeMod(int a, int b) { return b == 0 || b == -1 ? 0 : a % b; }

// Truncated toward zero; outside the 32-bit range, and NaN, give INT_MIN.
int FloatToInt(double x)
{
    // Both bounds are exact as doubles and excluded, so fractions beyond the last integers still
    // pass: 2147483647.9 becomes 2147483647. NaN fails both comparisons.
    if (x > -2147483649.0 && x < 2147483648.0)
        return int(x);
    return INT_MIN;
}

template <class T>
int Compare(int op, T left, T right)
{
    switch (op) {
    case kScriptGreaterEqual:
        return left >= right;
    case kScriptLessEqual:
        return left <= right;
    case kScriptEqual:
        return left == right;
    case kScriptNotEqual:
        return left != right;
    case kScriptGreater:
        return left > right;
    // Stands for kScriptLess, the one comparison left.
    default:
        return left < right;
    }
}

bool IsBlank(QChar c)
{
    // Just the ASCII blanks; a no-break space stays.
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\v' || u == '\f';
}

QString Trim(const QString& s, bool leading, bool trailing)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    if (leading)
        while (begin < end && IsBlank(s.at(begin)))
            ++begin;
    // The end stops at begin, so a text of blanks alone becomes empty and the length below is not
    // negative.
    if (trailing)
        while (end > begin && IsBlank(s.at(end - 1)))
            --end;
    return s.mid(begin, end - begin);
}

QString Left(const QString& s, int n) { return n <= 0 ? QString() : n >= s.size() ? s : s.left(n); }
QString Right(const QString& s, int n) { return n <= 0 ? QString() : n >= s.size() ? s : s.right(n); }

// Positions count from 1, and one below 1 is taken as 1. From "ABCDE", position 2 with length 3
// gives "BCD"; without a length the rest of the text is returned.
QString Mid(const QString& s, int p, const CScriptExpression* length)
{
    const qint64 start = p < 1 ? 0 : qint64(p) - 1;
    if (start > s.size())
        return QString();
    if (!length)
        return s.mid(qsizetype(start));
    // A negative length becomes 0, because QString::mid reads -1 as the whole rest.
    const int n = length->GetIntResult() < 0 ? 0 : length->GetIntResult();
    return s.mid(qsizetype(start), n);
}

// Gives a position counted from 1, or -1 when nothing is found or the searched text is empty.
// Looking for "an" in "banana" from position 3 starts at index 2, finds index 3 and returns 4.
int Instr(const QString& s1, const QString& s2, const CScriptExpression* start)
{
    if (s2.isEmpty())
        return -1;
    const qint64 p = start && start->GetIntResult() > 1 ? start->GetIntResult() : 1;
    if (p - 1 > s1.size())
        return -1;
    const qsizetype found = s1.indexOf(s2, qsizetype(p - 1));
    return found < 0 ? -1 : int(found + 1);
}

// Formatted as the date variable formats, with the program's week number.
QString Date(const QString& format, const CScriptExpression* days)
{
    qint64 time = CurrentTime();
    // Widened before multiplying, since 30000 days are already 2592000000 seconds, more than an
    // int holds. If the sum overflows, the text is empty.
    if (days && __builtin_add_overflow(time, qint64(days->GetIntResult()) * 24 * 3600, &time))
        return QString();
    return FormatLocalTime(ReplaceWeekNumbers(format, time), time);
}

QString Operand(const CScriptToken* token) { return token ? token->GetStringValue() : QString(); }
}

// For a + 1 > 2 the tokens are a, 1, +, 2, >. With an integer a, the plus turns two integers into
// one, and the comparison turns that and the 2 into a condition. Exactly one type must remain, so
// an empty or unbalanced list gives kTypeUnset.
int CScriptExpression::ResolveType() const
{
    std::vector<int> types;
    types.reserve(m_tokens.size());
    for (const CScriptToken* token : m_tokens) {
        switch (token->GetKind()) {
        case kScriptIntFunction:
        case kScriptStringFunction:
        case kScriptFloatFunction:
        case kScriptName:
        case kScriptIntLiteral:
        case kScriptFloatLiteral:
        case kScriptStringLiteral:
            // A function counts with its result type; its arguments are not looked at here.
            types.push_back(token->GetValueType());
            break;
        case kScriptLogical:
        case kScriptComparison:
        case kScriptAdditive:
        case kScriptMultiplicative: {
            if (types.size() < 2)
                return kTypeUnset;
            const int right = types.back();
            types.pop_back();
            const int left = types.back();
            types.pop_back();
            const int subtype = token->GetSubtype();
            if (token->GetKind() == kScriptLogical) {
                // AND and OR take conditions on both sides, not numbers.
                if (left != kScriptLogical || right != kScriptLogical)
                    return kTypeUnset;
                types.push_back(kScriptLogical);
                break;
            }
            // No conversion between types; and a condition is neither a number
            // nor comparable, which would always give a constant answer.
            if (left != right || left == kScriptLogical)
                return kTypeUnset;
            // Strings can be joined and tested for equality, but not ordered or calculated with.
            if (left == kScriptStringVariable && subtype != kScriptEqual && subtype != kScriptNotEqual
                && subtype != kScriptPlus)
                return kTypeUnset;
            // A comparison yields a condition, arithmetic the type of its operands.
            types.push_back(token->GetKind() == kScriptComparison ? int(kScriptLogical) : right);
            break;
        }
        default:
            return kTypeUnset;
        }
    }
    return types.size() == 1 ? ExpressionType(types.front()) : int(kTypeUnset);
}

// Returns false when the expression is malformed, an operation fails or a limit is reached; the
// result members then keep their earlier values. Without run there are no limits.
bool CScriptExpression::Evaluate(CScriptRunLimits* run)
{
    if (m_type < kTypeInteger || m_type > kTypeLogical)
        return false;
    // One step per token, charged before any work. Argument expressions charge their own in their
    // own Evaluate.
    if (run && !run->SpendSteps(qint64(m_tokens.size())))
        return false;
    // The stack is a member and may still hold tokens of an evaluation that failed.
    m_stack.clear();
    for (CScriptToken* token : m_tokens) {
        const int subtype = token->GetSubtype();
        // Literals and variables are one range of subtypes and already carry their value.
        if (subtype >= kScriptIntLiteral && subtype <= kScriptFloatVariable) {
            m_stack.push_back(token);
        } else if (IsFunction(subtype)) {
            if (!EvaluateFunction(token, run))
                return false;
            m_stack.push_back(token);
        } else if (IsOperator(subtype)) {
            if (m_stack.size() < 2)
                return false;
            // The right operand was pushed last and so comes off first.
            CScriptToken* right = m_stack.back();
            m_stack.pop_back();
            CScriptToken* left = m_stack.back();
            m_stack.pop_back();
            if (!EvaluateOperator(token, left, right, run))
                return false;
            m_stack.push_back(token);
        } else {
            return false;
        }
    }
    if (m_stack.size() != 1)
        return false;
    const CScriptToken* top = m_stack.front();
    // All four results are copied whatever the type; the caller reads the one that matches.
    m_intResult = top->GetIntValue();
    m_stringResult = top->GetStringValue();
    m_logicalResult = top->IsTrue() ? 1 : 0;
    m_floatResult = top->GetFloatValue();
    return true;
}

bool CScriptExpression::EvaluateOperator(CScriptToken* op, CScriptToken* left, CScriptToken* right,
                                         CScriptRunLimits* run)
{
    // The left operand alone decides, which relies on ResolveType having refused mixed types
    // beforehand.
    const int type = left->GetValueType();
    const int subtype = op->GetSubtype();
    switch (subtype) {
    // Both sides have been computed by now, so AND does not shield its right side: in b <> 0 AND a
    // / b > 1 the division still takes place, and gives 0 when b is 0.
    case kScriptAnd:
        op->SetIntResult(left->IsTrue() && right->IsTrue() ? 1 : 0);
        return true;
    case kScriptOr:
        op->SetIntResult(left->IsTrue() || right->IsTrue() ? 1 : 0);
        return true;
    case kScriptPlus:
        if (type == kScriptIntVariable) {
            op->SetIntResult(WrapAdd(left->GetIntValue(), right->GetIntValue()));
        } else if (type == kScriptStringVariable) {
            const QString a = left->GetStringValue();
            const QString b = right->GetStringValue();
            const qint64 length = qint64(a.size()) + b.size();
            // Checked before the strings are joined, so a result that is too long is not built.
            if (run && (!run->CheckLength(length) || !run->SpendCharacters(length)))
                return false;
            op->SetStringResult(a + b);
        } else if (type == kScriptFloatVariable) {
            op->SetFloatResult(left->GetFloatValue() + right->GetFloatValue());
        } else {
            return false;
        }
        return true;
    case kScriptMinus:
    case kScriptTimes:
    case kScriptDivide:
    case kScriptMod:
        if (type == kScriptIntVariable) {
            const int a = left->GetIntValue();
            const int b = right->GetIntValue();
            op->SetIntResult(subtype == kScriptMinus   ? WrapSub(a, b)
                                 : subtype == kScriptTimes ? WrapMul(a, b)
                                 : subtype == kScriptDivide ? SafeDiv(a, b)
                                                            : SafeMod(a, b));
        } else {
            const double a = left->GetFloatValue();
            const double b = right->GetFloatValue();
            // The zero test comes after minus and times, so it affects just division and modulo,
            // which give 0 as they do for integers.
            op->SetFloatResult(subtype == kScriptMinus   ? a - b
                                   : subtype == kScriptTimes ? a * b
                                   : b == 0.0                ? 0.0
                                   : subtype == kScriptDivide ? a / b
                                                              : std::fmod(a, b));
        }
        return true;
    default: // the comparisons
        if (type == kScriptIntVariable) {
            op->SetIntResult(Compare(subtype, left->GetIntValue(), right->GetIntValue()));
        } else if (type == kScriptStringVariable) {
            const QString a = left->GetStringValue();
            const QString b = right->GetStringValue();
            // The shorter length is the most that the comparison has to read.
            if (run && !run->SpendCharacters(qMin(a.size(), b.size())))
                return false;
            // The sign of the string comparison is compared with 0, so equal strings give 0 == 0.
            // It goes by character code and case counts.
            op->SetIntResult(Compare(subtype, QStringView(a).compare(b), 0));
        } else {
            op->SetIntResult(Compare(subtype, left->GetFloatValue(), right->GetFloatValue()));
        }
        return true;
    }
}

// Arguments are expressions and operands are single tokens: CSUM$ takes its number from an operand
// and its text from an argument, while MID$ takes its text from an operand and its position and
// length from arguments. The result goes into the function token.
bool CScriptExpression::EvaluateFunction(CScriptToken* function, CScriptRunLimits* run)
{
    CScriptExpression* first = function->GetArgument(1);
    CScriptExpression* second = function->GetArgument(2);
    for (CScriptExpression* argument : {first, second})
        if (argument)
            argument->Evaluate(run); // a failed argument keeps its previous results
    // An argument that failed for another reason does not end the function, but a stopped run
    // does.
    if (run && run->stopped)
        return false;
    const CScriptToken* operand = function->GetFirstOperand();
    const QString s = first ? first->GetStringResult() : QString();
    // What a string function reads: its fixed string or its string argument.
    const auto spend = [run](qint64 n) { return !run || run->SpendCharacters(n); };
    const int subtype = function->GetSubtype();
    switch (subtype) {
    case kScriptAsc:
        // The byte is read as signed, so codes above 127 come out negative: 233 gives -23. An
        // empty text gives 0.
        function->SetIntResult(s.isEmpty() ? 0 : int(static_cast<signed char>(AnsiByte(s.at(0)))));
        return true;
    case kScriptLen: {
        if (!spend(s.size()))
            return false;
        // Counts up to the first zero character, which CHR$(0) can put into a text.
        const qsizetype end = s.indexOf(QChar(0));
        function->SetIntResult(int(end < 0 ? s.size() : end));
        return true;
    }
    case kScriptVal:
        if (!spend(s.size()))
            return false;
        function->SetIntResult(CScriptLocale::ToInt(s));
        return true;
    case kScriptInstr: {
        const QString s1 = Operand(operand);
        const QString s2 = Operand(function->GetSecondOperand());
        if (!spend(qint64(s1.size()) + s2.size()))
            return false;
        // The two strings are operands, and the argument is the optional start position.
        function->SetIntResult(Instr(s1, s2, first));
        return true;
    }
    case kScriptInt:
        function->SetIntResult(first ? FloatToInt(first->GetFloatResult()) : 0);
        return true;
    case kScriptFloat:
        function->SetFloatResult(first ? double(first->GetIntResult()) : 0.0);
        return true;
    case kScriptFval:
        if (!spend(s.size()))
            return false;
        function->SetFloatResult(CScriptLocale::ToDouble(s));
        return true;
    case kScriptChr: {
        if (!first)
            return false;
        const int n = first->GetType() == kTypeFloat ? FloatToInt(first->GetFloatResult()) : first->GetIntResult();
        // Only the low 8 bits count, so the negative codes from ASC lead back to their character:
        // -23 becomes 233.
        const char byte = char(n & 0xFF);
        function->SetStringResult(FromAnsi(&byte, 1));
        return true;
    }
    case kScriptStr:
        if (!first)
            return false;
        // The type of the argument, set at compile time, selects float or integer formatting.
        function->SetStringResult(first->GetType() == kTypeFloat ? CScriptLocale::FormatFloat(first->GetFloatResult())
                                                                  : QString::number(first->GetIntResult()));
        return true;
    case kScriptDate:
    case kScriptTime: {
        const QString format = Operand(operand);
        if (!spend(format.size()))
            return false;
        // The day offset and the week numbers apply to DATE$ alone; TIME$ formats the current time
        // directly.
        function->SetStringResult(subtype == kScriptDate ? Date(format, first) : FormatLocalTime(format, CurrentTime()));
        return true;
    }
    case kScriptLeft:
    case kScriptRight:
    case kScriptMid: {
        const QString text = Operand(operand);
        const int n = first ? first->GetIntResult() : 0;
        function->SetStringResult(subtype == kScriptLeft    ? Left(text, n)
                                      : subtype == kScriptRight ? Right(text, n)
                                                                : Mid(text, n, second));
        // Charged by the length of the result, not of the text it was cut from.
        return spend(function->GetStringValue().size());
    }
    case kScriptUcase:
    case kScriptLcase: {
        if (!spend(s.size()))
            return false;
        const QString changed = subtype == kScriptUcase ? CScriptLocale::ToUpper(s) : CScriptLocale::ToLower(s);
        // The changed text is checked and charged separately, so nothing here relies on a change
        // of case keeping the length.
        if (run && (!run->CheckLength(changed.size()) || !run->SpendCharacters(changed.size())))
            return false;
        function->SetStringResult(changed);
        return true;
    }
    case kScriptCsum:
        if (!spend(s.size()))
            return false;
        // A missing number is passed as -1, for which CalcCheckChars gives an empty text.
        function->SetStringResult(CalcCheckChars(operand ? operand->GetIntValue() : -1, s));
        return true;
    case kScriptLtrim:
    case kScriptRtrim:
    case kScriptTrim:
        if (!spend(s.size()))
            return false;
        // The first flag is false for RTRIM$ and the second for LTRIM$, so TRIM$ cuts both ends.
        function->SetStringResult(Trim(s, subtype != kScriptRtrim, subtype != kScriptLtrim));
        return true;
    default:
        return false;
    }
}
