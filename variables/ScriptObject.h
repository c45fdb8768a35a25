#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "variables/ScriptRunLimits.h"
#include "variables/ScriptTokenStack.h"

class CScriptExpression;
class CScriptStatement;
class CScriptSymbol;
class CScriptToken;
struct ScriptLexRow;

// One macro script: its compiler, its compiled statements and its interpreter.
// Compile turns a source into statements, or answers FALSE with the reasons in
// GetErrorText; Run executes them, and GetResult answers the text of the RETURN
// reached. Symbols that the script never assigns are its parameters, which the
// owner fills with SetSymbolValue.
class CScriptObject {
public:
    CScriptObject();
    virtual ~CScriptObject();
    CScriptObject(const CScriptObject&) = delete;
    CScriptObject& operator=(const CScriptObject&) = delete;

    // TRUE for a word of the script language, so that no element is named like one.
    static bool IsReservedWord(const QString& name);

    bool Compile(const QString& source);
    // TRUE when the last Compile succeeded; a script that did not compile never runs.
    bool IsCompiled() const { return m_compiled; }
    void Clear();
    // The messages, then, when errors were located, a line feed and the source
    // line of each up to the offending token.
    QString GetErrorText() const;

    void Run();
    QString GetResult() const { return m_result; }
    // TRUE when the last run spent its limits before a RETURN; its result is empty.
    bool WasStopped() const { return m_stopped; }
    // Names (without "$" or "#") and types (37, 39, 40) of the parameters; their number.
    int GetParameters(QStringList& names, std::vector<int>& types) const;
    void SetSymbolValue(const QString& name, int type, const QString& text);
    // What each run may spend; the defaults bound a run to about a second.
    void SetRunLimits(qint64 steps, qint64 characters, qsizetype stringLength);

    // Reads one token from the position, which it moves past the token; answers
    // the token's kind, or -1 for a character the language does not know.
    static int NextToken(const QString& source, int& position, CScriptToken& token);

    CScriptSymbol* FindOrAddSymbol(const QString& name, int type);

    // Error recording; each answers -1.
    int ReportErrorAt(int index, const QString& message);
    int ReportErrorAtToken(const CScriptToken* token, const QString& message);
    int AddError(const QString& message);

private:
    static int ClassifyWord(const ScriptLexRow& row, int position, CScriptToken& token);

    CScriptToken* TokenAt(int index) const;
    int KindAt(int index) const;
    int SubtypeAt(int index) const;
    CScriptStatement* AddStatement(int kind);
    CScriptSymbol* FindSymbol(const QString& name) const;

    // Statements.
    int ParseFor(int index);
    int ParseNext(int index);
    int ParseIf(int index);
    int ParseElse(int index);
    int ParseEndIf(int index);
    int ParseGoto(int index);
    int ParseLabel(int index);
    int ParseReturn(int index);
    int ParseAssignment(int index, int type);
    bool FinalChecks();

    // Expressions.
    int ParseExpression(CScriptExpression& expression, int first, int end, int& depth);
    int ParseCheckedExpression(CScriptExpression& expression, int first, int end);
    int ParseOperand(CScriptExpression& expression, int index, int end, int& depth);
    int FindExpressionEnd(int start) const;
    int FindNextOfSubtype(int start, int subtype, int end) const;
    static int GetPrecedence(const CScriptToken* token);
    int ParseIntFunction(CScriptToken* function, int index);
    int ParseFloatFunction(CScriptToken* function, int index);
    int ParseStringFunction(CScriptToken* function, int index);
    int ParseSoleArgument(CScriptToken* function, int start, int type, const char* missing, const char* wrongType);
    int ParseLastInteger(CScriptToken* function, int which, int start);
    int ParseMiddleInteger(CScriptToken* function, int which, int start);
    bool ParseFixedArgument(CScriptToken* function, int which, int index, bool integer);
    int ParseTypedArgument(CScriptToken* function, int which, int start, int end);
    bool EnterNesting(int index);

    QString m_result;
    CScriptTokenStack m_forStack;
    QString m_source;
    int m_errorFlag = 0;
    QString m_errorLines;
    QString m_errorMessages;
    std::vector<std::unique_ptr<CScriptToken>> m_tokens;
    std::vector<std::unique_ptr<CScriptStatement>> m_statements;
    std::vector<std::unique_ptr<CScriptSymbol>> m_symbolList; // in the order of creation
    QHash<QString, CScriptSymbol*> m_symbols;
    int m_openIf = -1;
    int m_elsePosition = -1;
    int m_ifToken = -1;

    int m_sourceTokens = 0; // tokens of the source; those the compiler adds follow them
    bool m_compiled = false;
    int m_nesting = 0;
    bool m_tooDeep = false;
    bool m_stopped = false;
    CScriptRunLimits m_limits;
};
