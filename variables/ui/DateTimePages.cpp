#include "variables/ui/DateTimePages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <climits>

#include "app/core/Preferences.h"
#include "database/DatabaseLink.h"
#include "database/ui/ListFill.h"
#include "design/FormControls.h"
#include "model/Helpers.h"
#include "platform/MessageBox.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"
#include "variables/DateTime.h"
#include "variables/ui/IncPages.h"

namespace {
int UnitPromptId(int unit)
{
    static const int ids[] = {63391, 63384, 63385, 63386};
    return ids[qBound(0, unit, 3)];
}
}

QString StripTrailingPercent(const QString& format)
{
    if (format.endsWith(QLatin1Char('%')) && !format.endsWith(QLatin1String("%%")))
        return format.left(format.size() - 1);
    return format;
}

std::vector<CVariablePage*> MakeDateTimePages(CVariable& variable)
{
    auto& stamp = static_cast<CDateTime&>(variable);
    return {new CDateTimePage1(stamp), new CDateTimePage2(stamp)};
}

// ---------------------------------------------------------------- format

CDateTimePage1::CDateTimePage1(CDateTime& variable) : CVariablePage(tr("Format")), m_variable(variable)
{
    m_presets = Numbered(new QListWidget(this), 1184);
    m_custom = Numbered(new QCheckBox(tr("&Custom format"), this), 1260);
    m_format = Numbered(new QLineEdit(this), 1162);
    m_preview = Numbered(new QLabel(this), 1178);
    m_dayFirst = Numbered(new QRadioButton(tr("&Day first"), this), 1735);
    m_monthFirst = Numbered(new QRadioButton(tr("&Month first"), this), 1736);
    auto* group = new QButtonGroup(this);
    group->addButton(m_dayFirst, 0);
    group->addButton(m_monthFirst, 1);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_presets, 0, 0, 1, 2);
    grid->addWidget(m_custom, 1, 0, 1, 2);
    grid->addWidget(m_format, 2, 0, 1, 2);
    grid->addWidget(m_preview, 3, 0, 1, 2);
    grid->addWidget(m_dayFirst, 4, 0);
    grid->addWidget(m_monthFirst, 4, 1);

    (g_DateFormatStyle == 1 ? m_monthFirst : m_dayFirst)->setChecked(true);
    m_time = CurrentTime();
    FillPresets();
    m_format->setText(m_variable.m_format);
    UpdatePreview();
    const auto found = m_presets->findItems(m_preview->text(), Qt::MatchExactly);
    if (!found.isEmpty() && !m_preview->text().isEmpty()) {
        m_presets->setCurrentItem(found.first());
        m_format->setEnabled(false);
    } else {
        m_custom->setChecked(true);
    }
    m_format->installEventFilter(this);

    connect(m_format, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
    connect(group, &QButtonGroup::idClicked, this, &CDateTimePage1::OnOrder);
    connect(m_custom, &QCheckBox::clicked, this, &CDateTimePage1::OnCustom);
    connect(m_presets, &QListWidget::itemClicked, this, &CDateTimePage1::OnPreset);
}

void CDateTimePage1::FillPresets()
{
    m_presets->clear();
    const int style = g_DateFormatStyle == 1 ? 1 : 0;
    for (int i = 0; i < kDateTimePresetCount; ++i) {
        auto* item = new QListWidgetItem(CDateTime::FormatDateTime(QLatin1String(g_DateTimePresets[style][i]), m_time), m_presets);
        item->setData(Qt::UserRole, QLatin1String(g_DateTimePresets[style][i]));
    }
}

void CDateTimePage1::UpdatePreview()
{
    m_preview->setText(CDateTime::FormatDateTime(StripTrailingPercent(m_format->text()), m_time));
}

bool CDateTimePage1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_format && event->type() == QEvent::FocusIn)
        m_presets->clearSelection();
    return CVariablePage::eventFilter(watched, event);
}

void CDateTimePage1::OnOrder(int style)
{
    // The order is the program's preference: it changes at once and stays
    // even when the sheet is cancelled.
    g_DateFormatStyle = style;
    m_time = CurrentTime();
    FillPresets();
    m_presets->setCurrentRow(0);
    m_format->setText(m_presets->item(0)->data(Qt::UserRole).toString());
    m_custom->setChecked(false);
    m_format->setEnabled(false);
}

