/*
 * Runs the printer settings dialog on working copies of the printer's name and settings, taken
 * when the dialog is first shown. DoDataExchange moves values between the controls and the page's
 * members in either direction, and ReadControls carries them on into m_settings. From there they
 * reach the printer through ApplySettings, which the maintenance commands call before they act, or
 * go back to the caller through the callback installed at the end, once OK is pressed. A change of
 * media handling or backfeed is read into the members first and then passes through
 * UpdateControls, which adjusts the dependent members and writes them all back to the controls.
 * The speed lists depend on m_model, so they are filled after the model has been looked up.
 */
#include "printing/ui/PrinterPage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "app/ui/DataExchange.h"
#include "app/ui/WarnSettingDlg.h"
#include "design/FormControls.h"
#include "design/core/GuideCtrl.h"
#include "model/Helpers.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "printing/ui/CalibrationOptionsDlg.h"
#include "printing/ui/MediaSelection.h"
#include "printing/ui/QueuePropertiesDlg.h"
#include "printing/ui/SendZPLCommand.h"
#include "printing/ui/SpinButton.h"

namespace
{

// Holds the flag that switches off the warning about modified settings, which ApplySettings reads
// and writes.
const QString kSection = QStringLiteral("PrinterSettings");

// The position of an item in the list is the value that ExchangeIndex stores, so the order of the
// items passed in is part of the settings' meaning. New items belong at the end.
QComboBox* MakeCombo(QWidget* parent, int id, const QStringList& items = {})
{
    QComboBox* combo = Numbered(new QComboBox(parent), id);
    combo->addItems(items);
    return combo;
}

QLineEdit* MakeEdit(QWidget* parent, int id)
{
    QLineEdit* edit = Numbered(new QLineEdit(parent), id);
    edit->setMaximumWidth(90);
    return edit;
}

// An index combo to its value field; a value that names no item (media
// handling 5 of older labels) shows none and is kept.
void ExchangeIndex(bool save, QComboBox* combo, int& value)
{
    if (!save)
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
    else if (combo->currentIndex() >= 0)
        value = combo->currentIndex();
}

// The direction follows the flag as in the other exchange helpers: true reads the control into the
// value, false shows the value.
void ExchangeCheck(bool save, QCheckBox* check, bool& value)
{
    if (save)
        value = check->isChecked();
    else
        check->setChecked(value);
}

// The limits are checked only when reading. Showing a value succeeds even when it lies outside
// them, so a stored number out of range appears as it is and is checked at the next read.
bool ExchangeInt(bool save, QLineEdit* edit, int& value, int minimum, int maximum)
{
    if (!save) {
        edit->setText(QString::number(value));
        return true;
    }
    return DataExchange::GetInt(edit, value, minimum, maximum);
}

// The maintenance commands that apply the edited settings first, with their
// success messages (none for some).
struct Command {
    // The control number of the button, which is also the key OnCommand searches for.
    int id;
    // Only marked for translation here; the constructor passes it through tr() when it makes the
    // button.
    const char* text;
    // Null means that success is not reported, as for Feed Label and Return Configuration.
    const char* success;
    // Called on the page's printer; the success message appears only when it returns true.
    bool (CPrinter::*run)();
};
// The table feeds both the button grid in the constructor and the lookup in OnCommand, so a new
// row gets its button and its handling without further code.
const Command kCommands[] = {
    { 1695, QT_TRANSLATE_NOOP("CPrinterPage", "&Calibrate"), "Printer calibrated successfully.", &CPrinter::Calibrate },
    { 1696, QT_TRANSLATE_NOOP("CPrinterPage", "Print &Configuration"), "Printer configuration printed successfully.",
      &CPrinter::PrintConfiguration },
    { 1494, QT_TRANSLATE_NOOP("CPrinterPage", "&Test Page"), "Testpage printed successfully.", &CPrinter::PrintTestPage },
    { 1010, QT_TRANSLATE_NOOP("CPrinterPage", "&Feed Label"), nullptr, &CPrinter::FeedLabel },
    { 1005, QT_TRANSLATE_NOOP("CPrinterPage", "Return Confi&guration"), nullptr, &CPrinter::ReturnConfiguration },
    { 1562, QT_TRANSLATE_NOOP("CPrinterPage", "&Reset Printer"), "Printer reset successfully.", &CPrinter::ResetPrinter },
    { 1413, QT_TRANSLATE_NOOP("CPrinterPage", "Factory &Defaults"), "Printer set to factory default successfully.",
      &CPrinter::RestoreFactoryDefaults },
};

} // namespace

