#include "variables/ui/IncPages.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/ui/DataExchange.h"
#include "database/DatabaseLink.h"
#include "database/ui/ListFill.h"
#include "design/FormControls.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "platform/MessageBox.h"
#include "platform/NumberForms.h"
#include "variables/DataTree.h"
#include "variables/IncNumber.h"
#include "variables/LocaleNumber.h"
#include "variables/SerialNumStore.h"
#include "variables/ui/SerialNumDialog.h"

namespace {
enum { kFixed = 0, kKeyboard = 1, kDatabase = 2, kElement = 11, kCounter = 12 };

void Focus(QLineEdit* edit)
{
    edit->setEnabled(true);
    edit->selectAll();
    edit->setFocus();
}

// The label's fields into a combo box with the name selected.
void FillFields(QComboBox* combo, const QString& name)
{
    combo->clear();
    if (g_DatabaseLink.IsConnected())
        ApplyListFill(combo, g_DatabaseLink.FillFieldCombo(name));
}

// The database-field and element choices of a value's source, alike on the
// start value's page and the limit's.
template <class Page> void MakeFieldAndElementChoices(Page* page)
{
    page->m_database = Numbered(new QRadioButton(Page::tr("&Database field:"), page), 1293);
    page->m_fields = Numbered(new QComboBox(page), 1099);
    page->m_element = Numbered(new QRadioButton(Page::tr("&Element:"), page), 1294);
    page->m_elements = Numbered(new QComboBox(page), 1166);
}

// A decimal counter counts digits: a decimal or thousands separator in its
// value would stand still while the digits after it count and wrap ("1.999"
// goes on to "1.000"), and in the operator's locale it means a number the
// counter cannot hold. One that makes the value read as two numbers ("1.000"
// in German: a thousand, or one) is refused with both readings, any other
// with the page's message for the value.
bool DecimalValueAccepted(QLineEdit* edit, int charSet, int message)
{
    const QString text = edit->text();
    if (charSet != CIncNumber::kDecimal || (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char(','))))
        return true;
    const CLocaleNumber::Leading number = CLocaleNumber::Read(text);
    if (number.readings.size() == 2) {
        DataExchange::FailTwoReadings(edit, number.readings);
        return false;
    }
    AppMessageBox(message, MB_OK | MB_ICONWARNING);
    Focus(edit);
    return false;
}

// Shows a value's source: the fixed value or the prompt in its field and the
// source's button checked, the fixed one for a kind the page does not offer.
// The kind shown.
int ShowSource(QButtonGroup* group, int kind, QLineEdit* value, const QString& fixedValue, QLineEdit* prompt,
    const QString& promptText)
{
    if (kind == kFixed)
        value->setText(fixedValue);
    else if (kind == kKeyboard)
        prompt->setText(promptText);
    QAbstractButton* radio = group->button(kind);
    if (!radio) {
        radio = group->button(kFixed);
        kind = kFixed;
    }
    radio->setChecked(true);
    return kind;
}
}

bool LabelDatabaseUsable() { return g_DatabaseLink.m_jet && g_DatabaseLink.m_mode != 1; }

bool ReadRangedInt(QLineEdit* edit, qint64 low, qint64 high, int& value)
{
    // A whole number and nothing else, read as every count is read.
    const NumberForms::Number number = NumberForms::ReadCount(edit->text());
    qint64 read = 0;
    if (!number.ToWhole(read) || !number.unit.isEmpty() || read < low || read > high) {
        AppMessageBoxText(FormatResString(64550, {QString::number(low), QString::number(high)}), MB_OK | MB_ICONWARNING);
        edit->selectAll();
        edit->setFocus();
        return false;
    }
    value = int(read);
    return true;
}

std::vector<CVariablePage*> MakeIncNumberPages(CVariable& variable)
{
    auto& number = static_cast<CIncNumber&>(variable);
    return {new CIncPage1(number), new CIncPage2(number), new CIncPage3(number)};
}

// ---------------------------------------------------------------- start value

