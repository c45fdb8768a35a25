#include "design/FormFields.h"

#include <QComboBox>
#include <QLineEdit>

#include <cmath>

#include "design/core/GuideCtrl.h"
#include "model/Helpers.h"
#include "platform/MessageBox.h"

namespace
{
// The texts of a limit in a range message: "-1500", "60", "0.5".
QString LimitText(double value)
{
    return QString::number(value, 'g', 15);
}
}

CFormFields::CFormFields(QWidget* form)
    : QObject(form)
    , m_form(form)
{
}

bool CFormFields::Inches()
{
    return g_GuideCtrl.m_displayUnit == 1;
}

double CFormFields::LengthLimit()
{
    // Not converted: 60 inches is the inch limit, not 1500 mm.
    return Inches() ? 60 : 1500;
}

QString CFormFields::UnitCaption()
{
    return Inches() ? QStringLiteral("inches") : QStringLiteral("mm");
}

double CFormFields::ToDisplay(int tenths)
{
    double value = tenths / 10.0;
    if (Inches())
        MmToInches(value);
    return value;
}

int CFormFields::ToTenths(double value)
{
    if (Inches())
        InchesToMm(value);
    return int(std::trunc(value * 10));
}

QLineEdit* CFormFields::AddNumber(int controlId, double& member, double low, double high, int decimals)
{
    auto* edit = new QLineEdit(m_form);
    edit->setObjectName(QString::number(controlId));
    m_numbers.push_back({ edit, &member, low, high, decimals });
    // textEdited comes only from the operator, never from setText.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { OnEdited(edit); });
    return edit;
}

QLineEdit* CFormFields::AddLength(int controlId, double& member, bool thickness)
{
    const double limit = LengthLimit();
    return AddNumber(controlId, member, thickness ? 0 : -limit, limit, Inches() ? 2 : 1);
}

QComboBox* CFormFields::AddCombo(int controlId, int& member, const QStringList& entries)
{
    auto* combo = new QComboBox(m_form);
    combo->setObjectName(QString::number(controlId));
    combo->addItems(entries);
    m_combos.push_back({ combo, &member });
    // activated comes only from the operator's choice.
    connect(combo, &QComboBox::activated, this, [this] {
        if (FromControls())
            Apply();
    });
    return combo;
}

void CFormFields::ToControls()
{
    for (const NumberField& f : m_numbers)
        f.edit->setText(QString::number(*f.member, 'f', f.decimals));
    for (const ComboField& f : m_combos)
        f.combo->setCurrentIndex(*f.member);
}

bool CFormFields::FromControls()
{
    std::vector<double> values;
    values.reserve(m_numbers.size());
    for (const NumberField& f : m_numbers) {
        const QString text = f.edit->text().trimmed();
        if (text.isEmpty()) {
            values.push_back(*f.member);
            continue;
        }
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !(value >= f.low && value <= f.high)) {
            if (ok)
                AppMessageBoxText(FormatResString(61715, { LimitText(f.low), LimitText(f.high) }), MB_OK);
            else
                AppMessageBox(61713, MB_OK);
            f.edit->setFocus();
            return false;
        }
        values.push_back(value);
    }
    for (size_t i = 0; i < m_numbers.size(); ++i)
        *m_numbers[i].member = values[i];
    for (const ComboField& f : m_combos)
        *f.member = f.combo->currentIndex();
    return true;
}

void CFormFields::OnEdited(QLineEdit* edit)
{
    const QString text = edit->text();
    if (text.trimmed().isEmpty())
        return;
    if (text.startsWith(QLatin1Char('.'))) {
        edit->setText(QLatin1Char('0') + text);
        edit->setCursorPosition(int(edit->text().size()));
    }
    if (FromControls())
        Apply();
}

void CFormFields::Apply()
{
    if (m_apply)
        m_apply();
}