// Builds the controls and their layout only. The printer's values, the speed names and the spin
// ranges are filled in by OnInitDialog on the first show.
CPrinterPage::CPrinterPage(CPrinter& printer, QWidget* parent)
    : QDialog(parent)
    , m_printer(printer)
{
    setObjectName(QStringLiteral("319"));
    setWindowTitle(tr("Printer Settings"));

    m_printers = MakeCombo(this, 1560);
    m_printers->setMinimumWidth(220);
    // Index 0 must stay direct thermal: UpdateControls sets that value for models that can print
    // no other way.
    m_method = MakeCombo(this, 1604, { tr("Direct thermal"), tr("Thermal transfer") });
    // The three speed lists are kept in the order print, slew, backfeed; FillSpeedCombos and
    // ReadControls list the settings in the same order. They stay empty here because their names
    // come from the printer model.
    m_speeds[0] = MakeCombo(this, 1504);
    m_speeds[1] = MakeCombo(this, 1622);
    m_speeds[2] = MakeCombo(this, 1623);
    m_densityEdit = MakeEdit(this, 1505);
    m_densitySpin = Numbered(new CSpinButton(m_densityEdit, this), 1603);
    m_relative = Numbered(new QRadioButton(tr("Re&lative"), this), 1644);
    m_absolute = Numbered(new QRadioButton(tr("A&bsolute"), this), 1643);
    // The group makes the two buttons exclude each other, so DoDataExchange needs to check just
    // one of them and the other is cleared.
    auto* densityGroup = new QButtonGroup(this);
    densityGroup->addButton(m_relative);
    densityGroup->addButton(m_absolute);
    m_directionCombo = MakeCombo(this, 1558, { tr("Normal"), tr("Inverted") });
    // UpdateControls tests these positions by number: 0 is tear-off, 3 the cutter and 4 the
    // applicator. Reordering the list would change what stored settings mean.
    m_issueCombo = MakeCombo(this, 1595, { tr("Tear-off"), tr("Rewind"), tr("Peel-off"), tr("Cutter"), tr("Applicator") });
    m_pauseCheck = Numbered(new QCheckBox(tr("&Pause after cut"), this), 1619);
    m_cutEdit = MakeEdit(this, 1621);
    m_cutSpin = Numbered(new CSpinButton(m_cutEdit, this), 1628);
    m_backfeedCombo = MakeCombo(this, 1598,
                                { tr("Normal"), tr("After printing"), tr("Before printing"), tr("Percentage"), tr("Off") });
    m_backfeedEdit = MakeEdit(this, 1120);
    m_backfeedSpin = Numbered(new CSpinButton(m_backfeedEdit, this), 1602);
    m_tearOffEdit = MakeEdit(this, 1625);
    m_tearOffSpin = Numbered(new CSpinButton(m_tearOffEdit, this), 1629);
    m_offsetXEdit = MakeEdit(this, 1118);
    m_offsetXSpin = Numbered(new CSpinButton(m_offsetXEdit, this), 1605);
    m_offsetYEdit = MakeEdit(this, 1125);
    m_offsetYSpin = Numbered(new CSpinButton(m_offsetYEdit, this), 1606);
    for (QLineEdit* edit : { m_offsetXEdit, m_offsetYEdit })
        DataExchange::AddLeadingZero(edit);
    m_unitX = Numbered(new QLabel(tr("mm"), this), 1019);
    m_unitY = Numbered(new QLabel(tr("mm"), this), 1020);
    m_mirrorCheck = Numbered(new QCheckBox(tr("&Mirror image"), this), 1642);
    m_fileCheck = Numbered(new QCheckBox(tr("Offer printing to a &file"), this), 1026);
    m_hint = Numbered(new QLabel(this), 1620);
    m_hint->setWordWrap(true);
    m_hidden = Numbered(new QLabel(this), 1188);
    m_hidden->hide();
    m_wizard = Numbered(new QPushButton(tr("Label Set-up &Wizard..."), this), 1709);

    // Each button made here sends its own number to OnCommand. The number is captured by value
    // because the connection outlives this call. With auto-default off, Enter in an edit field
    // goes to OK and does not start a printer command.
    auto button = [this](int id, const QString& text) {
        QPushButton* b = Numbered(new QPushButton(text, this), id);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        return b;
    };
    // With an edit and its arrows side by side.
    auto pair = [this](QLineEdit* edit, CSpinButton* spin, QLabel* unit = nullptr) {
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        row->addWidget(edit);
        row->addWidget(spin);
        if (unit)
            row->addWidget(unit);
        row->addStretch();
        return box;
    };

    auto* printerBox = new QGroupBox(tr("Printer"), this);
    auto* printerGrid = new QGridLayout(printerBox);
    printerGrid->addWidget(new QLabel(tr("&Printer:"), this), 0, 0);
    printerGrid->addWidget(m_printers, 0, 1, 1, 3);
    printerGrid->addWidget(button(1134, tr("C&hoose Printer...")), 1, 1);
    printerGrid->addWidget(button(1135, tr("&Update Printers")), 1, 2);
    printerGrid->addWidget(button(1137, tr("Pr&operties...")), 1, 3);
    printerGrid->addWidget(button(1136, tr("Print &Set-up...")), 2, 3);
    printerGrid->addWidget(m_fileCheck, 2, 1, 1, 2);

    auto* printBox = new QGroupBox(tr("Printing"), this);
    auto* printGrid = new QGridLayout(printBox);
    // A label and its field share a row: the counter goes up only in the call that places the last
    // widget of that row. A widget added to a row has to go before that call.
    int row = 0;
    printGrid->addWidget(new QLabel(tr("Print &method:"), this), row, 0);
    printGrid->addWidget(m_method, row++, 1, 1, 2);
    printGrid->addWidget(new QLabel(tr("Print &speed:"), this), row, 0);
    printGrid->addWidget(m_speeds[0], row++, 1, 1, 2);
    printGrid->addWidget(new QLabel(tr("S&lew speed:"), this), row, 0);
    printGrid->addWidget(m_speeds[1], row++, 1, 1, 2);
    printGrid->addWidget(new QLabel(tr("Backfeed s&peed:"), this), row, 0);
    printGrid->addWidget(m_speeds[2], row++, 1, 1, 2);
    printGrid->addWidget(new QLabel(tr("&Darkness:"), this), row, 0);
    printGrid->addWidget(pair(m_densityEdit, m_densitySpin), row, 1);
    auto* radios = new QHBoxLayout;
    radios->addWidget(m_relative);
    radios->addWidget(m_absolute);
    printGrid->addLayout(radios, row++, 2);
    printGrid->addWidget(new QLabel(tr("Print dir&ection:"), this), row, 0);
    printGrid->addWidget(m_directionCombo, row++, 1, 1, 2);
    printGrid->addWidget(new QLabel(tr("Offset &across:"), this), row, 0);
    printGrid->addWidget(pair(m_offsetXEdit, m_offsetXSpin, m_unitX), row++, 1, 1, 2);
    printGrid->addWidget(new QLabel(tr("Offset do&wn:"), this), row, 0);
    printGrid->addWidget(pair(m_offsetYEdit, m_offsetYSpin, m_unitY), row++, 1, 1, 2);
    printGrid->addWidget(m_mirrorCheck, row++, 1, 1, 2);

    auto* mediaBox = new QGroupBox(tr("Media"), this);
    auto* mediaGrid = new QGridLayout(mediaBox);
    row = 0;
    mediaGrid->addWidget(new QLabel(tr("Media &handling:"), this), row, 0);
    mediaGrid->addWidget(m_issueCombo, row++, 1);
    mediaGrid->addWidget(m_pauseCheck, row++, 1);
    mediaGrid->addWidget(new QLabel(tr("Cut &interval:"), this), row, 0);
    mediaGrid->addWidget(pair(m_cutEdit, m_cutSpin), row++, 1);
    mediaGrid->addWidget(new QLabel(tr("&Backfeed:"), this), row, 0);
    mediaGrid->addWidget(m_backfeedCombo, row++, 1);
    mediaGrid->addWidget(pair(m_backfeedEdit, m_backfeedSpin), row++, 1);
    mediaGrid->addWidget(new QLabel(tr("&Tear-off adjust:"), this), row, 0);
    mediaGrid->addWidget(pair(m_tearOffEdit, m_tearOffSpin), row++, 1);
    mediaGrid->addWidget(m_hint, row++, 0, 1, 2);
    mediaGrid->addWidget(m_hidden, row++, 0, 1, 2);
    mediaGrid->addWidget(m_wizard, row++, 0, 1, 2);

    auto* commandBox = new QGroupBox(tr("Printer commands"), this);
    auto* commandGrid = new QGridLayout(commandBox);
    // Four buttons to a row, with the count running on into the second loop. The seven table
    // commands take places 0 to 6, so the next button lands at 7 / 4 = row 1, 7 % 4 = column 3,
    // and the last two start row 2.
    int n = 0;
    for (const Command& c : kCommands) {
        commandGrid->addWidget(button(c.id, tr(c.text)), n / 4, n % 4);
        ++n;
    }
    for (const auto& [id, text] : { std::pair { 1004, tr("Media &Tracking...") }, std::pair { 1006, tr("Calibration &Options...") },
                                    std::pair { 1007, tr("Send &ZPL...") } }) {
        commandGrid->addWidget(button(id, text), n / 4, n % 4);
        ++n;
    }

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CPrinterPage::accept);
    connect(cancel, &QPushButton::clicked, this, &CPrinterPage::reject);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(ok);
    okRow->addWidget(cancel);

    auto* columns = new QHBoxLayout;
    columns->addWidget(printBox);
    columns->addWidget(mediaBox);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerBox);
    layout->addLayout(columns);
    layout->addWidget(commandBox);
    layout->addLayout(okRow);

    // The signals activated and clicked come from the user's actions, not from setCurrentIndex or
    // setChecked. That lets the page fill and reset its controls without calling these handlers
    // again.
    connect(m_printers, &QComboBox::activated, this, &CPrinterPage::OnPrinterChosen);
    connect(m_relative, &QRadioButton::clicked, this, &CPrinterPage::OnDensityMode);
    connect(m_absolute, &QRadioButton::clicked, this, &CPrinterPage::OnDensityMode);
    connect(m_issueCombo, &QComboBox::activated, this, &CPrinterPage::OnMediaChanged);
    connect(m_backfeedCombo, &QComboBox::activated, this, &CPrinterPage::OnMediaChanged);
    connect(m_wizard, &QPushButton::clicked, this, &CPrinterPage::OnLabelWizard);
}