CIncPage1::CIncPage1(CIncNumber& variable) : CVariablePage(tr("Start Value")), m_variable(variable)
{
    m_fixed = Numbered(new QRadioButton(tr("&Fixed start value:"), this), 1289);
    m_value = Numbered(new QLineEdit(this), 1112);
    m_keyboard = Numbered(new QRadioButton(tr("&Keyboard input, prompt:"), this), 1290);
    m_prompt = Numbered(new QLineEdit(this), 1072);
    m_counter = Numbered(new QRadioButton(tr("&Serial-number counter:"), this), 1291);
    m_counters = Numbered(new QComboBox(this), 1292);
    m_counters->setEditable(true);
    m_counterLabel = Numbered(new QLabel(tr("Counter &value:"), this), 1295);
    m_counterValue = Numbered(new QLineEdit(this), 1127);
    m_counterLabel->setBuddy(m_counterValue);
    m_newCounter = Numbered(new QPushButton(tr("&New Counter..."), this), 1137);
    m_deleteCounter = Numbered(new QPushButton(tr("&Delete Counter"), this), 1532);
    MakeFieldAndElementChoices(this);

    auto* group = new QButtonGroup(this);
    group->addButton(m_fixed, kFixed);
    group->addButton(m_keyboard, kKeyboard);
    group->addButton(m_counter, kCounter);
    group->addButton(m_database, kDatabase);
    group->addButton(m_element, kElement);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_fixed, 0, 0);
    grid->addWidget(m_value, 0, 1, 1, 2);
    grid->addWidget(m_keyboard, 1, 0);
    grid->addWidget(m_prompt, 1, 1, 1, 2);
    grid->addWidget(m_counter, 2, 0);
    grid->addWidget(m_counters, 2, 1, 1, 2);
    grid->addWidget(m_counterLabel, 3, 0, Qt::AlignRight);
    grid->addWidget(m_counterValue, 3, 1, 1, 2);
    grid->addWidget(m_newCounter, 4, 1);
    grid->addWidget(m_deleteCounter, 4, 2);
    grid->addWidget(m_database, 5, 0);
    grid->addWidget(m_fields, 5, 1, 1, 2);
    grid->addWidget(m_element, 6, 0);
    grid->addWidget(m_elements, 6, 1, 1, 2);
    grid->setRowStretch(7, 1);

    // Initialisation.
    g_SerialNumStore.FillCombo(m_counters, m_variable.m_startSourceName);
    if (!g_SerialNumStore.IsEmpty())
        OnCounterChosen();
    const int kind = ShowSource(
        group, m_variable.m_startSourceKind, m_value, m_variable.m_startValue, m_prompt, m_variable.m_startPrompt);
    Enable(kind == kDatabase && !g_DatabaseLink.IsConnected() ? kFixed : kind);
    if (!LabelDatabaseUsable()) {
        m_database->setEnabled(false);
        m_fields->setEnabled(false);
    } else if (g_DatabaseLink.IsConnected()) {
        FillFields(m_fields, m_variable.m_startSourceName);
    }
    if (g_ElementList.FillCombo(m_elements, m_variable.m_startSourceName) == 0) {
        m_element->setEnabled(false);
        m_elements->setEnabled(false);
    }
    if (kind == kDatabase && LabelDatabaseUsable() && g_DatabaseLink.IsConnected())
        Enable(kDatabase);

    connect(group, &QButtonGroup::idClicked, this, &CIncPage1::OnRadio);
    connect(m_counters, &QComboBox::activated, this, [this] { OnCounterChosen(); });
    connect(m_newCounter, &QPushButton::clicked, this, &CIncPage1::OnNewCounter);
    connect(m_deleteCounter, &QPushButton::clicked, this, &CIncPage1::OnDeleteCounter);
}

int CIncPage1::CheckedKind() const
{
    if (m_keyboard->isChecked())
        return kKeyboard;
    if (m_counter->isChecked())
        return kCounter;
    if (m_database->isChecked())
        return kDatabase;
    if (m_element->isChecked())
        return kElement;
    return kFixed;
}

void CIncPage1::Enable(int kind)
{
    m_value->setEnabled(false);
    m_prompt->setEnabled(false);
    const bool counters = kind == kCounter && m_counters->count() > 0;
    for (QWidget* w : {static_cast<QWidget*>(m_counters), static_cast<QWidget*>(m_counterLabel),
                       static_cast<QWidget*>(m_counterValue), static_cast<QWidget*>(m_deleteCounter)})
        w->setEnabled(counters);
    m_newCounter->setEnabled(kind == kCounter);
    m_fields->setEnabled(kind == kDatabase);
    m_elements->setEnabled(kind == kElement);
    if (kind == kFixed)
        Focus(m_value);
    else if (kind == kKeyboard)
        Focus(m_prompt);
    else if (kind == kDatabase)
        m_fields->setFocus();
    else if (kind == kElement)
        m_elements->setFocus();
}

void CIncPage1::OnRadio(int kind)
{
    if (kind == kDatabase) {
        if (!g_DatabaseLink.IsConnected()) {
            QString field;
            if (!RunDataSourceWizard(this, g_DatabaseLink, true, field) || !g_DatabaseLink.IsConnected()) {
                m_fixed->setChecked(true);
                Enable(kFixed);
                return;
            }
            m_variable.m_startSourceName = field;
        }
        FillFields(m_fields, m_variable.m_startSourceName);
    }
    Enable(kind);
}

