// The statement compiler of CScriptObject: tokenising, the statements, and the
// checks of the whole script.

#include <climits>

#include "variables/ScriptExpression.h"
#include "variables/ScriptObject.h"
#include "variables/ScriptStatement.h"
#include "variables/ScriptSymbol.h"
#include "variables/ScriptToken.h"

namespace {
QString Msg(const char* text) { return QString::fromLatin1(text); }
}

// Three passes: the source is cut into tokens, the tokens are compiled statement by statement, and
// FinalChecks settles what needs the complete list. Jump targets are indexes into m_statements, so
// the order in which the Parse methods add statements is the layout of the program. A Parse method
// returns the index of the first token it did not use, and a negative index ends the compile.
bool CScriptObject::Compile(const QString& source)
{
    Clear();
    m_errorFlag = 0;
    m_errorLines.clear();
    m_errorMessages.clear();
    m_source = source;
    // A compile that stopped at an error can leave an IF open or markers on the loop stack, so
    // this state is reset too. -1 means none, since 0 is a valid index.
    m_openIf = -1;
    m_elsePosition = -1;
    m_ifToken = -1;
    m_forStack.RemoveAll();
    m_nesting = 0;
    m_tooDeep = false;
    if (source.isEmpty()) {
        AddError(Msg("No source code found"));
        return false;
    }
    if (source.size() > INT_MAX / 2) { // positions are int
        AddError(Msg("Invalid input"));
        return false;
    }

    int position = 0;
    for (;;) {
        auto token = std::make_unique<CScriptToken>();
        const int kind = NextToken(m_source, position, *token);
        if (kind < 0) {
            // The refused token was not stored in m_tokens and has no index there, so the error is
            // reported through its pointer.
            ReportErrorAtToken(token.get(), Msg("Invalid input"));
            return false;
        }
        m_tokens.push_back(std::move(token));
        if (kind == kScriptEndOfText)
            break;
    }
    // ParseFor appends tokens of its own to m_tokens later. This count is taken before that and
    // keeps the loop below to the tokens of the source.
    m_sourceTokens = int(m_tokens.size());

    int index = 0;
    while (index < m_sourceTokens) {
        const CScriptToken* token = TokenAt(index);
        // Handlers given index + 1 start behind their keyword and reach back to index - 1 when
        // they need the keyword itself. The others start at the token that was found.
        switch (token->GetKind()) {
        case kScriptFor:
            index = ParseFor(index + 1);
            break;
        case kScriptNext:
            index = ParseNext(index + 1);
            break;
        case kScriptIf:
            index = ParseIf(index + 1);
            break;
        case kScriptElse:
            index = ParseElse(index);
            break;
        case kScriptEndIf:
            index = ParseEndIf(index);
            break;
        case kScriptGoto:
            index = ParseGoto(index + 1);
            break;
        case kScriptReturn:
            index = ParseReturn(index + 1);
            break;
        case kScriptName:
            // The subtype given to the name decides the type of the variable, and with it the type
            // its right-hand side must have.
            switch (token->GetSubtype()) {
            case kScriptIntVariable:
                index = ParseAssignment(index, CScriptExpression::kTypeInteger);
                break;
            case kScriptStringVariable:
                index = ParseAssignment(index, CScriptExpression::kTypeString);
                break;
            case kScriptFloatVariable:
                index = ParseAssignment(index, CScriptExpression::kTypeFloat);
                break;
            default:
                index = ReportErrorAt(index, Msg("Invalid assignment - internal error"));
                break;
            }
            break;
        case kScriptLabel:
            index = ParseLabel(index);
            break;
        // Line ends add no statement, so blank lines do not shift jump targets. The end-of-text
        // token is the last one, and stepping over it ends the loop.
        case kScriptEndOfLine:
        case kScriptEndOfText:
            ++index;
            break;
        default:
            index = ReportErrorAt(index, Msg("Invalid statement"));
            break;
        }
        if (index < 0)
            return false;
    }
    // The flag is tested as well, so an error recorded without a negative index still fails the
    // compile.
    if (!FinalChecks() || m_errorFlag != 0)
        return false;
    m_compiled = true;
    return true;
}