int CPrinterPage::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// The set-up runs on the first show alone, before the base class handles the event. Repeating it
// on a later show would overwrite what the user has edited with the printer's stored values.
void CPrinterPage::showEvent(QShowEvent* event)
{
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

// Stored offsets are tenths of a millimetre and an inch is 254 of them, so dividing by 2.54 gives
// hundredths of an inch. 254 becomes 100 and shows as 1 inch; 25 shows as 2.5 in millimetres. In
// inches, -1 gives -0.39, which rounds to negative zero and is turned into plain 0.
QString CPrinterPage::FormatOffset(int tenths, bool inches)
{
    // Rounded to the nearest shown step on both sides of zero.
    const double value = inches ? std::round(tenths / 2.54) / 100 : tenths / 10.0;
    // No "-0" for a small negative offset in inches.
    return DataExchange::FormatDouble(value == 0 ? 0.0 : value);
}

// The order matters. The unit must be known before the first exchange formats the offsets, the
// model before the speed lists are filled, and m_initialised is set last so that UpdateControls
// leaves the stored cut interval alone this once.
void CPrinterPage::OnInitDialog()
{
    m_printerName = m_printer.GetPrinterName();
    // A copy, so edits do not touch the printer until ApplySettings. ReadControls overwrites only
    // the fields that have a control here; anything else in the structure goes back as it came.
    m_settings = m_printer.GetSettings();

    const tagPRINTERSETTINGS& s = m_settings;
    m_printMethod = s.printMethod;
    m_density = s.printDensity;
    m_densityAbsolute = s.densityAbsolute;
    m_direction = s.printDirection;
    m_issueMode = s.issueMode;
    m_pauseAfterCut = s.pauseAfterCut != 0;
    m_cutInterval = s.cutInterval;
    m_backfeedMode = s.backfeedMode;
    m_backfeedAdjust = s.backfeedAdjust;
    m_tearOffAdjust = s.tearOffAdjust;
    m_offsetX = s.printOffsetX;
    m_offsetY = s.printOffsetY;
    m_mirror = s.mirrorImage != 0;
    m_printToFile = g_PrintToFile != 0;
    m_inches = g_GuideCtrl.m_displayUnit == 1;
    if (m_inches) {
        m_unitX->setText(tr("inches"));
        m_unitY->setText(tr("inches"));
    }

    DoDataExchange(false);
    FillPrinterCombo();
    m_model = m_printer.FindModel();

    // These ranges repeat the limits in DoDataExchange and must be changed together with them, or
    // the arrows could reach a value that reading then refuses. The darkness range also changes in
    // OnDensityMode.
    m_densitySpin->SetRange(m_densityAbsolute ? 0 : -30, 30);
    m_cutSpin->SetRange(0, 9999);
    m_backfeedSpin->SetRange(0, 100);
    m_tearOffSpin->SetRange(-64, 64);
    m_offsetXSpin->SetRange(-9999, 9999);
    m_offsetYSpin->SetRange(-120, 120);
    for (CSpinButton* spin : { m_offsetXSpin, m_offsetYSpin })
        spin->SetStep(m_inches ? 0.01 : 0.1);

    FillSpeedCombos();
    m_wizard->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    UpdateControls();
    m_initialised = true;
}

// A printer name that is not in the installed list selects nothing, since findText gives -1.
// m_printerName keeps the name all the same.
void CPrinterPage::FillPrinterCombo()
{
    m_printers->clear();
    m_printers->addItems(CPrinterBase::EnumInstalledPrinters());
    m_printers->setCurrentIndex(m_printers->findText(m_printerName));
}

// A stored speed is an index into the model's names. With five names, a stored 7 shows no
// selection; without a model the lists stay empty. In both cases ReadControls finds no current
// item and leaves the stored speed as it was.
void CPrinterPage::FillSpeedCombos()
{
    const int values[3] = { m_settings.printSpeed, m_settings.slewSpeed, m_settings.backfeedSpeed };
    for (int i = 0; i < 3; ++i) {
        m_speeds[i]->clear();
        if (m_model)
            m_speeds[i]->addItems(m_model->speedNames);
        m_speeds[i]->setCurrentIndex(values[i] < m_speeds[i]->count() ? values[i] : -1);
    }
}

// The limit applies to the number as typed, in the unit on show. In inches, 4 tenths of a
// millimetre show as 0.02, which would read back as 0.02 * 254 = 5.08, so 5. Comparing the text
// with the one last shown prevents that drift when the user has changed nothing.
bool CPrinterPage::ExchangeOffset(bool save, QLineEdit* edit, QString& shown, int& tenths, double limit)
{
    if (!save) {
        shown = FormatOffset(tenths, m_inches);
        edit->setText(shown);
        return true;
    }
    // An offset left as shown keeps its stored tenths: the shown value is
    // rounded and would move it.
    if (edit->text() == shown)
        return true;
    double value = 0;
    if (!DataExchange::GetDouble(edit, value, -limit, limit))
        return false;
    // The nearest tenth, once the binary noise of the typed decimals is gone
    // (2.55 mm is 25.499999... tenths).
    tenths = int(std::lround(std::round(value * (m_inches ? 254 : 10) * 1e6) / 1e6));
    return true;
}

// Reading stops at the first field that fails, and the members before it have by then taken their
// new values. m_settings is not touched here, so a failed read leaves the settings structure
// whole.
bool CPrinterPage::DoDataExchange(bool save)
{
    ExchangeIndex(save, m_method, m_printMethod);
    // The darkness mode is exchanged before the darkness itself because it decides the lower limit
    // of the check that follows.
    if (save)
        m_densityAbsolute = m_absolute->isChecked() ? 1 : 0;
    else
        (m_densityAbsolute ? m_absolute : m_relative)->setChecked(true);
    // A relative darkness may lighten: it runs from -30.
    if (!ExchangeInt(save, m_densityEdit, m_density, m_densityAbsolute ? 0 : -30, 30))
        return false;
    ExchangeIndex(save, m_directionCombo, m_direction);
    ExchangeIndex(save, m_issueCombo, m_issueMode);
    ExchangeCheck(save, m_pauseCheck, m_pauseAfterCut);
    if (!ExchangeInt(save, m_cutEdit, m_cutInterval, 0, 9999))
        return false;
    ExchangeIndex(save, m_backfeedCombo, m_backfeedMode);
    if (!ExchangeInt(save, m_backfeedEdit, m_backfeedAdjust, 0, 100))
        return false;
    if (!ExchangeInt(save, m_tearOffEdit, m_tearOffAdjust, -64, 64))
        return false;
    if (!ExchangeOffset(save, m_offsetXEdit, m_offsetXShown, m_offsetX, 9999))
        return false;
    if (!ExchangeOffset(save, m_offsetYEdit, m_offsetYShown, m_offsetY, 120))
        return false;
    ExchangeCheck(save, m_mirrorCheck, m_mirror);
    ExchangeCheck(save, m_fileCheck, m_printToFile);
    return true;
}

// Copies the members into m_settings only after every field has been read, so on false the
// structure still holds its earlier values.
bool CPrinterPage::ReadControls()
{
    if (!DoDataExchange(true))
        return false;
    tagPRINTERSETTINGS& s = m_settings;
    s.printMethod = m_printMethod;
    // The speeds are not part of DoDataExchange and are read straight from their lists. A list
    // without a selection leaves its stored speed unchanged.
    int* speeds[3] = { &s.printSpeed, &s.slewSpeed, &s.backfeedSpeed };
    for (int i = 0; i < 3; ++i)
        if (m_speeds[i]->currentIndex() >= 0)
            *speeds[i] = m_speeds[i]->currentIndex();
    s.printDensity = m_density;
    s.densityAbsolute = m_densityAbsolute;
    s.printDirection = m_direction;
    s.issueMode = m_issueMode;
    s.pauseAfterCut = m_pauseAfterCut ? 1 : 0;
    s.cutInterval = m_cutInterval;
    s.backfeedMode = m_backfeedMode;
    s.backfeedAdjust = m_backfeedAdjust;
    s.tearOffAdjust = m_tearOffAdjust;
    s.mirrorImage = m_mirror ? 1 : 0;
    s.printOffsetX = m_offsetX;
    s.printOffsetY = m_offsetY;
    return true;
}

bool CPrinterPage::ApplySettings()
{
    if (!ReadControls())
        return true;
    // Nothing is sent, and no warning shown, when neither the printer nor a setting has changed.
    // Printer names that differ only in upper and lower case count as the same.
    if (m_printerName.compare(m_printer.GetPrinterName(), Qt::CaseInsensitive) == 0 && !m_printer.SettingsDiffer(m_settings))
        return true;
    // The warning is on unless the profile says otherwise. The choice not to see it again is
    // stored only when the user also confirms; after Cancel the printer keeps its settings and the
    // warning stays on.
    if (Profile::GetInt(kSection, QStringLiteral("PrinterSettingModifiedWarning"), 1) == 1) {
        CWarnSettingExDlg warning(63454, QStringLiteral("PrinterSettingModifiedWarning"), this);
        if (warning.DoModal() != IDOK)
            return true;
        if (warning.m_doNotShowAgain)
            Profile::WriteInt(kSection, QStringLiteral("PrinterSettingModifiedWarning"), 0);
    }
    m_printer.ConfigurePrinter(m_printerName, m_settings);
    return true;
}

// Works on the members and ends by writing them to the controls, so text that has been typed but
// not read is replaced. OnMediaChanged reads the controls first for this reason.
void CPrinterPage::UpdateControls()
{
    // True for the cutter and the applicator.
    const bool cut = m_issueMode == 3 || m_issueMode == 4;
    if (m_model && m_model->directThermalOnly) {
        m_printMethod = 0;
        m_method->setEnabled(false);
    } else {
        m_method->setEnabled(true);
        m_hint->setText(LoadResString(63290));
    }
    if (cut) {
        m_pauseCheck->show();
    } else {
        // Cleared as well as hidden, so that a tick the user can no longer see is not carried into
        // the settings.
        m_pauseAfterCut = false;
        m_pauseCheck->hide();
        m_hint->setText(LoadResString(63291));
    }
    // Skipped during set-up, so that the printer's own interval is shown when the page opens. On
    // later calls the interval becomes 1 for the cutter and applicator and 0 for the other modes.
    if (m_initialised)
        m_cutInterval = cut ? 1 : 0;
    m_backfeedEdit->setVisible(m_backfeedMode == 3);
    m_backfeedSpin->setVisible(m_backfeedMode == 3);
    m_backfeedMode = m_issueMode == 3 ? 1 : m_issueMode == 4 ? 2 : 0;
    m_hidden->hide();
    const bool tearOff = m_issueMode == 0 || cut;
    m_tearOffEdit->setEnabled(tearOff);
    m_tearOffSpin->setEnabled(tearOff);
    Control<QPushButton>(1007)->setEnabled(true);
    // Has to come last: the members changed above reach the controls only through this exchange.
    DoDataExchange(false);
}

// Context 0 stands for the page as a whole and is replaced by the page's own help number. The
// number used is returned.
int CPrinterPage::OnHelpInfo(int contextId)
{
    const int context = contextId ? contextId : 98461;
    ShowHelp(context);
    return context;
}

// F1 ends here and is not passed on to the base class; other keys keep the usual dialog behaviour.
void CPrinterPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        OnHelpInfo(0);
        return;
    }
    QDialog::keyPressEvent(event);
}