void CIncPage1::OnCounterChosen()
{
    const tagSERIALNUM* counter = g_SerialNumStore.Lookup(m_counters->currentText());
    m_counterValue->setText(counter ? counter->value : QString());
}

void CIncPage1::OnNewCounter()
{
    if (m_counters->count() >= CSerialNumStore::kMaxCounters) {
        AppMessageBoxText(FormatResString(63426, {QString::number(CSerialNumStore::kMaxCounters)}), MB_OK | MB_ICONWARNING);
        return;
    }
    CSerialNumDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_counters->addItem(dialog.GetName());
    m_counters->setCurrentIndex(m_counters->count() - 1);
    OnCounterChosen();
    for (QWidget* w : {static_cast<QWidget*>(m_counters), static_cast<QWidget*>(m_counterLabel),
                       static_cast<QWidget*>(m_counterValue), static_cast<QWidget*>(m_deleteCounter)})
        w->setEnabled(true);
}

void CIncPage1::OnDeleteCounter()
{
    const QString name = m_counters->currentText();
    if (AppMessageBoxText(FormatResString(63425, {name}), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    g_SerialNumStore.Remove(name);
    const int index = m_counters->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_counters->removeItem(index);
    if (m_counters->count() == 0) {
        m_counters->setEditText(QString());
        m_counterValue->clear();
        m_fixed->setChecked(true);
        Enable(kFixed);
    } else {
        m_counters->setCurrentIndex(0);
        OnCounterChosen();
    }
}

void CIncPage1::OnSetActive()
{
    if (Sheet())
        Sheet()->SetWizardButtons(CVariableSheet::kBack | CVariableSheet::kNext);
    if (m_fields->count() == 0 && LabelDatabaseUsable() && g_DatabaseLink.IsConnected())
        FillFields(m_fields, m_variable.m_startSourceName);
}

bool CIncPage1::OnKillActive()
{
    m_pendingCounter.clear();
    m_pendingValue.clear();
    switch (CheckedKind()) {
    case kFixed:
        if (m_value->text().isEmpty()) {
            AppMessageBox(63099, MB_OK | MB_ICONWARNING);
            Focus(m_value);
            return false;
        }
        if (!DecimalValueAccepted(m_value, m_variable.m_charSet, 63099))
            return false;
        m_variable.m_startSourceKind = kFixed;
        m_variable.m_startValue = m_value->text();
        break;
    case kKeyboard:
        m_variable.m_startSourceKind = kKeyboard;
        m_variable.m_startSourceName = QStringLiteral("start");
        m_variable.m_startPrompt = m_prompt->text();
        break;
    case kCounter:
        if (m_counters->currentText().isEmpty() || m_counterValue->text().isEmpty()) {
            AppMessageBox(63107, MB_OK | MB_ICONWARNING);
            return false;
        }
        if (!DecimalValueAccepted(m_counterValue, m_variable.m_charSet, 63107))
            return false;
        // The store takes the value only when the sheet ends with OK or
        // Finish: a cancelled sheet must leave a live counter as it was.
        m_pendingCounter = m_counters->currentText();
        m_pendingValue = m_counterValue->text();
        m_variable.m_startSourceKind = kCounter;
        m_variable.m_startSourceName = m_pendingCounter;
        break;
    case kDatabase:
        m_variable.m_startSourceKind = kDatabase;
        m_variable.m_startSourceName = m_fields->currentText();
        break;
    case kElement:
        m_variable.m_startSourceKind = kElement;
        m_variable.m_startSourceName = m_elements->currentText();
        break;
    }
    // The check tells the operator (63087) when the inputs make a circle.
    return g_DataTree.CheckVariableSources(&m_variable);
}

void CIncPage1::OnSheetAccepted()
{
    if (m_pendingCounter.isEmpty() || m_variable.m_startSourceKind != kCounter)
        return;
    const tagSERIALNUM* counter = g_SerialNumStore.Lookup(m_pendingCounter);
    if (counter && counter->value == m_pendingValue)
        return;
    if (!g_SerialNumStore.SetValue(m_pendingCounter, m_pendingValue))
        AppMessageBoxText(FormatResString(63426, {QString::number(CSerialNumStore::kMaxCounters)}), MB_OK | MB_ICONWARNING);
}

// ---------------------------------------------------------------- counting

CIncPage2::CIncPage2(CIncNumber& variable) : CVariablePage(tr("Counting")), m_variable(variable)
{
    m_step = Numbered(new QLineEdit(this), 1113);
    m_up = Numbered(new QRadioButton(tr("&Up"), this), 1296);
    m_down = new QRadioButton(tr("&Down"), this);
    m_down->setObjectName(QStringLiteral("1296.1"));
    m_every = Numbered(new QLineEdit(this), 1122);
    m_charSet = Numbered(new QComboBox(this), 1039);
    m_charSet->addItems({tr("Decimal (0-9)"), tr("Hexadecimal (0-9, A-F)"), tr("Letters (A-Z)"),
                         tr("Letters and digits (0-9, A-Z)"), tr("Custom")});
    m_customLabel = Numbered(new QLabel(tr("Custom &sequence:"), this), 1301);
    m_custom = Numbered(new QLineEdit(this), 1128);
    m_customLabel->setBuddy(m_custom);
    auto* group = new QButtonGroup(this);
    group->addButton(m_up);
    group->addButton(m_down);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("&Step:"), this), 0, 0);
    grid->addWidget(m_step, 0, 1);
    grid->addWidget(m_up, 1, 1);
    grid->addWidget(m_down, 1, 2);
    grid->addWidget(new QLabel(tr("&Every N labels:"), this), 2, 0);
    grid->addWidget(m_every, 2, 1);
    grid->addWidget(new QLabel(tr("&Characters:"), this), 3, 0);
    grid->addWidget(m_charSet, 3, 1, 1, 2);
    grid->addWidget(m_customLabel, 4, 0);
    grid->addWidget(m_custom, 4, 1, 1, 2);
    grid->setRowStretch(5, 1);

    m_step->setText(QString::number(qAbs(qint64(m_variable.m_step))));
    (m_variable.m_step < 0 ? m_down : m_up)->setChecked(true);
    m_every->setText(QString::number(m_variable.m_every));
    m_charSet->setCurrentIndex(qBound(0, m_variable.m_charSet, 4));
    m_custom->setText(m_variable.m_customSequence);
    Enable();
    connect(m_charSet, &QComboBox::currentIndexChanged, this, [this] { Enable(); });
}

