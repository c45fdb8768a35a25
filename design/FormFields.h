#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QWidget;

// The conventions every property form follows for the values the operator
// types, kept in one place (on the checks and conversions that the
// preference pages share, app/ui/DataExchange.h):
// - lengths are stored in tenths of a millimetre and shown in millimetres or,
//   with display unit 1, in inches (MmToInches); a typed length goes back
//   through InchesToMm, times 10, truncated toward zero;
// - each field has a range in display units (L = 1500 mm or 60 in);
// - only the operator's own edits apply (typing, choosing in a combo); the
//   form's writes into its fields apply nothing;
// - a number field is read when the operator ends the entry into it: leaves
//   the field, presses Enter, or runs a command (design/FieldEntry.h); the
//   keystrokes on the way apply nothing and draw no message;
// - numbers show and are typed with the decimal separator of the operator's
//   locale (one typed with the other separator counts where it reads only
//   one way, and once read shows in the operator's form);
// - a field whose text begins with a decimal separator gets a "0" in front
//   while typing, so ".5" becomes "0.5";
// - a field left empty applies nothing and shows nothing;
// - a field that is not a number or is out of range gets one message, the
//   focus goes back to it with its text selected, and the element stays as
//   it was.
//
// A form binds each field to a value member in display units (doubles for
// numbers, an index for combos) and gives one apply routine, which writes the
// members into its element after every operator edit that passed.
class CFormFields : public QObject
{
    Q_OBJECT
public:
    explicit CFormFields(QWidget* form);

    // Display unit 1 of g_GuideCtrl: inches; otherwise millimetres.
    static bool Inches();
    // The length limit L in display units: 1500 (millimetres) or 60 (inches).
    static double LengthLimit();
    // "mm", or "inches" with display unit 1: the captions beside length fields.
    static QString UnitCaption();
    // A stored length in tenths of a millimetre, in display units.
    static double ToDisplay(int tenths);
    // A typed length in display units, in whole tenths of a millimetre.
    static int ToTenths(double value);

    // An edit bound to member, accepting low to high, shown with the given
    // number of decimals. Its object name is the control number.
    QLineEdit* AddNumber(int controlId, double& member, double low, double high, int decimals);
    // A length edit: -L to L, or 0 to L for a thickness; one decimal in
    // millimetres, two in inches.
    QLineEdit* AddLength(int controlId, double& member, bool thickness = false);
    // A drop-down list bound to the index of its entry.
    QComboBox* AddCombo(int controlId, int& member, const QStringList& entries);

    // Whether number fields added from now on get the "0" in front of a
    // leading "." while typing (on by default).
    void SetLeadingZero(bool on) { m_leadingZero = on; }

    // What runs after every operator edit whose fields all passed.
    void SetApply(std::function<void()> apply) { m_apply = std::move(apply); }
    // A field that moves another (a picture's side kept in proportion): once
    // an entry into the field has been read, follow sets the other's member
    // and shows it, before the apply writes both. The field the operator
    // typed into decides, not the one the focus went on to, so that the two
    // move alike however the entry ended: Tab, a click, Enter or a command.
    void Tie(QLineEdit* field, std::function<void()> follow);

    // The members into the fields; applies nothing. An entry in progress ends
    // unread; typing after it begins a new one.
    void ToControls();
    // The fields into the members. On the first field that is not a number
    // or out of range: its message, the focus back on it, false, and no
    // member changed. An empty field keeps its member.
    bool FromControls();

private:
    struct NumberField {
        QLineEdit* edit;
        double* member;
        double low;
        double high;
        int decimals;
        std::function<void()> follow;
    };
    struct ComboField {
        QComboBox* combo;
        int* member;
    };

    // An entry into the number field ended: false when it was refused.
    bool ReadEntry(QLineEdit* edit);
    void Apply();

    QWidget* m_form;
    std::vector<NumberField> m_numbers;
    std::vector<ComboField> m_combos;
    std::function<void()> m_apply;
    bool m_leadingZero = true;
};
