#pragma once

#include <QSet>

#include <functional>

#include "variables/Variable.h"

// An incrementing number: a count printed on the labels. It starts from a
// fixed text, a keyboard entry, a database field, another element or a
// counter of the serial-number store, steps by a number of single steps after
// every N labels in one of five character sets, and may stop at a limit or
// restart from the start after it.
//
// A number that starts from a counter never prints a value twice, even when
// the program stops in the middle of a run: before a label with a value not
// yet reserved goes to the printer, the counter in the store's file is moved
// past it (a block of values at a time in long runs); when printing ends the
// value not printed yet is written back.
class CIncNumber : public CVariable {
    QV_DECLARE_SERIAL(CIncNumber)
public:
    enum CharSet { kDecimal = 0, kHexadecimal = 1, kLetters = 2, kLettersAndDigits = 3, kCustom = 4 };
    enum LimitMode { kNoLimit = 0, kStopAtLimit = 1, kRestartAfterLimit = 2 };
    // What a single step did to one character.
    enum StepResult { kStepDone, kStepCarry, kStepDrop };
    // The most values one reservation of a counter covers.
    static constexpr int kMaxReservation = 1000;

    int GetType() const override { return kTypeIncNumber; }
    QString GetTypeName() const override { return QStringLiteral("Incrementing Number"); }
    void Serialize(CArchive& ar) override;
    bool RunWizard(QWidget* parent) override;
    bool EditProperties(QWidget* parent) override;
    int GetInputSources(std::vector<int>& kinds, QStringList& names) const override;
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int flag) override;
    QString GetValue() override { return m_currentValue; }
    bool IsKeyboardInput() const override { return m_startSourceKind == 1 || m_limitSourceKind == 1; }

    void BeginPrint() override;
    bool PrepareLabel() override;
    void AdvanceLabel() override;
    void EndPrint() override;

    // One character stepped up or down in the character set; first tells
    // whether it is the value's first character. A character the set does not
    // count stays as it is and ends the step.
    StepResult StepUpChar(QChar& c, bool first) const;
    StepResult StepDownChar(QChar& c, bool first) const;
    // One single step of the whole value.
    QString StepSingle(const QString& value, bool up) const;
    // The value after count single steps, ending early where it meets the
    // limit (when there is one): the result of that many single steps, in time
    // that does not grow with the count.
    QString StepValue(const QString& value, qint64 count, bool up) const;
    // The value after one stepping label: at the limit it stays or restarts
    // from the start value by the limit mode, else it takes step single steps.
    QString NextValue(const QString& value) const;
    // -1, 0 or 1 as a comes before, equals or follows b in counting upward; 2
    // when the two are not values of one count.
    int CompareValues(const QString& a, const QString& b) const;

    // The property sheet of the pages, which the widget library installs:
    // title empty for the new-variable wizard; true on OK or Finish, with the
    // pages' settings in the variable. Without it the sheets answer Cancel.
    using PropertySheet = std::function<bool(QWidget* parent, CIncNumber& variable, const QString& title)>;
    static void SetPropertySheet(PropertySheet sheet);

    int m_startSourceKind = 0; // 0 fixed, 1 keyboard, 2 database field, 11 another element, 12 serial-number counter
    QString m_startSourceName;
    QString m_startPrompt;
    QString m_startValue = QStringLiteral("1");
    int m_step = 1;  // single steps after each stepping label; negative counts down
    int m_every = 1; // steps after every N-th label
    int m_charSet = kDecimal;
    QString m_customSequence;
    int m_limitMode = kNoLimit;
    int m_limitSourceKind = 0; // 0 fixed, 1 keyboard, 2 database field, 11 another element
    QString m_limitSourceName;
    QString m_limitPrompt;
    QString m_limitValue = QStringLiteral("999");
    QString m_currentValue;

    // Whether the digits of a decimal count count the value as the number
    // it writes: not one that holds a separator ("1.999" would go on to
    // "1.000"), nor a number with a minus sign ("-5" would go on to "-6") or
    // an exponent ("4E+01" to "4E+02"). Every value of the other sets counts.
    bool DigitsCount(const QString& value) const;

private:
    // False, told, when a decimal count's value or limit is one its digits
    // do not count.
    bool ValuesCountable() const;
    // ValuesCountable once for the values as they came: steps change only
    // digits, and a value whose digits count keeps counting, so only a value
    // or limit taken anew is checked again.
    bool ValuesChecked();
    // Moves the counter in the store's file past the current value and the
    // values of the labels after it; false, reported, when that fails.
    bool ReserveCounterValues();
    QString FastStep(const QString& value, quint64 count, bool up) const;
    quint64 StepsToLimit(const QString& value, quint64 count, bool up) const;

    // Values of the current run that the counter's file has been moved past.
    QSet<QString> m_reserved;
    int m_reservationSize = 1;
    // The current value and the limit passed ValuesCountable since either
    // was last taken from its source, the start or the counter's file.
    bool m_valuesChecked = false;
    // The records a start or limit from a database field was read from, as
    // messages name them: one value serves every label of the run, so a
    // refusal points at that record, not at the one being printed.
    QString m_startRecord;
    QString m_limitRecord;
};