// Runs after the last statement is compiled, because forward labels and branch ranges cannot be
// judged earlier. It also changes statements: the label loop fills in the targets that ParseGoto
// left open. The empty list must be refused first, as back() needs an element.
bool CScriptObject::FinalChecks()
{
    // Takes the result of the error call and drops it, so that reporting and returning false fit
    // in one statement.
    const auto fail = [](int) { return false; };
    const int count = int(m_statements.size());
    // A source of blank lines or labels alone has tokens but no statements and ends here.
    if (count == 0)
        return fail(AddError(Msg("No source code found")));
    const int last = m_statements.back()->GetKind();
    // After a last statement of another kind, control would run off the end of the list.
    if (last != CScriptStatement::kReturn && last != CScriptStatement::kJump)
        return fail(AddError(Msg("Script must end with RETURN or GOTO")));
    bool hasReturn = false;
    for (const auto& statement : m_statements)
        hasReturn = hasReturn || statement->GetKind() == CScriptStatement::kReturn;
    // A script that ends with GOTO passes the test above without a RETURN. This one asks for a
    // RETURN somewhere, not that it can be reached.
    if (!hasReturn)
        return fail(AddError(Msg("Script must have a RETURN statement")));
    for (const auto& statement : m_statements) {
        // -1 marks a jump whose label was not yet known when it was compiled; a target already set
        // is left alone.
        if (statement->GetKind() != CScriptStatement::kJump || statement->GetTarget1() != -1)
            continue;
        const CScriptSymbol* label = FindSymbol(statement->GetLabelName());
        // Labels and variables share one symbol table, so a name found there may still be a
        // variable.
        if (!label || label->GetType() != kScriptLabel)
            return fail(AddError(Msg("Cannot find label - ") + statement->GetLabelName()));
        statement->SetTarget1(label->GetIntValue());
    }
    // ENDIF puts m_openIf back to -1. m_ifToken is the THEN of the open block, so the error is
    // shown there.
    if (m_openIf != -1)
        return fail(ReportErrorAt(m_ifToken, Msg("IF statement incomplete - no ENDIF found")));
    for (const auto& statement : m_statements) {
        if (statement->GetKind() != CScriptStatement::kIf)
            continue;
        const int t1 = statement->GetTarget1();
        const int t2 = statement->GetTarget2();
        // A target equal to count lies behind the last statement. If a script of 6 statements
        // closes with a one-line IF and its RETURN, the IF is statement 4, the RETURN is 5 and the
        // skip target is 6, so the script is refused although its last statement is a RETURN.
        if (t1 < 0 || t1 >= count || t2 < 0 || t2 >= count)
            return fail(AddError(Msg("IF statement branch out of range")));
    }
    if (!m_forStack.IsEmpty())
        return fail(ReportErrorAtToken(m_forStack.Top(), Msg("FOR loop does not nave NEXT statement")));
    return true;
}