void CIncPage2::Enable()
{
    const bool custom = m_charSet->currentIndex() == CIncNumber::kCustom;
    m_customLabel->setEnabled(custom);
    m_custom->setEnabled(custom);
    if (custom)
        Focus(m_custom);
}

void CIncPage2::OnSetActive()
{
    if (Sheet())
        Sheet()->SetWizardButtons(CVariableSheet::kBack | CVariableSheet::kNext);
}

bool CIncPage2::OnKillActive()
{
    int step = 0;
    int every = 0;
    if (!ReadRangedInt(m_step, 1, 2147483647, step) || !ReadRangedInt(m_every, 1, 2147483647, every))
        return false;
    if (m_charSet->currentIndex() == CIncNumber::kCustom && m_custom->text().isEmpty()) {
        AppMessageBox(63100, MB_OK | MB_ICONWARNING);
        Focus(m_custom);
        return false;
    }
    m_variable.m_every = every;
    m_variable.m_step = m_down->isChecked() ? -step : step;
    m_variable.m_charSet = m_charSet->currentIndex();
    if (m_variable.m_charSet == CIncNumber::kCustom)
        m_variable.m_customSequence = m_custom->text();
    return true;
}

// ---------------------------------------------------------------- limit

CIncPage3::CIncPage3(CIncNumber& variable) : CVariablePage(tr("Limit")), m_variable(variable)
{
    m_mode = Numbered(new QComboBox(this), 1302);
    m_mode->addItems({tr("No limit"), tr("Stop at the limit"), tr("Restart after the limit")});
    m_fixed = Numbered(new QRadioButton(tr("&Fixed limit:"), this), 1289);
    m_value = Numbered(new QLineEdit(this), 1112);
    m_keyboard = Numbered(new QRadioButton(tr("&Keyboard input, prompt:"), this), 1290);
    m_prompt = Numbered(new QLineEdit(this), 1072);
    MakeFieldAndElementChoices(this);
    auto* group = new QButtonGroup(this);
    group->addButton(m_fixed, kFixed);
    group->addButton(m_keyboard, kKeyboard);
    group->addButton(m_database, kDatabase);
    group->addButton(m_element, kElement);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("&Limit:"), this), 0, 0);
    grid->addWidget(m_mode, 0, 1);
    grid->addWidget(m_fixed, 1, 0);
    grid->addWidget(m_value, 1, 1);
    grid->addWidget(m_keyboard, 2, 0);
    grid->addWidget(m_prompt, 2, 1);
    grid->addWidget(m_database, 3, 0);
    grid->addWidget(m_fields, 3, 1);
    grid->addWidget(m_element, 4, 0);
    grid->addWidget(m_elements, 4, 1);
    grid->setRowStretch(5, 1);

    m_mode->setCurrentIndex(qBound(0, m_variable.m_limitMode, 2));
    ShowSource(
        group, m_variable.m_limitSourceKind, m_value, m_variable.m_limitValue, m_prompt, m_variable.m_limitPrompt);
    if (LabelDatabaseUsable() && g_DatabaseLink.IsConnected())
        FillFields(m_fields, m_variable.m_limitSourceName);
    g_ElementList.FillCombo(m_elements, m_variable.m_limitSourceName);
    Enable(false);

    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { Enable(true); });
    connect(group, &QButtonGroup::idClicked, this, [this] { Enable(true); });
}