// If a field cannot be read the page stays open. The choice to print to a file is global and not
// part of m_settings, so it is stored here, on OK only.
void CPrinterPage::accept()
{
    if (!ReadControls())
        return;
    g_PrintToFile = m_printToFile ? 1 : 0;
    QDialog::accept();
}

void CPrinterPage::OnCommand(int id)
{
    // The table commands share one path: apply the edits, run, report. The numbers below need
    // steps of their own.
    for (const Command& c : kCommands)
        if (c.id == id) {
            ApplySettings();
            if ((m_printer.*c.run)() && c.success)
                AppMessageBoxText(QString::fromLatin1(c.success), MB_OK | MB_ICONINFORMATION);
            return;
        }
    // Media tracking, calibration options, sending and driver properties apply the edited settings
    // first. Page set-up, choosing a printer and updating the definitions do not.
    switch (id) {
    case 1004: {
        ApplySettings();
        MediaSelection dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            m_printer.SetMediaTracking(dialog.m_choice == 1);
        break;
    }
    case 1006: {
        ApplySettings();
        CalibrationOptionsDlg dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            m_printer.SetMediaFeedActions(dialog.GetFlags());
        break;
    }
    case 1007:
        ApplySettings();
        OnSendCommand();
        break;
    case 1137:
        ApplySettings();
        m_printer.ShowDriverProperties(this);
        break;
    case 1136:
        OnPageSetup();
        break;
    case 1134:
        OnSelectDriver();
        break;
    case 1135:
        OnUpdatePrinters();
        break;
    default:
        break;
    }
}

