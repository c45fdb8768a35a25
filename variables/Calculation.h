#pragma once

#include <functional>

#include "platform/NumberForms.h"
#include "variables/Variable.h"

class CElement;

// One arithmetic operation on two operands, each a fixed number or the data of
// another element. Every value an element operand delivers recomputes the
// result, which the graph passes on; the result itself is never stored.
class CCalculation : public CVariable {
    QV_DECLARE_SERIAL(CCalculation)
public:
    // Operand kinds: the data-source kinds of a fixed text and of another element.
    enum { kOperandFixed = 0, kOperandElement = 11 };
    static constexpr int kMaxDecimals = 99;
    // The most digits an operand is computed with: every one of them counts,
    // and a longer value is refused rather than cut.
    static constexpr int kMaxOperandDigits = 1000;

    CCalculation() = default;
    // The copy and the assignment take every field but the result.
    CCalculation(const CCalculation& other);
    CCalculation& operator=(const CCalculation& other);

    int GetType() const override { return kTypeCalculation; }
    QString GetTypeName() const override { return QStringLiteral("Calculation"); }
    void Serialize(CArchive& ar) override;
    bool RunWizard(QWidget* parent) override;
    int GetInputSources(std::vector<int>& kinds, QStringList& names) const override;
    bool EditProperties(QWidget* parent) override;
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int flag) override;
    QString GetValue() override { return m_result; }
    // The result again from the operands as they stand: a fixed number, or
    // the value an element gave last. New settings take effect through it.
    void Recalculate();
    // A result that is an error stops the label with a message that names
    // the value the calculation could not read: no label prints "Err!".
    bool PrepareLabel() override;
    // Out of print mode the element operands take the elements' values again
    // (TakeElementValues).
    void EndPrint() override;
    // The element operands take the values their elements have now, and the
    // result follows them: new settings and the end of printing leave no
    // value of the print behind.
    void TakeElementValues();

    // The elements that show this calculation (texts and arc texts whose
    // source it is) show its result in the design, as they will print it,
    // all but the one given, whose form puts the result into its own field.
    // A result that is no number is left to the print, which names the value
    // it could not read.
    void ShowResult(const CElement* except = nullptr);
    // Out of print mode, after the forms applied an element's properties:
    // the calculations that read the element compute again from what it
    // shows now and show their results, and so on down a line of
    // calculations reading those, so that neither the canvas nor the
    // picture saved with the label keeps a result of a value that changed.
    static void ElementChanged(const CElement* element);
    // The same for every calculation of the label, after an undo or redo
    // that may have taken an operand back or forward.
    static void ShowAllResults();

    // The calculation dialog, which the widget library installs; true on OK,
    // having written the settings into the calculation. Without it the
    // wizard and the properties answer Cancel.
    using Dialog = std::function<bool(QWidget* parent, CCalculation& calculation)>;
    static void SetDialog(Dialog dialog);

    int m_kind1 = kOperandFixed;
    int m_kind2 = kOperandFixed;
    QString m_source1; // the element of an element operand
    QString m_source2;
    // A fixed number in the stored form, or the last value received from the element.
    QString m_value1 = QStringLiteral("1.0");
    QString m_value2 = QStringLiteral("1.0");
    char m_operator = '*'; // '+', '-', '/'; anything else multiplies
    int m_decimals = 0;    // 0 to 99
    QString m_result;

private:
    // What made the result an error: the value, and the element it came from
    // (none for a fixed number); transient, as the result is.
    struct Failure {
        Failure() = default;
        Failure(const QString& v, const QString& s, bool f, const QStringList& r)
            : value(v), source(s), fixed(f), readings(r)
        {
        }
        QString value;
        QString source;
        bool fixed = false;
        QStringList readings; // a value that reads as two numbers: both
        // The element's character filter made another number of a value the
        // calculation computes with, handing on filtered.
        bool byFilter = false;
        QString filtered;
        int digits = 0; // a value of more digits than an operand has: how many
    };

    void CopySettings(const CCalculation& other);
    void Fail(const Failure& failure);

    Failure m_failure;
    // How an element operand's value writes its numbers: as its element's
    // source does (a text file's own decimal separator); transient.
    NumberForms::NumberSource m_numbers1;
    NumberForms::NumberSource m_numbers2;
};
