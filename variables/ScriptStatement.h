#pragma once

#include <QString>

#include <memory>

#include "variables/ScriptExpression.h"

class CScriptSymbol;
struct CScriptRunLimits;

// One statement of a compiled macro script. The script is a flat array of them;
// jumps, IFs and loops name the index to continue at.
class CScriptStatement {
public:
    enum Kind {
        kIntAssignment = 0,
        kStringAssignment = 1,
        kFloatAssignment = 2,
        kJump = 3,
        kReturn = 4,
        kIf = 5,
        kForStart = 6,
        kForTest = 7,
        kNext = 8,
    };

    explicit CScriptStatement(int kind) : m_kind(kind) {}
    CScriptStatement(const CScriptStatement&) = delete;
    CScriptStatement& operator=(const CScriptStatement&) = delete;

    // Executes statement i; answers the index of the next one, or -1 to stop.
    int Execute(int i, CScriptRunLimits* run = nullptr);
    const QString& GetResultText() const { return m_resultText; }

    int GetKind() const { return m_kind; }
    CScriptSymbol* GetSymbol() const { return m_symbol; }
    void SetSymbol(CScriptSymbol* symbol) { m_symbol = symbol; }
    CScriptExpression* GetExpression() const { return m_expression.get(); }
    void SetExpression(std::unique_ptr<CScriptExpression> expression) { m_expression = std::move(expression); }
    const QString& GetLabelName() const { return m_labelName; }
    void SetLabelName(const QString& name) { m_labelName = name; }
    int GetTarget1() const { return m_target1; }
    void SetTarget1(int target) { m_target1 = target; }
    int GetTarget2() const { return m_target2; }
    void SetTarget2(int target) { m_target2 = target; }

private:
    bool Evaluate(CScriptRunLimits* run);

    QString m_resultText;
    QString m_labelName;
    int m_kind;
    CScriptSymbol* m_symbol = nullptr;
    std::unique_ptr<CScriptExpression> m_expression;
    int m_target1 = -1;
    int m_target2 = -1;
};