// A chosen file takes precedence: the typed command is sent only when the dialog returns no file
// name.
void CPrinterPage::OnSendCommand()
{
    SendZPLCommand dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.m_file.isEmpty()) {
        m_printer.SendCommand(dialog.m_command);
        return;
    }
    // The file may have gone since it was chosen.
    if (!QFileInfo::exists(dialog.m_file)) {
        ShowMessage({ 63011, FormatResString(63011, { dialog.m_file }), MB_OK | MB_ICONWARNING, 63011 });
        return;
    }
    m_printer.SendFile(dialog.m_file);
}

// Choosing the current printer again does nothing. When the user declines the warning the list
// goes back to the previous name, since the combo box has already moved. Otherwise only
// m_printerName changes; the printer itself is configured later by ApplySettings.
void CPrinterPage::OnPrinterChosen(int index)
{
    const QString chosen = m_printers->itemText(index);
    if (chosen == m_printerName)
        return;
    if (g_PrinterSelectionWarning) {
        CWarnSettingExDlg warning(63451, QStringLiteral("PrinterSelectionWarning"), this);
        if (warning.DoModal() != IDOK) {
            m_printers->setCurrentIndex(m_printers->findText(m_printerName));
            return;
        }
        if (warning.m_doNotShowAgain)
            g_PrinterSelectionWarning = 0;
    }
    m_printerName = chosen;
}