void CDateTimePage1::OnCustom()
{
    if (m_custom->isChecked()) {
        m_format->setEnabled(true);
        m_format->selectAll();
        m_format->setFocus();
        return;
    }
    m_format->setEnabled(false);
    if (m_presets->currentRow() < 0 || m_presets->selectedItems().isEmpty())
        m_presets->setCurrentRow(0);
    m_format->setText(m_presets->currentItem()->data(Qt::UserRole).toString());
}

void CDateTimePage1::OnPreset()
{
    if (!m_presets->currentItem())
        return;
    m_format->setText(m_presets->currentItem()->data(Qt::UserRole).toString());
    m_custom->setChecked(false);
    m_format->setEnabled(false);
}

void CDateTimePage1::OnSetActive()
{
    if (Sheet())
        Sheet()->SetWizardButtons(CVariableSheet::kBack | CVariableSheet::kNext);
}

bool CDateTimePage1::OnKillActive()
{
    m_variable.m_format = StripTrailingPercent(m_format->text());
    return true;
}

// ---------------------------------------------------------------- offset

CDateTimePage2::CDateTimePage2(CDateTime& variable) : CVariablePage(tr("Offset")), m_variable(variable)
{
    m_noOffset = Numbered(new QRadioButton(tr("&No offset"), this), 1287);
    m_offset = Numbered(new QRadioButton(tr("&Offset:"), this), 1304);
    m_amount = Numbered(new QLineEdit(this), 1733);
    m_unit = Numbered(new QComboBox(this), 1734);
    m_unit->addItems({tr("Minutes"), tr("Hours"), tr("Days"), tr("Weeks")});
    m_input = Numbered(new QCheckBox(tr("Offset also from an &input"), this), 1261);
    m_kindLabel = Numbered(new QLabel(tr("Input &kind:"), this), 1645);
    m_kind = Numbered(new QComboBox(this), 1000);
    m_kind->addItems({LoadResString(63085), LoadResString(63086)});
    m_kindLabel->setBuddy(m_kind);
    m_promptLabel = Numbered(new QLabel(tr("&Prompt:"), this), 1254);
    m_prompt = Numbered(new QLineEdit(this), 1072);
    m_promptLabel->setBuddy(m_prompt);
    m_fieldLabel = Numbered(new QLabel(tr("&Field:"), this), 1132);
    m_fields = Numbered(new QComboBox(this), 1001);
    m_fieldLabel->setBuddy(m_fields);
    auto* group = new QButtonGroup(this);
    group->addButton(m_noOffset);
    group->addButton(m_offset);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_noOffset, 0, 0);
    grid->addWidget(m_offset, 1, 0);
    grid->addWidget(m_amount, 1, 1);
    grid->addWidget(m_unit, 1, 2);
    grid->addWidget(m_input, 2, 0, 1, 3);
    grid->addWidget(m_kindLabel, 3, 0);
    grid->addWidget(m_kind, 3, 1, 1, 2);
    grid->addWidget(m_promptLabel, 4, 0);
    grid->addWidget(m_prompt, 4, 1, 1, 2);
    grid->addWidget(m_fieldLabel, 5, 0);
    grid->addWidget(m_fields, 5, 1, 1, 2);
    grid->setRowStretch(6, 1);

    (m_variable.m_fixedOffset != 0 || m_variable.m_offsetInput ? m_offset : m_noOffset)->setChecked(true);
    m_unit->setCurrentIndex(qBound(0, m_variable.m_offsetUnit, 3));
    m_amount->setText(QString::number(m_variable.m_offsetUnit == CDateTime::kWeeks ? m_variable.m_fixedOffset / 7
                                                                                  : m_variable.m_fixedOffset));
    m_input->setChecked(m_variable.m_offsetInput != 0);
    if (m_variable.m_offsetInput)
        m_promptText = m_variable.GetPrompt();
    m_prompt->setText(m_promptText);
    m_kind->setCurrentIndex(m_variable.m_inputKind == 2 ? 1 : 0);
    if (m_kind->currentIndex() == 1) {
        FillFields();
        m_prompt->setText(m_fields->currentText());
    }
    m_lastKind = m_kind->currentIndex();
    Enable();

    connect(group, &QButtonGroup::buttonClicked, this, &CDateTimePage2::OnOffsetRadio);
    connect(m_input, &QCheckBox::clicked, this, &CDateTimePage2::OnInputCheck);
    connect(m_unit, &QComboBox::activated, this, &CDateTimePage2::OnUnit);
    connect(m_kind, &QComboBox::activated, this, &CDateTimePage2::OnKind);
    connect(m_fields, &QComboBox::activated, this, [this] { m_prompt->setText(m_fields->currentText()); });
    connect(m_prompt, &QLineEdit::textEdited, this, [this](const QString& text) { m_promptText = text; });
}

