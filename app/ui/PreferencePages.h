#pragma once

#include <QString>
#include <QWidget>

#include "app/ui/ColourSwatch.h"
#include "model/LogFont.h"
#include "model/ui/FontPicker.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

// One page of the preference sheet. The sheet fills its public members before
// the page is first shown; the page's controls (named by their control ids)
// take them when it is first shown, and give them back when it is left or
// the sheet is closed with OK. Lengths are in the display unit in force when
// the sheet opened (m_inches).
class CPreferencePage : public QWidget
{
    Q_OBJECT
public:
    CPreferencePage(int templateId, const QString& caption, QWidget* parent = nullptr);

    int TemplateId() const { return m_templateId; }
    QString Caption() const { return m_caption; }
    bool IsInitialised() const { return m_initialised; }
    // Fills the controls from the members the first time.
    void EnsureInitialised();
    // Leaving the page: reads the controls back; false when a value is refused
    // (its message shown) and the page must stay.
    virtual bool OnKillActive();

    bool m_inches = false;

protected:
    virtual void OnInitDialog() = 0;
    // The controls back into the members, with their range checks.
    virtual bool ReadControls() { return true; }
    // "mm", or "inches" in inch mode.
    QString UnitText() const;
    // A unit label with its control id.
    QLabel* MakeUnitLabel(int id);

private:
    int m_templateId;
    QString m_caption;
    bool m_initialised = false;
};

// A control of a page is found by its id (its object name).
template <class T> T* PageControl(const QWidget* page, int id)
{
    return page->findChild<T*>(QString::number(id));
}

// Page 0, general (template 160).
class CPreferencePage1 : public CPreferencePage
{
    Q_OBJECT
public:
    explicit CPreferencePage1(QWidget* parent = nullptr);

    int m_rotationIndex = 1; // 1029: angle / 90
    double m_duplicateX = 5; // 1118
    double m_duplicateY = 5; // 1125
    unsigned m_variableOutline = 255; // swatch 1035, button 1036
    int m_undoLevels = 50; // 1171 with spin 1169
    bool m_optimiseOnSave = false; // 1630
    bool m_showVarRegions = false; // 1631
    int m_displayUnit = 0; // 1023: 0 millimetres, 1 inches
    bool m_storeRelativePaths = false; // 1691
    bool m_storePrinterSettings = true; // 1692
    bool m_checkPrinterUpdates = true; // 1738, always disabled
    long m_writeTimeout = 1000; // 1743
    long m_readTimeout = 8000; // 1744
    int m_thumbX = 128; // 1002 with spin 1005
    int m_thumbY = 128; // 1004 with spin 1003

    // Clicking 1630: with valid values, unchecked clears and disables 1631,
    // checked enables it.
    void OnOptimiseClicked();
    // Button 1036.
    bool OnChooseColour();
    CColourSwatch& Swatch() { return m_swatch; }

protected:
    void OnInitDialog() override;
    bool ReadControls() override;

private:
    QComboBox* m_angle;
    QLineEdit* m_dupX;
    QLineEdit* m_dupY;
    QSpinBox* m_undo;
    QCheckBox* m_optimise;
    QCheckBox* m_varRegions;
    QComboBox* m_units;
    QCheckBox* m_relative;
    QCheckBox* m_printerSettings;
    QCheckBox* m_updates;
    QLineEdit* m_write;
    QLineEdit* m_read;
    QSpinBox* m_thumbWidth;
    QSpinBox* m_thumbHeight;
    QWidget* m_colourControl;
    QLabel* m_unitX;
    QLabel* m_unitY;
    CColourSwatch m_swatch;
};

// Page 1, new lines (template 161).
class CPreferencePage2 : public CPreferencePage
{
    Q_OBJECT
public:
    explicit CPreferencePage2(QWidget* parent = nullptr);
    double m_thickness = 0.4; // 1013

protected:
    void OnInitDialog() override;
    bool ReadControls() override;

private:
    QLineEdit* m_edit;
    QLabel* m_unit;
};

// Page 2, new boxes (template 162, caption string 63028).
class CPreferencePage3 : public CPreferencePage
{
    Q_OBJECT
public:
    explicit CPreferencePage3(QWidget* parent = nullptr);
    double m_thickness = 0.4; // 1013
    bool m_fillInterior = false; // 1203

protected:
    void OnInitDialog() override;
    bool ReadControls() override;

private:
    QLineEdit* m_edit;
    QCheckBox* m_fill;
    QLabel* m_unit;
};

// Page 3, new text (template 170).
class CPreferencePage5 : public CPreferencePage
{
    Q_OBJECT
public:
    explicit CPreferencePage5(QWidget* parent = nullptr);