// The spin range is changed before the controls are read, so arrows and check agree on the new
// mode. Going to absolute with -12 puts 0 in the field; text that is not a number is left as it
// stands.
void CPrinterPage::OnDensityMode()
{
    const bool absolute = m_absolute->isChecked();
    // Going absolute, a lightening darkness becomes 0 before the range checks it.
    bool ok = false;
    if (absolute && m_densityEdit->text().trimmed().toInt(&ok) < 0 && ok)
        m_densityEdit->setText(QStringLiteral("0"));
    m_densitySpin->SetRange(absolute ? 0 : -30, 30);
    DoDataExchange(true);
}

void CPrinterPage::OnMediaChanged()
{
    if (!DoDataExchange(true))
        return;
    UpdateControls();
}

void CPrinterPage::OnSelectDriver()
{
    if (!m_printer.SelectDriver(this))
        return;
    // The choice is made in the printer object, so the name is taken back from there before the
    // list is filled and the matching entry selected.
    m_printerName = m_printer.GetPrinterName();
    FillPrinterCombo();
}

// Loads twice, first into a throwaway object. If that trial fails, the || stops the condition
// there and the page's printer is not loaded at all.
void CPrinterPage::OnUpdatePrinters()
{
    if (AppMessageBoxText(tr("Are you sure to update printers for the selected company?"), MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    // The page offers no company: the definitions directly in "Printers".
    const QString path = m_printer.SetCompany(QString());
    if (path.isEmpty())
        return;
    // The file is read whole on the side first: a file that breaks half-way
    // leaves the printer's models, and the model the page holds, as they were.
    CPrinterBase trial;
    if (trial.LoadPrinterDefinitions(path, false) <= 0 || m_printer.LoadPrinterDefinitions(path, false) <= 0)
        return;
    // The model is looked up afresh because the printer's definitions have just been loaded again.
    // The speed names and the direct-thermal restriction come from it, so both refreshes must
    // follow.
    m_model = m_printer.FindModel();
    FillSpeedCombos();
    UpdateControls();
}

void CPrinterPage::OnPageSetup()
{
    QPrinter printer;
    printer.setPrinterName(m_printerName);
    QPageSetupDialog dialog(&printer, this);
    dialog.exec();
}

// The command is queued, so it runs after this handler has returned and the page has been closed.
// The page closes as if cancelled, and the caller gets no settings back from it.
void CPrinterPage::OnLabelWizard()
{
    QMetaObject::invokeMethod(qApp, [] { SendMainWindowCommand(32949); }, Qt::QueuedConnection);
    reject();
}

// Gives the printer class its dialogs as callbacks. The caller's name and settings are written
// only after OK; on Cancel they keep their values.
void InstallPrinterSettingsDialogs()
{
    CPrinter::SetSettingsPageDialog([](CPrinter& printer, QWidget* parent, QString& name, tagPRINTERSETTINGS& settings) {
        CPrinterPage page(printer, parent);
        if (page.DoModal() != IDOK)
            return false;
        name = page.m_printerName;
        settings = page.m_settings;
        return true;
    });
    CPrinter::SetQueuePropertiesDialog([](QWidget* parent, const Spooler::QueueInfo& info) {
        CQueuePropertiesDlg dialog(info, parent);
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}
