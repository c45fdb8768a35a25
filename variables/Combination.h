#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "variables/MacroScript.h"

// Several values combined into one text: the data of other elements, fixed
// texts and single characters by their code, in order. The combination writes
// them as one macro script (RETURN part + part ...) kept in the script store
// under a generated name ("COMB" and a number) while its label is open; the
// macro script does the rest. Other elements and variables know it by its own
// name.
class CCombination : public CMacroScript {
    QV_DECLARE_SERIAL(CCombination)
public:
    enum PartKind : quint16 { kPartElement = 0, kPartText = 1, kPartCode = 2 };
    // The generated script names go from COMB000 up to this number.
    static constexpr int kLastScriptNumber = 99999998;

    int GetType() const override { return kTypeCombination; }
    QString GetName() const override { return m_name; }
    QString GetTypeName() const override { return QStringLiteral("Combination"); }
    void Serialize(CArchive& ar) override;
    bool RunWizard(QWidget* parent) override;
    bool EditProperties(QWidget* parent) override;

    // Writes the script from the parts, compiles it and stores it under the
    // script name, choosing the first free "COMB" name when there is none yet.
    // False, with the store, the script name and the compiled script as they
    // were, when the text does not compile or no name is free; the message
    // that says which (with the compiler's report) is given back then.
    bool BuildScript(int* messageId = nullptr, QString* message = nullptr);
    // The script text of the parts.
    QString MakeScriptText() const;
    // A typed text as a text part holds it: backslashes and double quotes
    // written with a backslash, so that the script gives back what was typed.
    static QString EscapeText(const QString& typed);
    // How a part shows in the dialog's list.
    static QString PartLine(int kind, const QString& text);

    int GetPartCount() const { return int(m_partKinds.size()); }
    void AddPart(int kind, const QString& text);
    void RemovePart(int index);
    // Moves the part at from to the place to; both arrays stay in step.
    void MovePart(int from, int to);

    // One entry per part, in output order: its kind, and the element's name,
    // the text (double quotes and backslashes written with a backslash) or the
    // character code as typed.
    std::vector<quint16> m_partKinds;
    QStringList m_partTexts;

    // The dialog that edits the parts of the combination in place; true on OK.
    using Dialog = std::function<bool(QWidget* parent, CCombination& variable)>;
    static void SetDialog(Dialog dialog);
};