void CDateTimePage2::FillFields()
{
    m_fields->clear();
    if (g_DatabaseLink.IsConnected())
        ApplyListFill(m_fields, g_DatabaseLink.FillFieldCombo(m_variable.m_inputName));
}

void CDateTimePage2::Enable()
{
    const bool offset = m_offset->isChecked();
    m_amount->setEnabled(offset);
    m_unit->setEnabled(offset);
    m_input->setEnabled(offset);
    const bool input = offset && m_input->isChecked();
    const bool database = m_kind->currentIndex() == 1;
    m_kindLabel->setEnabled(input);
    m_kind->setEnabled(input);
    m_promptLabel->setEnabled(input && !database);
    m_prompt->setEnabled(input && !database);
    m_fieldLabel->setEnabled(input && database);
    m_fields->setEnabled(input && database);
}

void CDateTimePage2::ClearInput()
{
    m_input->setChecked(false);
    m_kind->setCurrentIndex(0);
    m_lastKind = 0;
    m_fields->clear();
    m_prompt->clear();
    m_promptText.clear();
}

void CDateTimePage2::OnOffsetRadio()
{
    if (m_noOffset->isChecked()) {
        m_amount->setText(QStringLiteral("0"));
        ClearInput();
    }
    Enable();
}

void CDateTimePage2::OnInputCheck()
{
    if (m_input->isChecked()) {
        m_promptText = LoadResString(UnitPromptId(m_unit->currentIndex()));
        if (m_kind->currentIndex() == 0)
            m_prompt->setText(m_promptText);
    } else {
        ClearInput();
    }
    Enable();
}

void CDateTimePage2::OnUnit()
{
    if (m_input->isChecked()) {
        m_promptText = LoadResString(UnitPromptId(m_unit->currentIndex()));
        if (m_kind->currentIndex() == 0)
            m_prompt->setText(m_promptText);
    }
    Enable();
}

void CDateTimePage2::OnKind()
{
    if (m_kind->currentIndex() == 0) {
        m_fields->clear();
        m_prompt->setText(m_promptText);
        Enable();
        m_lastKind = 0;
        return;
    }
    if (g_DatabaseLink.m_mode == 1) {
        AppMessageBox(63081, MB_OK | MB_ICONINFORMATION);
        m_kind->setCurrentIndex(m_lastKind);
        return;
    }
    if (!g_DatabaseLink.IsConnected()) {
        QString field;
        if (!RunDataSourceWizard(this, g_DatabaseLink, true, field) || !g_DatabaseLink.IsConnected()) {
            m_kind->setCurrentIndex(m_lastKind);
            return;
        }
        m_variable.m_inputName = field;
    }
    FillFields();
    m_prompt->setText(m_fields->currentText());
    Enable();
    m_lastKind = 1;
}

void CDateTimePage2::OnSetActive()
{
    if (Sheet())
        Sheet()->SetWizardButtons(CVariableSheet::kBack | CVariableSheet::kFinish);
}

bool CDateTimePage2::OnKillActive()
{
    if (m_offset->isChecked()) {
        int amount = 0;
        if (!ReadRangedInt(m_amount, m_unit->currentIndex() == CDateTime::kWeeks ? -306783378 : INT_MIN,
                           m_unit->currentIndex() == CDateTime::kWeeks ? 306783378 : INT_MAX, amount))
            return false;
        m_variable.m_offsetUnit = m_unit->currentIndex();
        m_variable.m_fixedOffset = m_variable.m_offsetUnit == CDateTime::kWeeks ? amount * 7 : amount;
    } else {
        m_variable.m_fixedOffset = 0;
    }
    m_variable.m_offsetInput = m_input->isChecked() ? 1 : 0;
    if (m_variable.m_offsetInput) {
        m_variable.m_inputKind = m_kind->currentIndex() == 1 ? 2 : 1;
        m_variable.m_inputName = m_kind->currentIndex() == 1 ? m_fields->currentText() : QString();
        m_variable.SetPrompt(m_prompt->text());
    }
    return true;
}
