#pragma once

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class CCalculation;

// The settings of a calculation: the operator, each operand from an element
// with a data source or a fixed number, and the decimals of the result. It
// writes into the calculation it is given on OK only, and then whole: a fixed
// number that reads two ways keeps the dialog open with a message. Fixed
// numbers show and are typed in the locale's form and are stored in the fixed
// form of numbers (CLocaleNumber).
class CCalcDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids of the dialog template, kept as object names.
    enum {
        IDD = 443,
        IDC_DECIMALS = 1646,
        IDC_DECIMALS_SPIN = 1647,
        IDC_ELEMENT1 = 1649,
        IDC_COMBO1 = 1650,
        IDC_FIXED1 = 1651,
        IDC_VALUE1 = 1652,
        IDC_ELEMENT2 = 1653,
        IDC_COMBO2 = 1654,
        IDC_FIXED2 = 1655,
        IDC_VALUE2 = 1656,
        IDC_ADD = 1657,
        IDC_SUBTRACT = 1658,
        IDC_MULTIPLY = 1659,
        IDC_DIVIDE = 1660,
    };
    static constexpr int kHelpContext = 98378;

    CCalcDialog(CCalculation& calculation, QWidget* parent = nullptr);
    void accept() override;
    // The combo box of an operand is usable exactly while its element radio
    // is checked and the edit while its fixed radio is; an empty fixed edit
    // gets 1.0 in the locale's form.
    void UpdateControls();
    // F1: the dialog's help unless the caller gives a context; answers the one asked for.
    int OnHelpInfo(int contextId);

    struct Operand {
        QRadioButton* element;
        QComboBox* combo;
        QRadioButton* fixed;
        QLineEdit* value;
    };
    QRadioButton* m_operators[4]; // '+', '-', '*', '/'
    Operand m_operands[2];
    QSpinBox* m_decimals;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CCalculation& m_calculation;
    // What the fixed-value edits showed of the stored values on opening.
    std::optional<QString> m_shownValues[2];
};