// FOR name = start TO limit [STEP step]
int CScriptObject::ParseFor(int index)
{
    // A loop becomes two statements, kForStart with the start value and kForTest with the limit,
    // and a marker from which ParseNext completes it. With these at 3 and 4, a body at 5 and 6 and
    // NEXT at 7, NEXT gets target 4, back to the test, and the test gets target 8, the way out.
    // Statements are added once the whole line has been accepted.
    CScriptToken* name = TokenAt(index);
    if (!name || name->GetSubtype() != kScriptIntVariable)
        return ReportErrorAt(index, Msg("Integer expected"));
    CScriptSymbol* symbol = FindOrAddSymbol(name->GetText(), kScriptIntVariable);
    if (!symbol)
        return ReportErrorAt(index, Msg("Symbol name already exists but is wrong type"));
    if (SubtypeAt(index + 1) != kScriptEqual)
        return ReportErrorAt(index + 1, Msg("\"=\" missing"));

    const int start = index + 2;
    // FindExpressionEnd gives the index of the token behind the expression, which is then checked
    // as the delimiter; a negative result means there is no usable expression.
    const int startEnd = FindExpressionEnd(start);
    if (startEnd < 0)
        return ReportErrorAt(start, Msg("Expression expected or invalid expression"));
    if (KindAt(startEnd) != kScriptTo)
        return ReportErrorAt(startEnd, Msg("Missing TO after FOR statement"));
    auto startExpression = std::make_unique<CScriptExpression>(CScriptExpression::kTypeInteger);
    if (ParseCheckedExpression(*startExpression, start, startEnd) < 0)
        return ReportErrorAt(start, Msg("Invalid FOR loop initialisation expression"));
    // The type is worked out from the parsed tokens. A float or string start value is refused, not
    // converted.
    if (startExpression->ResolveType() != CScriptExpression::kTypeInteger)
        return ReportErrorAt(start, Msg("Expected an integer expression"));

    const int limit = startEnd + 1;
    const int limitEnd = FindExpressionEnd(limit);
    if (limitEnd < 0)
        return ReportErrorAt(limit, Msg("Expression expected or invalid expression"));
    if (KindAt(limitEnd) != kScriptEndOfLine && KindAt(limitEnd) != kScriptStep)
        return ReportErrorAt(limitEnd, Msg("Invalid delimiter for limit expression"));
    auto limitExpression = std::make_unique<CScriptExpression>(CScriptExpression::kTypeInteger);
    if (ParseCheckedExpression(*limitExpression, limit, limitEnd) < 0)
        return ReportErrorAt(limit, Msg("Invalid FOR loop limit expression"));
    if (limitExpression->ResolveType() != CScriptExpression::kTypeInteger)
        return ReportErrorAt(limit, Msg("Expected an integer expression"));

    // Without STEP, compiling goes on at the line end behind the limit.
    int next = limitEnd;
    auto stepExpression = std::make_unique<CScriptExpression>(CScriptExpression::kTypeInteger);
    if (KindAt(limitEnd) == kScriptStep) {
        const int step = limitEnd + 1;
        const int stepEnd = FindExpressionEnd(step);
        if (stepEnd < 0)
            return ReportErrorAt(step, Msg("Expression expected or invalid expression"));
        if (KindAt(stepEnd) != kScriptEndOfLine && KindAt(stepEnd) != kScriptEndOfText)
            return ReportErrorAt(stepEnd, Msg("Invalid delimiter for STEP expression"));
        if (ParseCheckedExpression(*stepExpression, step, stepEnd) < 0)
            return ReportErrorAt(step, Msg("Invalid FOR loop step size expression"));
        if (stepExpression->ResolveType() != CScriptExpression::kTypeInteger)
            return ReportErrorAt(step, Msg("Expected an integer expression"));
        next = stepEnd;
    } else {
        // A missing STEP becomes the literal 1. m_tokens owns the token and the expression keeps a
        // plain pointer to it, so the token must live as long as the loop's statements.
        auto one = std::make_unique<CScriptToken>();
        one->SetKind(kScriptIntLiteral);
        one->SetSubtype(kScriptIntLiteral);
        one->SetText(QStringLiteral("1"));
        stepExpression->Add(one.get());
        m_tokens.push_back(std::move(one));
    }

    // kForTest has to follow kForStart directly, because ParseNext finds the test at the start's
    // index plus one.
    CScriptStatement* forStart = AddStatement(CScriptStatement::kForStart);
    forStart->SetSymbol(symbol);
    forStart->SetExpression(std::move(startExpression));
    symbol->ClearInput();

    // The marker of the open loop carries its step to the NEXT; an open loop is
    // reported at its FOR.
    auto marker = std::make_unique<CScriptToken>();
    // The marker belongs to no expression, and ParseNext does not read its kind or subtype. What
    // counts is its integer result, the index of kForStart, and argument 1, the step.
    marker->SetKind(kScriptAdditive);
    marker->SetSubtype(kScriptPlus);
    // Taken between the two AddStatement calls, so the size minus one is the index of kForStart.
    marker->SetIntResult(int(m_statements.size()) - 1);
    marker->SetArgument(1, std::move(stepExpression));
    // index - 1 is the FOR keyword.
    marker->SetStartPosition(TokenAt(index - 1)->GetStartPosition());
    m_forStack.Push(marker.get());
    m_tokens.push_back(std::move(marker));

    CScriptStatement* forTest = AddStatement(CScriptStatement::kForTest);
    forTest->SetSymbol(symbol);
    forTest->SetExpression(std::move(limitExpression));
    return next;
}

