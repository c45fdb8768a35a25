#include "printing/ui/CalibrationOptionsDlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
// The buttons in the order they stand, each with its choice.
struct Choice {
    int id;
    int choice;
    const char* text;
};
const Choice kChoices[6] = {
    { 1019, 0, QT_TRANSLATE_NOOP("CalibrationOptionsDlg", "Calibrate when the head is &closed") },
    { 1020, 1, QT_TRANSLATE_NOOP("CalibrationOptionsDlg", "Calibrate when the printer is switched &on") },
    { 1021, 2, QT_TRANSLATE_NOOP("CalibrationOptionsDlg", "&No calibration at either") },
    { 1022, 3, QT_TRANSLATE_NOOP("CalibrationOptionsDlg", "Calibrate at &both") },
    { 1018, 4, QT_TRANSLATE_NOOP("CalibrationOptionsDlg", "Calibrate at both (older setting &A)") },
    { 1017, 5, QT_TRANSLATE_NOOP("CalibrationOptionsDlg", "Calibrate at both (older setting &B)") },
};
}

CalibrationOptionsDlg::CalibrationOptionsDlg(QWidget* parent)
    : QDialog(parent)
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setObjectName(QStringLiteral("102"));
    setWindowTitle(tr("Calibration Options"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    for (const Choice& c : kChoices) {
        auto* button = new QRadioButton(tr(c.text), this);
        button->setObjectName(QString::number(c.id));
        button->setChecked(c.choice == m_choice);
        group->addButton(button);
        layout->addWidget(button);
        const int choice = c.choice;
        connect(button, &QRadioButton::clicked, this, [this, choice] { m_choice = choice; });
    }
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CalibrationOptionsDlg::GetFlags() const
{
    static const int kFlags[6] = { 1, 2, 3, 4, 8, 12 };
    return m_choice >= 0 && m_choice < 6 ? kFlags[m_choice] : 0;
}
