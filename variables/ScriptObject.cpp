/*
 * Keeps the parts of a macro script, records compile errors and runs the compiled statements.
 * Vectors own the tokens, statements and symbols, while the symbol table only points at its
 * entries. A caller compiles, fills the parameters with SetSymbolValue, calls Run and reads the
 * result; each run resets the other symbols but keeps the parameters. Once nesting was found too
 * deep, further errors are dropped.
 */
#include "variables/ScriptObject.h"

#include <QLatin1StringView>

#include "variables/ScriptExpression.h"
#include "variables/ScriptLexer.h"
#include "variables/ScriptLocale.h"
#include "variables/ScriptStatement.h"
#include "variables/ScriptSymbol.h"
#include "variables/ScriptToken.h"

namespace {
bool IsWordOf(const ScriptWord* table, const QString& name)
{
    for (; table->word[0]; ++table)
        if (name.compare(QLatin1StringView(table->word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
}

CScriptObject::CScriptObject() = default;

CScriptObject::~CScriptObject() { Clear(); }

bool CScriptObject::IsReservedWord(const QString& name)
{
    for (const ScriptWord* table :
         {kScriptKeywords, kScriptIntFunctions, kScriptFloatFunctions, kScriptLogicalWords, kScriptModWord})
        if (IsWordOf(table, name))
            return true;
    // String functions are listed with "$" and the name is expected without it: "left" is compared
    // as "left$" and so is reserved.
    return IsWordOf(kScriptStringFunctions, name + QLatin1Char('$'));
}

// Leaves the error texts, the last result and the run limits as they are.
void CScriptObject::Clear()
{
    m_forStack.RemoveAll();
    // Statements and tokens own the expressions that point at tokens and
    // symbols; they go first.
    m_statements.clear();
    m_tokens.clear();
    m_symbols.clear();
    m_symbolList.clear();
    m_sourceTokens = 0;
    m_compiled = false;
}

QString CScriptObject::GetErrorText() const
{
    if (m_errorLines.isEmpty())
        return m_errorMessages;
    return m_errorMessages + QLatin1Char('\n') + m_errorLines;
}

CScriptSymbol* CScriptObject::FindSymbol(const QString& name) const { return m_symbols.value(name, nullptr); }

// Answers null when the name exists with another type, as the first use fixes it. Names keep their
// "$" or "#", so A and A$ are two symbols.
CScriptSymbol* CScriptObject::FindOrAddSymbol(const QString& name, int type)
{
    if (CScriptSymbol* symbol = FindSymbol(name))
        return symbol->GetType() == type ? symbol : nullptr;
    // The list owns the symbol and fixes the order in which GetParameters lists it; the pointer
    // stays valid when the vector grows.
    m_symbolList.push_back(std::make_unique<CScriptSymbol>(name, type));
    CScriptSymbol* symbol = m_symbolList.back().get();
    m_symbols.insert(name, symbol);
    return symbol;
}

int CScriptObject::ReportErrorAt(int index, const QString& message)
{
    if (const CScriptToken* token = TokenAt(index))
        return ReportErrorAtToken(token, message);
    return AddError(message);
}

int CScriptObject::ReportErrorAtToken(const CScriptToken* token, const QString& message)
{
    if (m_tooDeep)
        return -1; // one message says it all
    const int b = qBound(0, token->GetStartPosition(), int(m_source.size()));
    // For "A=1", a line feed and "B=?", a start of 6 searches back from 5, finds the line feed at
    // 3 and records "B=" from 4 on. A start of 0 is handled apart because lastIndexOf takes -1 as
    // the last character.
    const int lineStart = b == 0 ? 0 : int(m_source.lastIndexOf(QLatin1Char('\n'), b - 1)) + 1;
    m_errorMessages += message + QLatin1Char('\n');
    m_errorLines += m_source.mid(lineStart, b - lineStart) + QLatin1Char('\n');
    m_errorFlag = -1;
    return -1;
}

int CScriptObject::AddError(const QString& message)
{
    if (m_tooDeep)
        return -1;
    m_errorMessages += message + QLatin1Char('\n');
    m_errorFlag = -1;
    return -1;
}

CScriptToken* CScriptObject::TokenAt(int index) const
{
    // The bound is the number of source tokens, not the vector's size, so tokens added by the
    // compiler are not reached by index.
    return index >= 0 && index < m_sourceTokens ? m_tokens[size_t(index)].get() : nullptr;
}

// Answers kScriptError outside the source, so the parsers can look ahead without checking the
// index first.
int CScriptObject::KindAt(int index) const
{
    const CScriptToken* token = TokenAt(index);
    return token ? token->GetKind() : kScriptError;
}

int CScriptObject::SubtypeAt(int index) const
{
    const CScriptToken* token = TokenAt(index);
    return token ? token->GetSubtype() : kScriptError;
}

CScriptStatement* CScriptObject::AddStatement(int kind)
{
    m_statements.push_back(std::make_unique<CScriptStatement>(kind));
    return m_statements.back().get();
}

void CScriptObject::SetRunLimits(qint64 steps, qint64 characters, qsizetype stringLength)
{
    m_limits.steps = steps;
    m_limits.characters = characters;
    m_limits.stringLength = stringLength;
}

void CScriptObject::Run()
{
    // Working variables, loop variables and labels start from zero on every
    // run; parameters keep what their owner set.
    for (const auto& symbol : m_symbolList)
        if (!symbol->IsInput())
            symbol->ResetValue();
    m_result.clear();
    m_stopped = false;
    // A script whose compile failed holds half-built statements: none runs.
    if (!m_compiled || m_statements.empty())
        return;
    m_limits.Start();
    const int count = int(m_statements.size());
    int i = 0;
    for (;;) {
        // Each statement costs a step, so a GOTO loop without an end is stopped too.
        if (!m_limits.SpendSteps(1))
            break;
        const int next = m_statements[size_t(i)]->Execute(i, &m_limits);
        // When the run ends, i still names the last statement executed, whose result text is read
        // below.
        if (m_limits.stopped || next < 0 || next >= count)
            break;
        i = next;
    }
    if (m_limits.stopped) {
        m_stopped = true;
        return;
    }
    m_result = m_statements[size_t(i)]->GetResultText();
}

int CScriptObject::GetParameters(QStringList& names, std::vector<int>& types) const
{
    names.clear();
    types.clear();
    for (const auto& symbol : m_symbolList) {
        if (!symbol->IsInput())
            continue;
        QString name = symbol->GetName();
        // A and A$ are both listed as "A"; the type at the same index tells them apart.
        if (name.endsWith(QLatin1Char('$')) || name.endsWith(QLatin1Char('#')))
            name.chop(1);
        names.append(name);
        types.push_back(symbol->GetType());
    }
    return int(types.size());
}

void CScriptObject::SetSymbolValue(const QString& name, int type, const QString& text)
{
    // Rebuilds the key under which the lexer's spelling is stored: "price" as a float becomes
    // "PRICE#".
    QString key = name.toUpper();
    if (type == kScriptStringVariable)
        key += QLatin1Char('$');
    else if (type == kScriptFloatVariable)
        key += QLatin1Char('#');
    else if (type != kScriptIntVariable)
        return;
    CScriptSymbol* symbol = FindSymbol(key);
    // A name the script does not use is ignored, not added. A value given to a symbol that is no
    // parameter is lost at the next Run.
    if (!symbol || symbol->GetType() != type)
        return;
    if (type == kScriptIntVariable)
        symbol->SetIntValue(CScriptLocale::ToInt(text));
    else if (type == kScriptFloatVariable)
        symbol->SetFloatValue(CScriptLocale::ToDouble(text));
    else
        symbol->SetStringValue(text);
}
