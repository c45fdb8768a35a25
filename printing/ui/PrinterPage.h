#pragma once

#include <QDialog>
#include <QString>

#include "printing/PrinterSettings.h"

class CPrinter;
class CSpinButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct tagPRINTERDATA;

// The printer settings (template 319): it edits a copy of the printer name
// and of the 16 settings, which CPrinter::EditSettings takes on OK. Its
// buttons run the maintenance commands on the printer, most of them after
// applying the edited settings. Controls are found by their ids (object names).
class CPrinterPage : public QDialog
{
    Q_OBJECT
public:
    explicit CPrinterPage(CPrinter& printer, QWidget* parent = nullptr);

    // Shows the page modally: IDOK or IDCANCEL.
    int DoModal();
    // OK: the page ends only when its controls read back.
    void accept() override;

    // The validated controls into the settings; false (its message shown)
    // when a value is refused.
    bool ReadControls();
    // The edited values onto the printer, after warning 63454 when they differ
    // and the warning is on; a refused warning leaves the printer as it was.
    // Always true: the command that asked goes on either way.
    bool ApplySettings();
    // The dependency rules between media handling, cutting and backfeed.
    void UpdateControls();
    // F1: the help of the request, or the page's own when it names none.
    int OnHelpInfo(int contextId);

    template <class T> T* Control(int id) const { return findChild<T*>(QString::number(id)); }

    QString m_printerName;
    tagPRINTERSETTINGS m_settings;
    const tagPRINTERDATA* m_model = nullptr;

    // The value fields of the controls.
    int m_printMethod = 0;      // 1604
    int m_density = 0;          // 1505
    int m_densityAbsolute = 1;  // 1644 (0, relative) or 1643 (1, absolute)
    int m_direction = 0;        // 1558
    int m_issueMode = 0;        // 1595
    bool m_pauseAfterCut = false; // 1619
    int m_cutInterval = 0;      // 1621
    int m_backfeedMode = 0;     // 1598
    int m_backfeedAdjust = 0;   // 1120
    int m_tearOffAdjust = 0;    // 1625
    int m_offsetX = 0;          // 1118, tenths of a millimetre
    int m_offsetY = 0;          // 1125, tenths of a millimetre
    bool m_mirror = false;      // 1642
    bool m_printToFile = false; // 1026
    bool m_inches = false;      // offsets shown in inches
    bool m_initialised = false;

    // An offset in tenths of a millimetre as the page shows it: millimetres to
    // 0.1, or inches to 0.01.
    static QString FormatOffset(int tenths, bool inches);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog();
    // Value fields to the controls (save false) or back with the range checks
    // (save true: false, with the message shown, at the first refused value).
    bool DoDataExchange(bool save);
    bool ExchangeOffset(bool save, QLineEdit* edit, QString& shown, int& tenths, double limit);
    void FillPrinterCombo();
    void FillSpeedCombos();

    void OnCommand(int id);
    void OnPrinterChosen(int index);
    void OnDensityMode();
    void OnMediaChanged();
    void OnSelectDriver();
    void OnUpdatePrinters();
    void OnPageSetup();
    void OnLabelWizard();
    void OnSendCommand();

    CPrinter& m_printer;
    QComboBox* m_printers;
    QComboBox* m_method;
    QComboBox* m_speeds[3];
    QLineEdit* m_densityEdit;
    CSpinButton* m_densitySpin;
    QRadioButton* m_relative;
    QRadioButton* m_absolute;
    QComboBox* m_directionCombo;
    QComboBox* m_issueCombo;
    QCheckBox* m_pauseCheck;
    QLineEdit* m_cutEdit;
    CSpinButton* m_cutSpin;
    QComboBox* m_backfeedCombo;
    QLineEdit* m_backfeedEdit;
    CSpinButton* m_backfeedSpin;
    QLineEdit* m_tearOffEdit;
    CSpinButton* m_tearOffSpin;
    QLineEdit* m_offsetXEdit;
    CSpinButton* m_offsetXSpin;
    QLineEdit* m_offsetYEdit;
    CSpinButton* m_offsetYSpin;
    QCheckBox* m_mirrorCheck;
    QCheckBox* m_fileCheck;
    QLabel* m_hint;
    QLabel* m_hidden;
    QLabel* m_unitX;
    QLabel* m_unitY;
    QPushButton* m_wizard;
    // The offsets' texts as the page last showed them: an offset whose text
    // is unchanged keeps its stored tenths.
    QString m_offsetXShown;
    QString m_offsetYShown;
};

// The settings page for CPrinter::EditSettings, with the queue's properties.
void InstallPrinterSettingsDialogs();