// NEXT name
int CScriptObject::ParseNext(int index)
{
    const CScriptToken* name = TokenAt(index);
    if (!name || name->GetSubtype() != kScriptIntVariable)
        return ReportErrorAt(index, Msg("Integer expected"));
    CScriptSymbol* symbol = FindOrAddSymbol(name->GetText(), kScriptIntVariable);
    if (!symbol)
        return ReportErrorAt(index, Msg("Symbol name already exists but is wrong type"));
    // The innermost open loop comes off first, so loops must close in reverse order. If its
    // variable differs, that is an error and no outer loop is tried.
    CScriptToken* marker = m_forStack.Pop();
    if (!marker)
        return ReportErrorAt(index - 1, Msg("NEXT without FOR"));
    const int forStart = marker->GetIntResult();
    // Ownership of the step passes from the marker to the NEXT statement.
    std::unique_ptr<CScriptExpression> step = marker->TakeArgument(1);
    if (m_statements[size_t(forStart)]->GetSymbol() != symbol)
        return ReportErrorAt(index, Msg("NEXT does not match previous FOR"));
    CScriptStatement* next = AddStatement(CScriptStatement::kNext);
    next->SetSymbol(symbol);
    next->SetExpression(std::move(step));
    next->SetTarget1(forStart + 1);
    // The size is read after NEXT was added, so the test leaves the loop to the statement behind
    // NEXT.
    m_statements[size_t(forStart) + 1]->SetTarget1(int(m_statements.size()));
    return index + 1;
}

// IF condition THEN, as a block up to ENDIF or with the rest of its line.
int CScriptObject::ParseIf(int index)
{
    // There is one m_openIf and no stack, so blocks cannot nest. The test comes before the form of
    // the new IF is known and therefore refuses a one-line IF inside a block as well.
    if (m_openIf != -1)
        return ReportErrorAt(index - 1, Msg("Nested IF statements not allowed"));
    const int end = FindExpressionEnd(index);
    if (end < 0)
        return ReportErrorAt(index, Msg("Expression expected or invalid expression"));
    if (KindAt(end) != kScriptThen)
        return ReportErrorAt(end, Msg("IF without THEN"));
    auto condition = std::make_unique<CScriptExpression>(CScriptExpression::kTypeLogical);
    if (ParseCheckedExpression(*condition, index, end) < 0)
        return ReportErrorAt(index, Msg("Invalid expression or wrong type (cannot parse)"));
    if (condition->ResolveType() != CScriptExpression::kTypeLogical)
        return ReportErrorAt(index, Msg("Invalid conditional expression"));

    const int after = end + 1;
    // The token behind THEN decides the form: a line end opens a block, anything else allowed here
    // is the one-line form.
    switch (KindAt(after)) {
    case kScriptEndOfLine: {
        CScriptStatement* statement = AddStatement(CScriptStatement::kIf);
        statement->SetExpression(std::move(condition));
        m_openIf = int(m_statements.size()) - 1;
        // Forgets the ELSE of an earlier block; otherwise ENDIF would change the jump of that
        // block.
        m_elsePosition = -1;
        m_ifToken = end;
        return after;
    }
    case kScriptIf:
        return ReportErrorAt(after, Msg("Nested IF statements not allowed"));
    // FOR compiles into two statements but the one-line form skips one, so a false condition would
    // land on the loop test.
    case kScriptFor:
        return ReportErrorAt(after, Msg("FOR not allowed after THEN"));
    default: {
        // A false condition skips exactly the next statement compiled.
        CScriptStatement* statement = AddStatement(CScriptStatement::kIf);
        statement->SetExpression(std::move(condition));
        // With the IF at 4 the size is 5, the statement after THEN becomes 5 and the skip target
        // is 6.
        const int skip = int(m_statements.size()) + 1;
        statement->SetTarget1(skip);
        statement->SetTarget2(skip);
        // The rest of the line is compiled by the loop in Compile like any other statement.
        return after;
    }
    }
}

int CScriptObject::ParseElse(int index)
{
    if (m_openIf == -1)
        return ReportErrorAt(index, Msg("ELSE without IF"));
    AddStatement(CScriptStatement::kJump); // ends the THEN branch; its target is set at ENDIF
    // The position behind the jump is where the ELSE branch starts. With the IF at 2 and its THEN
    // branch at 3 and 4, the jump is 5 and a false condition goes to 6.
    m_elsePosition = int(m_statements.size());
    m_statements[size_t(m_openIf)]->SetTarget1(m_elsePosition);
    return index + 1;
}

int CScriptObject::ParseEndIf(int index)
{
    if (m_openIf == -1)
        return ReportErrorAt(index, Msg("ENDIF without IF"));
    const int count = int(m_statements.size());
    CScriptStatement* statement = m_statements[size_t(m_openIf)].get();
    // Both branches meet at the next statement to be added. Continuing the example with one ELSE
    // statement at 6, the count is 7: the IF keeps target 6 for false, and its second target and
    // the jump at 5 get 7. Without ELSE, both targets of the IF are the count.
    statement->SetTarget2(count);
    if (m_elsePosition != -1)
        m_statements[size_t(m_elsePosition) - 1]->SetTarget1(count);
    else
        statement->SetTarget1(count);
    m_openIf = -1;
    return index + 1;
}