    int m_fontType = 1; // 1555 printer-resident (0), 1556 Windows font (1)
    CLogFont m_font;
    int m_faceIndex = -1; // the face last selected in 1164
    int m_minSize = 5; // a height; 1206 shows it in points
    int m_maxSize = 568; // 1207
    int m_horzJustify = 0; // 1079
    int m_vertJustify = 0; // 1080
    bool m_preserveLineBreaks = true; // 1208
    bool m_handleOverhang = true; // 1210
    bool m_handleUnderhang = true; // 1209
    bool m_addDescent = true; // 1211

    bool OnKillActive() override;
    void OnFontTypeClicked();
    void OnFaceSelectionChanged();
    void OnStyleChanged();
    void OnManageAllergens();

protected:
    void OnInitDialog() override;
    bool ReadControls() override;

private:
    FontPickerControls Controls() const;
    void ShowStyleControls();
    void FillPicker();
    void CopySizeItems();
    void ShowSizes();
    bool ReadSize(QComboBox* box, int& height);

    QRadioButton* m_printerFont;
    QRadioButton* m_windowsFont;
    QListWidget* m_faces;
    QComboBox* m_sizes;
    QComboBox* m_smallest;
    QComboBox* m_largest;
    QComboBox* m_style;
    QCheckBox* m_underline;
    QCheckBox* m_strikeOut;
    QLabel* m_styleLabel;
    QComboBox* m_horz;
    QComboBox* m_vert;
    QCheckBox* m_lineBreaks;
    QCheckBox* m_overhang;
    QCheckBox* m_underhang;
    QCheckBox* m_descent;
    QPushButton* m_allergens;
    QLabel* m_allergenPath;
    bool m_filling = false;
};

// Page 4, new barcodes (template 172).
class CPreferencePage6 : public CPreferencePage
{
    Q_OBJECT
public:
    explicit CPreferencePage6(QWidget* parent = nullptr);

    int m_type = -1; // 1179: the symbology, -1 none
    QString m_style; // 1162
    double m_height = 0; // 1007, in the display unit
    int m_calcChecksum = -1; // 1201
    int m_showHuman = -1; // 1198

    bool OnKillActive() override;
    void OnSymbologyChosen();
    void OnCheckClicked();

protected:
    void OnInitDialog() override;

private:
    void FillStyles();
    void ShowHeight(double tenths);
    void UpdateEnabling();

    QComboBox* m_symbology;
    QComboBox* m_styles;
    QLineEdit* m_heightEdit;
    QCheckBox* m_checksum;
    QCheckBox* m_human;
    QLabel* m_unit;
    bool m_filling = false;
};

// Page 5, new pictures (template 173).
class CPreferencePage8 : public CPreferencePage
{
    Q_OBJECT
public:
    explicit CPreferencePage8(QWidget* parent = nullptr);
    bool m_constrainStretching = true; // 1163

protected:
    void OnInitDialog() override;
    bool ReadControls() override;

private:
    QCheckBox* m_constrain;
};

// Page 6, the symbol font (template 200).
class CPreferencePage9 : public CPreferencePage
{
    Q_OBJECT
public:
    explicit CPreferencePage9(QWidget* parent = nullptr);
    CLogFont m_font;
    int m_faceIndex = -1;

    bool OnKillActive() override;
    void OnFaceSelectionChanged();

protected:
    void OnInitDialog() override;

private:
    QListWidget* m_faces;
    bool m_filling = false;
};

// Page 7, printing performance (template 571).
class PerformancePrefsPage : public CPreferencePage
{
    Q_OBJECT
public:
    explicit PerformancePrefsPage(QWidget* parent = nullptr);
    bool m_memoryMode = true; // 1757
    bool m_compression = true; // 1194
    bool m_graphicFields = false; // 1195

protected:
    void OnInitDialog() override;
    bool ReadControls() override;

private:
    QCheckBox* m_memory;
    QCheckBox* m_compress;
    QCheckBox* m_graphic;
};

// Page 8, start-up dialogs and warnings (template 565).
class MiscPreferencesPage : public CPreferencePage
{
    Q_OBJECT
public:
    explicit MiscPreferencesPage(QWidget* parent = nullptr);
    bool m_welcomeDialog = true; // 1182
    bool m_filterNotSaved = true; // 1183
    bool m_printerSelectionWarning = true; // 1184
    bool m_outsideDialog = false; // 1185
    bool m_labelModifiedFromPrint = true; // 1186

protected:
    void OnInitDialog() override;
    bool ReadControls() override;

private:
    QCheckBox* m_welcome;
    QCheckBox* m_filter;
    QCheckBox* m_printer;
    QCheckBox* m_outside;
    QCheckBox* m_modified;
};