void CIncPage3::Enable(bool runWizard)
{
    const bool limited = m_mode->currentIndex() != CIncNumber::kNoLimit;
    for (QWidget* w : {static_cast<QWidget*>(m_fixed), static_cast<QWidget*>(m_value), static_cast<QWidget*>(m_keyboard),
                       static_cast<QWidget*>(m_prompt), static_cast<QWidget*>(m_database), static_cast<QWidget*>(m_fields),
                       static_cast<QWidget*>(m_element), static_cast<QWidget*>(m_elements)})
        w->setEnabled(false);
    if (!limited)
        return;
    m_fixed->setEnabled(true);
    m_keyboard->setEnabled(true);
    m_database->setEnabled(LabelDatabaseUsable());
    m_element->setEnabled(!g_ElementList.DataSourceNames().isEmpty());
    if (m_database->isChecked() && (!m_database->isEnabled() || (!g_DatabaseLink.IsConnected() && !runWizard)))
        m_fixed->setChecked(true);
    if (m_element->isChecked() && !m_element->isEnabled())
        m_fixed->setChecked(true);
    if (m_database->isChecked()) {
        if (!g_DatabaseLink.IsConnected()) {
            QString field;
            // A cancelled wizard falls back to the fixed limit, as the start
            // value's page does.
            if (!RunDataSourceWizard(this, g_DatabaseLink, true, field) || !g_DatabaseLink.IsConnected()) {
                m_fixed->setChecked(true);
                Focus(m_value);
                return;
            }
            m_variable.m_limitSourceName = field;
            FillFields(m_fields, field);
        }
        m_fields->setEnabled(true);
        m_fields->setFocus();
    } else if (m_keyboard->isChecked()) {
        Focus(m_prompt);
    } else if (m_element->isChecked()) {
        m_elements->setEnabled(true);
        m_elements->setFocus();
    } else {
        Focus(m_value);
    }
}

void CIncPage3::OnSetActive()
{
    if (Sheet())
        Sheet()->SetWizardButtons(CVariableSheet::kBack | CVariableSheet::kFinish);
    if (m_fields->count() == 0 && LabelDatabaseUsable() && g_DatabaseLink.IsConnected())
        FillFields(m_fields, m_variable.m_limitSourceName);
}

bool CIncPage3::OnKillActive()
{
    m_variable.m_limitMode = m_mode->currentIndex();
    if (m_variable.m_limitMode == CIncNumber::kNoLimit) {
        m_variable.m_limitSourceKind = kFixed;
        m_variable.m_limitSourceName.clear();
        m_variable.m_limitPrompt.clear();
        m_variable.m_limitValue = QStringLiteral("999");
        return true;
    }
    if (m_fixed->isChecked()) {
        if (m_value->text().isEmpty()) {
            AppMessageBox(63101, MB_OK | MB_ICONWARNING);
            Focus(m_value);
            return false;
        }
        if (!DecimalValueAccepted(m_value, m_variable.m_charSet, 63101))
            return false;
        m_variable.m_limitSourceKind = kFixed;
        m_variable.m_limitValue = m_value->text();
    } else if (m_keyboard->isChecked()) {
        m_variable.m_limitSourceKind = kKeyboard;
        m_variable.m_limitSourceName = QStringLiteral("limit");
        m_variable.m_limitPrompt = m_prompt->text();
    } else if (m_database->isChecked()) {
        m_variable.m_limitSourceKind = kDatabase;
        m_variable.m_limitSourceName = m_fields->currentText();
    } else if (m_element->isChecked()) {
        m_variable.m_limitSourceKind = kElement;
        m_variable.m_limitSourceName = m_elements->currentText();
    }
    // The check tells the operator (63087) when the inputs make a circle.
    return g_DataTree.CheckVariableSources(&m_variable);
}
