// The expression parser of CScriptObject: infix tokens to postfix expressions,
// and the arguments of the built-in functions.

#include "variables/ScriptExpression.h"
#include "variables/ScriptObject.h"
#include "variables/ScriptSymbol.h"
#include "variables/ScriptToken.h"

namespace {
QString ParserMsg(const char* text)
{
    return QString::fromLatin1(text);
}

// Brackets and function calls nest by recursion; deeper than this a compile fails.
constexpr int kMaxNesting = 100;

// Type of a sole argument that may be integer or float and keeps the one it has.
constexpr int kNumeric = -2;
// A parse that failed, told apart from a type that did not resolve.
constexpr int kParseFailed = -2;

// Counts one level for as long as the object lives, so each way out of ParseOperand, errors
// included, gives the level back. It holds a reference, so the counter must outlive it.
class NestingGuard {
public:
    explicit NestingGuard(int& nesting) : m_nesting(nesting) { ++m_nesting; }
    ~NestingGuard() { --m_nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& m_nesting;
};
}

// A higher number binds tighter. AND and OR share a rank, so A OR B AND C is read as (A OR B) AND
// C. The null token at the end of an expression gives -1 and the right bracket 0, both below the
// operators, so either one empties the operator stack.
int CScriptObject::GetPrecedence(const CScriptToken* token)
{
    if (!token)
        return -1;
    switch (token->GetSubtype()) {
    case kScriptAnd:
    case kScriptOr:
        return 1;
    case kScriptGreaterEqual:
    case kScriptLessEqual:
    case kScriptEqual:
    case kScriptNotEqual:
    case kScriptGreater:
    case kScriptLess:
        return 2;
    case kScriptPlus:
    case kScriptMinus:
        return 3;
    case kScriptTimes:
    case kScriptDivide:
    case kScriptMod:
        return 4;
    case kScriptLeftBracket:
        return 5;
    case kScriptRightBracket:
        return 0;
    default:
        return -1;
    }
}

// Answers the index of the token that ends the expression, not of its last token. For "(A+(B))"
// scanned from A, the inner pair takes the depth to 1 and back, and the last bracket, met at depth
// 0, is the end. Commas do not stop the scan.
int CScriptObject::FindExpressionEnd(int start) const
{
    if (start < 0)
        return -1;
    int depth = 0;
    for (int i = start; i < m_sourceTokens; ++i) {
        switch (KindAt(i)) {
        // These end the expression at any depth, so a bracket left open cannot pull in the next
        // line.
        case kScriptTo:
        case kScriptStep:
        case kScriptThen:
        case kScriptEndOfLine:
        case kScriptEndOfText:
            return i;
        case kScriptLeftBracket:
            ++depth;
            break;
        case kScriptRightBracket:
            if (depth == 0)
                return i;
            --depth;
            break;
        default:
            break;
        }
    }
    return -1;
}

// Searches only up to end: the callers want the token only when it comes
// before the end of the expression, and so the search stays linear.
int CScriptObject::FindNextOfSubtype(int start, int subtype, int end) const
{
    for (int i = qMax(start, 0); i < end && i < m_sourceTokens; ++i)
        if (SubtypeAt(i) == subtype)
            return i;
    return -1;
}

bool CScriptObject::EnterNesting(int index)
{
    // The guard has already counted the present level: levels 1 to 100 pass and 101 fails.
    if (m_nesting <= kMaxNesting)
        return true;
    if (!m_tooDeep) {
        // The message must be recorded before the flag is set, because the error methods drop
        // everything once it is.
        ReportErrorAt(index, ParserMsg("Brackets or functions nested too deeply"));
        m_tooDeep = true;
    }
    return false;
}

int CScriptObject::ParseCheckedExpression(CScriptExpression& expression, int first, int end)
{
    // Depth rises with each left bracket and falls with each right one: "(1+2" leaves 1 and "1)"
    // leaves -1, and both are refused here.
    int depth = 0;
    const int result = ParseExpression(expression, first, end, depth);
    if (result >= 0 && depth != 0)
        return ReportErrorAt(end, ParserMsg("Unmatched brackets in expression"));
    return result;
}

// Infix to postfix: operators wait on a stack until one of lower precedence
// comes; equal precedence goes out first, so every operator is left-associative.
int CScriptObject::ParseExpression(CScriptExpression& expression, int first, int end, int& depth)
{
    // For 1+2*3, 1 is added, + waits, 2 is added, * ranks higher and waits too, 3 is added, and at
    // the end * and then + go out: 1 2 3 * +. For 8-3-2 the second minus first sends out the
    // waiting one: 8 3 - 2 -.
    int index = ParseOperand(expression, first, end, depth);
    if (index < 0)
        return ReportErrorAt(first, ParserMsg("Expected an operand"));
    CScriptTokenStack operators;
    for (;;) {
        // Stays null at the end of the expression; its rank of -1 then makes the loop below send
        // out every waiting operator.
        CScriptToken* incoming = nullptr;
        if (index < end) {
            incoming = TokenAt(index);
            switch (incoming ? incoming->GetKind() : kScriptError) {
            case kScriptLogical:
            case kScriptComparison:
            case kScriptAdditive:
            case kScriptMultiplicative:
            case kScriptRightBracket:
                break;
            default:
                return ReportErrorAt(index, ParserMsg("Expected an operator"));
            }
            ++index;
        }
        const int precedence = GetPrecedence(incoming);
        while (!operators.IsEmpty() && GetPrecedence(operators.Top()) >= precedence)
            expression.Add(operators.Pop());
        if (incoming) {
            // The bracket is not stored, since postfix order alone expresses the grouping. Control
            // returns to the ParseOperand that met the left bracket, with the index after the
            // right one, and the outer level goes on with its own operator stack.
            if (incoming->GetKind() == kScriptRightBracket) {
                --depth; // the bracketed part is complete
                return index;
            }
            operators.Push(incoming);
        }
        if (index >= end) {
            // An operator still waiting here was just pushed and has no right operand, as in "1+".
            // At a regular end the null token has already emptied the stack.
            if (!operators.IsEmpty())
                return ReportErrorAt(end, ParserMsg("Expected an operand"));
            return index;
        }
        const int next = ParseOperand(expression, index, end, depth);
        if (next < 0)
            return ReportErrorAt(index, ParserMsg("Expected an operand"));
        index = next;
    }
}

// Answers the index after the operand, or -1. A bracketed part puts its tokens straight into the
// caller's expression; a function adds only itself, its arguments being kept in the function
// token. Callers report a failure again at their own level, so one mistake can leave several
// messages.
int CScriptObject::ParseOperand(CScriptExpression& expression, int index, int end, int& depth)
{
    CScriptToken* token = TokenAt(index);
    if (!token)
        return -1;
    const int subtype = token->GetSubtype();
    // The two ranges rely on the function codes standing together; the code of a new integer or
    // string function must lie within its range, or the word is refused as an operand.
    if (subtype == kScriptLeftBracket || (subtype >= kScriptAsc && subtype <= kScriptInt)
        || (subtype >= kScriptChr && subtype <= kScriptTrim) || subtype == kScriptFloat || subtype == kScriptFval) {
        NestingGuard guard(m_nesting);
        if (!EnterNesting(index))
            return -1;
        if (subtype == kScriptLeftBracket) {
            ++depth;
            return ParseExpression(expression, index + 1, end, depth);
        }
        const int next = token->GetKind() == kScriptIntFunction ? ParseIntFunction(token, index + 1)
            : token->GetKind() == kScriptFloatFunction          ? ParseFloatFunction(token, index + 1)
                                                                : ParseStringFunction(token, index + 1);
        if (next < 0)
            return -1;
        expression.Add(token);
        return next;
    }
    switch (subtype) {
    case kScriptIntLiteral:
    case kScriptFloatLiteral:
    case kScriptStringLiteral:
        expression.Add(token);
        return index + 1;
    case kScriptIntVariable:
    case kScriptStringVariable:
    case kScriptFloatVariable: {
        // The first use of a variable creates its symbol and later uses share it, so all tokens of
        // one name see the same value.
        CScriptSymbol* symbol = FindOrAddSymbol(token->GetText(), subtype);
        if (!symbol)
            return ReportErrorAt(index, ParserMsg("Symbol name already exists but is wrong type"));
        token->SetSymbol(symbol);
        expression.Add(token);
        return index + 1;
    }
    // A sign is not an operand: "-5" fails here, while "0-5" is accepted.
    default:
        return -1;
    }
}

// Parses the argument in [start, end) into argument `which` of the function;
// answers its type, -1 when it has none, or kParseFailed.
int CScriptObject::ParseTypedArgument(CScriptToken* function, int which, int start, int end)
{
    // The function token takes over the argument even when its type does not suit; the callers
    // test the type and fail the parse. An answer of -1 means that the argument parsed but its
    // tokens gave no type.
    auto argument = std::make_unique<CScriptExpression>();
    if (ParseCheckedExpression(*argument, start, end) < 0)
        return kParseFailed;
    const int type = argument->ResolveType();
    argument->SetType(type);
    function->SetArgument(which, std::move(argument));
    return type;
}

// The only argument, an expression up to the closing bracket.
int CScriptObject::ParseSoleArgument(CScriptToken* function, int start, int type, const char* missing,
                                     const char* wrongType)
{
    const int end = FindExpressionEnd(start);
    if (end < 0 || end == start)
        return ReportErrorAt(start, ParserMsg(missing));
    if (KindAt(end) != kScriptRightBracket)
        return ReportErrorAt(end, ParserMsg("Right bracket missing"));
    const int resolved = ParseTypedArgument(function, 1, start, end);
    if (resolved == kParseFailed)
        return ReportErrorAt(start, ParserMsg("Invalid expression or wrong type (cannot parse)"));
    // No conversion is made: INT(3) is refused because 3 is an integer, and INT(3.0) passes. CHR$
    // and STR$ ask for kNumeric and take either type.
    const bool accepted = type == kNumeric
        ? resolved == CScriptExpression::kTypeInteger || resolved == CScriptExpression::kTypeFloat
        : resolved == type;
    if (!accepted)
        return ReportErrorAt(start, ParserMsg(wrongType));
    // For LEN(A$)+1 this is the index of "+", where ParseExpression goes on looking for an
    // operator.
    return end + 1;
}

// An integer that ends the arguments.
int CScriptObject::ParseLastInteger(CScriptToken* function, int which, int start)
{
    // Commas are not looked for, so in LEFT$(A$,2,3) the second comma falls inside the argument
    // and fails with "Expected an operator".
    const int end = FindExpressionEnd(start);
    if (end < 0 || KindAt(end) != kScriptRightBracket)
        return ReportErrorAt(end < 0 ? start : end, ParserMsg("Right bracket missing"));
    if (end == start)
        return ReportErrorAt(start, ParserMsg("Expression expected or invalid expression"));
    const int type = ParseTypedArgument(function, which, start, end);
    if (type == kParseFailed)
        return ReportErrorAt(start, ParserMsg("Invalid expression or wrong type (cannot parse)"));
    if (type != CScriptExpression::kTypeInteger)
        return ReportErrorAt(start, ParserMsg("Expected an integer expression"));
    return end + 1;
}

// An integer that another argument may follow: it ends at the first comma, even
// one inside brackets, or at the end of the expression. Answers the index of
// the comma or bracket that ends it.
int CScriptObject::ParseMiddleInteger(CScriptToken* function, int which, int start)
{
    const int end = FindExpressionEnd(start);
    // Without an end the search covers all remaining tokens. If no comma turns up either, the
    // index is -1, which KindAt answers with kScriptError, so the one test below catches that case
    // too.
    const int comma = FindNextOfSubtype(start, kScriptComma, end < 0 ? m_sourceTokens : end);
    const int argumentEnd = comma >= 0 ? comma : end;
    if (KindAt(argumentEnd) != kScriptComma && KindAt(argumentEnd) != kScriptRightBracket)
        return ReportErrorAt(argumentEnd < 0 ? start : argumentEnd, ParserMsg("Expected comma or right parenthesis"));
    if (argumentEnd == start)
        return ReportErrorAt(start, ParserMsg("Expression expected or invalid expression"));
    const int type = ParseTypedArgument(function, which, start, argumentEnd);
    if (type == kParseFailed)
        return ReportErrorAt(start, ParserMsg("Invalid expression or wrong type (cannot parse)"));
    if (type != CScriptExpression::kTypeInteger)
        return ReportErrorAt(start, ParserMsg("Expected an integer expression"));
    // The caller reads the kind at this index to learn whether another argument follows:
    // MID$(A$,2) stops at the bracket, MID$(A$,2,3) at the second comma.
    return argumentEnd;
}

// A fixed argument: one string literal or variable (for CSUM$ one integer
// literal or variable), linked as the function's first or second operand.
bool CScriptObject::ParseFixedArgument(CScriptToken* function, int which, int index, bool integer)
{
    // Takes exactly one token: in LEFT$(A$+B$,1) A$ is accepted, and the caller then fails on "+"
    // where it expects the comma. The token itself is linked to the function, with no expression
    // built around it.
    CScriptToken* token = TokenAt(index);
    const int subtype = token ? token->GetSubtype() : kScriptError;
    const int literal = integer ? kScriptIntLiteral : kScriptStringLiteral;
    const int variable = integer ? kScriptIntVariable : kScriptStringVariable;
    if (subtype != literal && subtype != variable) {
        ReportErrorAt(index, ParserMsg(integer ? "Integer expected" : "Expected string variable or literal"));
        return false;
    }
    if (subtype == variable) {
        CScriptSymbol* symbol = FindOrAddSymbol(token->GetText(), subtype);
        if (!symbol) {
            ReportErrorAt(index, ParserMsg("Symbol name already exists but is wrong type"));
            return false;
        }
        token->SetSymbol(symbol);
    }
    if (which == 1)
        function->SetFirstOperand(token);
    else
        function->SetSecondOperand(token);
    return true;
}

// Index is that of the left bracket, and fixed places are counted from it: +1 the first argument,
// +2 the comma, +3 the next argument. The answer is the index after the closing bracket, or -1.
// The float and string parsers work the same way.
int CScriptObject::ParseIntFunction(CScriptToken* function, int index)
{
    if (SubtypeAt(index) != kScriptLeftBracket)
        return ReportErrorAt(index, ParserMsg("Left bracket missing"));
    switch (function->GetSubtype()) {
    case kScriptAsc:
    case kScriptLen:
    case kScriptVal:
        return ParseSoleArgument(function, index + 1, CScriptExpression::kTypeString, "String expected",
                                 "String expected");
    case kScriptInt:
        return ParseSoleArgument(function, index + 1, CScriptExpression::kTypeFloat,
                                 "Expected floating point expression", "Expected floating point expression");
    // INSTR(A$,B$) has its right bracket at +4 and answers +5. An integer after a second comma is
    // optional and becomes argument 1, because the two strings are operands, which are numbered
    // apart from arguments.
    case kScriptInstr: {
        if (!ParseFixedArgument(function, 1, index + 1, false))
            return -1;
        if (SubtypeAt(index + 2) != kScriptComma)
            return ReportErrorAt(index + 2, ParserMsg("Comma expected"));
        if (!ParseFixedArgument(function, 2, index + 3, false))
            return -1;
        // Tokens between the searched-for string and the comma or bracket that
        // ends its argument are not looked at.
        const int end = FindExpressionEnd(index + 3);
        const int comma = FindNextOfSubtype(index + 3, kScriptComma, end < 0 ? m_sourceTokens : end);
        const int argumentEnd = comma >= 0 ? comma : end;
        if (KindAt(argumentEnd) == kScriptRightBracket)
            return argumentEnd + 1;
        if (KindAt(argumentEnd) != kScriptComma)
            return ReportErrorAt(
                argumentEnd < 0 ? index + 3 : argumentEnd, ParserMsg("Expected comma or right parenthesis"));
        return ParseLastInteger(function, 1, argumentEnd + 1);
    }
    default:
        return ReportErrorAtToken(function, ParserMsg("Internal error - close application!"));
    }
}

int CScriptObject::ParseFloatFunction(CScriptToken* function, int index)
{
    if (SubtypeAt(index) != kScriptLeftBracket)
        return ReportErrorAt(index, ParserMsg("Left bracket missing"));
    switch (function->GetSubtype()) {
    case kScriptFloat:
        return ParseSoleArgument(function, index + 1, CScriptExpression::kTypeInteger,
                                 "Expected an integer expression", "Expected an integer expression");
    case kScriptFval:
        return ParseSoleArgument(function, index + 1, CScriptExpression::kTypeString, "String expected",
                                 "String expected");
    default:
        return ReportErrorAtToken(function, ParserMsg("Internal error - close application!"));
    }
}

int CScriptObject::ParseStringFunction(CScriptToken* function, int index)
{
    if (SubtypeAt(index) != kScriptLeftBracket)
        return ReportErrorAt(index, ParserMsg("Left bracket missing"));
    switch (function->GetSubtype()) {
    case kScriptChr:
    case kScriptStr:
        return ParseSoleArgument(function, index + 1, kNumeric, "Expression expected or invalid expression",
                                 "Expression expected or invalid expression");
    case kScriptUcase:
    case kScriptLcase:
    case kScriptLtrim:
    case kScriptRtrim:
    case kScriptTrim:
        return ParseSoleArgument(function, index + 1, CScriptExpression::kTypeString, "String expected",
                                 "String expected");
    case kScriptLeft:
    case kScriptRight:
        if (!ParseFixedArgument(function, 1, index + 1, false))
            return -1;
        if (SubtypeAt(index + 2) != kScriptComma)
            return ReportErrorAt(index + 2, ParserMsg("Comma expected"));
        return ParseLastInteger(function, 1, index + 3);
    // When the bracket follows the first integer, argument 2 is never set, so MID$(A$,2) and
    // MID$(A$,2,3) differ only in that argument.
    case kScriptMid: {
        if (!ParseFixedArgument(function, 1, index + 1, false))
            return -1;
        if (SubtypeAt(index + 2) != kScriptComma)
            return ReportErrorAt(index + 2, ParserMsg("Comma expected"));
        const int end = ParseMiddleInteger(function, 1, index + 3);
        if (end < 0)
            return -1;
        if (KindAt(end) == kScriptRightBracket)
            return end + 1;
        return ParseLastInteger(function, 2, end + 1);
    }
    case kScriptDate:
        if (!ParseFixedArgument(function, 1, index + 1, false))
            return -1;
        // The integer is optional: DATE$(A$) has its bracket at +2 and answers +3 without setting
        // an argument.
        if (SubtypeAt(index + 2) == kScriptRightBracket)
            return index + 3;
        if (SubtypeAt(index + 2) != kScriptComma)
            return ReportErrorAt(index + 2, ParserMsg("Expected comma or right parenthesis"));
        return ParseLastInteger(function, 1, index + 3);
    case kScriptTime:
        if (!ParseFixedArgument(function, 1, index + 1, false))
            return -1;
        // Only one string token fits before the bracket, so TIME$(A$+B$) fails here, on the "+".
        if (SubtypeAt(index + 2) != kScriptRightBracket)
            return ReportErrorAt(index + 2, ParserMsg("Right bracket missing"));
        return index + 3;
    case kScriptCsum:
        if (!ParseFixedArgument(function, 1, index + 1, true))
            return -1;
        if (SubtypeAt(index + 2) != kScriptComma)
            return ReportErrorAt(index + 2, ParserMsg("Comma expected"));
        // The integer before the comma must be a single token, but the string may be a whole
        // expression: CSUM$(1,A$+B$) parses.
        return ParseSoleArgument(function, index + 3, CScriptExpression::kTypeString, "String expected",
                                 "String expected");
    default:
        return ReportErrorAtToken(function, ParserMsg("Internal error - close application!"));
    }
}
