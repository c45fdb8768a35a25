#include "variables/ui/CalcDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/ui/DataExchange.h"
#include "design/FormControls.h"
#include "model/ElementList.h"
#include "platform/Help.h"
#include "variables/Calculation.h"
#include "variables/LocaleNumber.h"

namespace {
const char kOperatorChars[4] = {'+', '-', '*', '/'};

}

CCalcDialog::CCalcDialog(CCalculation& calculation, QWidget* parent) : QDialog(parent), m_calculation(calculation)
{
    setWindowTitle(tr("Calculation"));
    auto* layout = new QVBoxLayout(this);

    auto* operatorBox = new QGroupBox(tr("Operation"), this);
    auto* operatorRow = new QHBoxLayout(operatorBox);
    const int operatorIds[4] = {IDC_ADD, IDC_SUBTRACT, IDC_MULTIPLY, IDC_DIVIDE};
    const QString operatorTexts[4] = {tr("&Add (+)"), tr("&Subtract (-)"), tr("&Multiply (\u00d7)"), tr("&Divide (/)")};
    auto* operatorGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        m_operators[i] = Numbered(new QRadioButton(operatorTexts[i], operatorBox), operatorIds[i]);
        operatorGroup->addButton(m_operators[i]);
        operatorRow->addWidget(m_operators[i]);
    }
    layout->addWidget(operatorBox);

    const int ids[2][4] = {{IDC_ELEMENT1, IDC_COMBO1, IDC_FIXED1, IDC_VALUE1}, {IDC_ELEMENT2, IDC_COMBO2, IDC_FIXED2, IDC_VALUE2}};
    const QString titles[2] = {tr("First operand"), tr("Second operand")};
    for (int k = 0; k < 2; ++k) {
        auto* box = new QGroupBox(titles[k], this);
        auto* grid = new QGridLayout(box);
        Operand& o = m_operands[k];
        o.element = Numbered(new QRadioButton(tr("&Element:"), box), ids[k][0]);
        o.combo = Numbered(new QComboBox(box), ids[k][1]);
        o.fixed = Numbered(new QRadioButton(tr("&Fixed value:"), box), ids[k][2]);
        o.value = Numbered(new QLineEdit(box), ids[k][3]);
        auto* group = new QButtonGroup(box);
        group->addButton(o.element);
        group->addButton(o.fixed);
        grid->addWidget(o.element, 0, 0);
        grid->addWidget(o.combo, 0, 1);
        grid->addWidget(o.fixed, 1, 0);
        grid->addWidget(o.value, 1, 1);
        connect(o.element, &QRadioButton::clicked, this, &CCalcDialog::UpdateControls);
        connect(o.fixed, &QRadioButton::clicked, this, &CCalcDialog::UpdateControls);
        layout->addWidget(box);
    }

    auto* decimalsRow = new QHBoxLayout;
    m_decimals = Numbered(new QSpinBox(this), IDC_DECIMALS_SPIN);
    m_decimals->setRange(0, CCalculation::kMaxDecimals);
    if (auto* edit = m_decimals->findChild<QLineEdit*>())
        edit->setObjectName(QString::number(IDC_DECIMALS));
    auto* decimalsLabel = new QLabel(tr("Dec&imal places:"), this);
    decimalsLabel->setBuddy(m_decimals);
    decimalsRow->addWidget(decimalsLabel);
    decimalsRow->addWidget(m_decimals);
    decimalsRow->addStretch();
    layout->addLayout(decimalsRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCalcDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCalcDialog::reject);
    layout->addWidget(buttons);

    // Opening.
    m_decimals->setValue(m_calculation.m_decimals);
    switch (m_calculation.m_operator) {
    case '+': m_operators[0]->setChecked(true); break;
    case '-': m_operators[1]->setChecked(true); break;
    case '/': m_operators[3]->setChecked(true); break;
    default: m_operators[2]->setChecked(true); break;
    }
    int* kinds[2] = {&m_calculation.m_kind1, &m_calculation.m_kind2};
    const QString* sources[2] = {&m_calculation.m_source1, &m_calculation.m_source2};
    const QString* values[2] = {&m_calculation.m_value1, &m_calculation.m_value2};
    for (int k = 0; k < 2; ++k) {
        Operand& o = m_operands[k];
        if (g_ElementList.FillCombo(o.combo, *sources[k]) == 0) {
            // Without data-sourced elements an operand can only be a number.
            *kinds[k] = CCalculation::kOperandFixed;
            o.element->setEnabled(false);
        }
        if (*kinds[k] == CCalculation::kOperandElement) {
            o.element->setChecked(true);
        } else {
            o.fixed->setChecked(true);
            // The operator reads and types the number in the locale's form;
            // the label keeps the stored text until the value is edited.
            m_shownValues[k] = CLocaleNumber::StoredToLocaleForm(*values[k]);
            o.value->setText(*m_shownValues[k]);
        }
    }
    UpdateControls();
}

