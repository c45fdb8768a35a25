#pragma once

#include <QString>

#include <memory>

class CScriptExpression;
class CScriptSymbol;

// One numbering serves the macro language as token kind, token subtype, value
// type and symbol type.
enum ScriptCode : int {
    kScriptError = -1, // a token after a lexical error; an invalid value type
    kScriptFor = 0,
    kScriptTo = 1,
    kScriptStep = 2,
    kScriptNext = 3,
    kScriptIf = 4,
    kScriptThen = 5,
    kScriptElse = 6,
    kScriptEndIf = 7,
    kScriptGoto = 8,
    kScriptReturn = 9,
    kScriptEnd = 10, // reserved; begins no statement
    kScriptIntFunction = 11,
    kScriptAsc = 12,
    kScriptLen = 13,
    kScriptVal = 14,
    kScriptInstr = 15,
    kScriptInt = 16,
    kScriptStringFunction = 17,
    kScriptChr = 18,
    kScriptDate = 19,
    kScriptLeft = 20,
    kScriptMid = 21,
    kScriptRight = 22,
    kScriptStr = 23,
    kScriptTime = 24,
    kScriptUcase = 25,
    kScriptLcase = 26,
    kScriptCsum = 27,
    kScriptLtrim = 28,
    kScriptRtrim = 29,
    kScriptTrim = 30,
    kScriptFloatFunction = 31,
    kScriptFloat = 32,
    kScriptFval = 33,
    kScriptName = 34,
    kScriptIntLiteral = 35,
    kScriptFloatLiteral = 36,
    kScriptIntVariable = 37, // also the integer value and symbol type
    kScriptStringLiteral = 38,
    kScriptStringVariable = 39, // also the string value and symbol type
    kScriptFloatVariable = 40, // also the float value and symbol type
    kScriptLogical = 41, // also the logical value type
    kScriptAnd = 42,
    kScriptOr = 43,
    kScriptComparison = 44,
    kScriptGreaterEqual = 45,
    kScriptLessEqual = 46,
    kScriptEqual = 47,
    kScriptNotEqual = 48,
    kScriptGreater = 49,
    kScriptLess = 50,
    kScriptAdditive = 51,
    kScriptPlus = 52,
    kScriptMinus = 53,
    kScriptMultiplicative = 54,
    kScriptTimes = 55,
    kScriptDivide = 56,
    kScriptMod = 57,
    kScriptLabel = 58, // also the label symbol type
    kScriptComma = 59,
    kScriptLeftBracket = 60,
    kScriptRightBracket = 61,
    kScriptEndOfLine = 62,
    kScriptEndOfText = 63,
    kScriptUnclassified = 64,
};

// One token of a macro script. The lexer makes it; the compiler links it to
// its symbol, operands and argument expressions; the evaluator keeps the
// intermediate results of operators and functions in it.
class CScriptToken {
public:
    CScriptToken();
    ~CScriptToken();
    CScriptToken(const CScriptToken&) = delete;
    CScriptToken& operator=(const CScriptToken&) = delete;

    // Value protocol of operands and results.
    int GetValueType() const;
    int GetIntValue() const;
    double GetFloatValue() const;
    QString GetStringValue() const;
    bool IsTrue() const { return m_intResult != 0; }
    void SetIntResult(int value);
    void SetFloatResult(double value);
    void SetStringResult(const QString& value);
    int GetIntResult() const { return m_intResult; }

    // The argument expressions of a function call (1 or 2); the token owns them.
    CScriptExpression* GetArgument(int which) const;
    void SetArgument(int which, std::unique_ptr<CScriptExpression> argument);
    std::unique_ptr<CScriptExpression> TakeArgument(int which);

    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    int GetSubtype() const { return m_subtype; }
    void SetSubtype(int subtype) { m_subtype = subtype; }
    const QString& GetText() const { return m_text; }
    void SetText(const QString& text);
    void AppendText(QChar c);
    int GetStartPosition() const { return m_start; }
    void SetStartPosition(int position) { m_start = position; }
    CScriptSymbol* GetSymbol() const { return m_symbol; }
    void SetSymbol(CScriptSymbol* symbol) { m_symbol = symbol; }
    CScriptToken* GetFirstOperand() const { return m_firstOperand; }
    void SetFirstOperand(CScriptToken* token) { m_firstOperand = token; }
    CScriptToken* GetSecondOperand() const { return m_secondOperand; }
    void SetSecondOperand(CScriptToken* token) { m_secondOperand = token; }

private:
    void ReadLiteral() const;

    int m_kind = kScriptUnclassified;
    int m_subtype = kScriptUnclassified;
    CScriptToken* m_firstOperand = nullptr;
    CScriptToken* m_secondOperand = nullptr;
    CScriptSymbol* m_symbol = nullptr;
    int m_start = 0;
    QString m_text;
    int m_intResult = 0;
    double m_floatResult = 0.0;
    QString m_stringResult;
    int m_resultType = kScriptUnclassified;
    std::unique_ptr<CScriptExpression> m_argument1;
    std::unique_ptr<CScriptExpression> m_argument2;
    // A literal's value, read from its text once.
    mutable bool m_literalRead = false;
    mutable int m_literalInt = 0;
    mutable double m_literalFloat = 0.0;
};