// GOTO label
int CScriptObject::ParseGoto(int index)
{
    const CScriptToken* name = TokenAt(index);
    // A bare name is tokenised as an integer variable, so that is the subtype a label has here.
    if (!name || name->GetSubtype() != kScriptIntVariable)
        return ReportErrorAt(index, Msg("Label expected"));
    int target = -1; // a label further on is found at the end
    if (const CScriptSymbol* symbol = FindSymbol(name->GetText())) {
        if (symbol->GetType() != kScriptLabel)
            return ReportErrorAt(index, Msg("Symbol name already exists but is wrong type"));
        target = symbol->GetIntValue();
    }
    CScriptStatement* jump = AddStatement(CScriptStatement::kJump);
    jump->SetTarget1(target);
    // Kept for FinalChecks, which looks the label up by this name when the target is still -1.
    jump->SetLabelName(name->GetText());
    return index + 1;
}

// name: marks the statement that follows.
int CScriptObject::ParseLabel(int index)
{
    CScriptToken* token = TokenAt(index);
    // The token text ends with the colon, which has to go so that the name matches the one in a
    // GOTO.
    const QString name = token->GetText().chopped(1);
    token->SetText(name);
    if (FindSymbol(name))
        return ReportErrorAt(index, Msg("Label or symbol already exists"));
    CScriptSymbol* label = FindOrAddSymbol(name, kScriptLabel);
    // A label adds no statement; its value is the index the next statement will get.
    label->SetIntValue(int(m_statements.size()));
    label->ClearInput();
    return index + 1;
}

// RETURN expression
int CScriptObject::ParseReturn(int index)
{
    const int end = FindExpressionEnd(index);
    // The error is shown at the start when no expression was found, otherwise at the token that
    // should have ended it.
    if (end < 0 || (KindAt(end) != kScriptEndOfLine && KindAt(end) != kScriptEndOfText))
        return ReportErrorAt(end < 0 ? index : end, Msg("Expression expected or invalid expression"));
    auto expression = std::make_unique<CScriptExpression>();
    if (ParseCheckedExpression(*expression, index, end) < 0)
        return ReportErrorAt(index, Msg("Invalid expression or wrong type (cannot parse)"));
    const int type = expression->ResolveType();
    // A condition cannot be returned.
    if (type != CScriptExpression::kTypeInteger && type != CScriptExpression::kTypeFloat
        && type != CScriptExpression::kTypeString)
        return ReportErrorAt(index, Msg("Expected integer or string expression"));
    // The type is known only after parsing and has to be set, since Evaluate refuses an expression
    // whose type is out of range.
    expression->SetType(type);
    AddStatement(CScriptStatement::kReturn)->SetExpression(std::move(expression));
    return end;
}

// name = expression
int CScriptObject::ParseAssignment(int index, int type)
{
    const CScriptToken* name = TokenAt(index);
    CScriptSymbol* symbol = FindOrAddSymbol(name->GetText(), name->GetSubtype());
    // No symbol comes back when the name is already taken with another type, for instance by a
    // label.
    if (!symbol)
        return ReportErrorAt(index, Msg("Symbol name already exists but is wrong type"));
    if (SubtypeAt(index + 1) != kScriptEqual)
        return ReportErrorAt(index + 1, Msg("\"=\" missing"));
    const int start = index + 2;
    const int end = FindExpressionEnd(start);
    if (end < 0 || (KindAt(end) != kScriptEndOfLine && KindAt(end) != kScriptEndOfText))
        return ReportErrorAt(end < 0 ? start : end, Msg("Expression expected or invalid expression"));
    auto expression = std::make_unique<CScriptExpression>(type);
    // The types must match exactly: an integer expression is refused for a float variable and
    // needs a conversion function.
    if (ParseCheckedExpression(*expression, start, end) < 0 || expression->ResolveType() != type)
        return ReportErrorAt(start, Msg("Invalid expression or wrong type (cannot parse)"));
    CScriptStatement* statement = AddStatement(type == CScriptExpression::kTypeString ? CScriptStatement::kStringAssignment
                                               : type == CScriptExpression::kTypeFloat
                                               ? CScriptStatement::kFloatAssignment
                                               : CScriptStatement::kIntAssignment);
    statement->SetSymbol(symbol);
    statement->SetExpression(std::move(expression));
    symbol->ClearInput();
    return end;
}