void CCalcDialog::UpdateControls()
{
    for (Operand& o : m_operands) {
        o.combo->setEnabled(o.element->isChecked());
        o.value->setEnabled(o.fixed->isChecked());
        if (o.fixed->isChecked() && o.value->text().isEmpty())
            o.value->setText(QStringLiteral("1") + CLocaleNumber::DecimalSeparator() + QStringLiteral("0"));
    }
}

void CCalcDialog::accept()
{
    // A number that reads two ways is refused before anything is taken, so
    // that the calculation is changed whole or not at all.
    for (const Operand& o : m_operands) {
        const CLocaleNumber::Leading typed = CLocaleNumber::ReadLeading(o.value->text());
        if (!o.fixed->isChecked() || typed.readings.size() != 2)
            continue;
        DataExchange::FailTwoReadings(o.value, typed.readings);
        return;
    }
    // So is an element whose value (its design text) reads two ways: the
    // calculation would compute with neither, and the print refuse it.
    for (const Operand& o : m_operands) {
        CElement* element = o.element->isChecked() ? g_ElementList.FindByName(o.combo->currentText()) : nullptr;
        if (!element)
            continue;
        const QString value = element->GetValue();
        const CLocaleNumber::Leading read = CLocaleNumber::ReadLeading(value);
        if (read.readings.size() != 2)
            continue;
        DataExchange::ShowTwoReadings(value, read.readings);
        o.combo->setFocus();
        return;
    }
    m_decimals->interpretText();
    m_calculation.m_decimals = m_decimals->value();
    m_calculation.m_operator = '*';
    for (int i : {0, 1, 3})
        if (m_operators[i]->isChecked()) {
            m_calculation.m_operator = kOperatorChars[i];
            break;
        }
    int* kinds[2] = {&m_calculation.m_kind1, &m_calculation.m_kind2};
    QString* sources[2] = {&m_calculation.m_source1, &m_calculation.m_source2};
    QString* values[2] = {&m_calculation.m_value1, &m_calculation.m_value2};
    for (int k = 0; k < 2; ++k) {
        const Operand& o = m_operands[k];
        if (o.element->isChecked()) {
            *kinds[k] = CCalculation::kOperandElement;
            *sources[k] = o.combo->currentText();
        } else {
            *kinds[k] = CCalculation::kOperandFixed;
            // A number is stored in the fixed form, whatever the locale.
            if (!m_shownValues[k] || o.value->text() != *m_shownValues[k])
                *values[k] = CLocaleNumber::ToStoredForm(o.value->text());
        }
    }
    QDialog::accept();
}

int CCalcDialog::OnHelpInfo(int contextId)
{
    const int context = contextId ? contextId : kHelpContext;
    ShowHelp(context);
    return context;
}

void CCalcDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        OnHelpInfo(0);
        return;
    }
    QDialog::keyPressEvent(event);
}
