#pragma once

#include <QWidget>

#include "barcode/Barcode.h"
#include "design/TabbedElementView.h"

class CBarcodeRules;
class CBarcodeStyleBox;
class CDataSourcePanel;
class CFormFields;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The first page of the barcode form ("Barcode", template 447): name,
// no-print, symbology (and the button that changes it), bar origin, rotation,
// the data, the EAN/UPC add-on and the data-source panel.
class CBarcodeTab1 : public CFormPage
{
    Q_OBJECT
public:
    explicit CBarcodeTab1(QWidget* parent = nullptr);

    // Fills the page from the element.
    void SetElement(CBarcode* barcode);
    // X, Y and rotation from the element.
    void UpdatePosition();
    // The page was shown again: the source controls for the kind selected in
    // the kind list.
    void UpdateSourceControls();

    CDataSourcePanel* Panel() const { return m_panel; }

    QLineEdit* m_nameEdit; // 1050
    QCheckBox* m_noPrintCheck; // 1133
    QLabel* m_symbology; // 1181
    QPushButton* m_changeSymbology; // 1241: command 32909
    QLineEdit* m_dataEdit; // 1049
    QRadioButton* m_noAddOn; // 1220
    QRadioButton* m_addOn2; // 1391
    QRadioButton* m_addOn5; // 1392

private:
    void ApplyName(const QString& text);
    void ApplyPosition();
    void OnDataEdited(const QString& text);
    void OnAddOn();
    // A date-and-time source's current value into the data.
    void PutData(const QString& text);
    void ShowAddOn();

    CBarcode* m_barcode = nullptr;
    bool m_initialising = true;
    CFormFields* m_fields;
    double m_x = 0;
    double m_y = 0;
    int m_rotation = 0;
    CDataSourcePanel* m_panel;
};

// The second page ("Formatting", template 448): style, human-readable text,
// check digit, bar height and the data rules.
class CBarcodeTab2 : public CFormPage
{
    Q_OBJECT
public:
    explicit CBarcodeTab2(QWidget* parent = nullptr);

    void SetElement(CBarcode* barcode);
    // The bar height from the element.
    void UpdatePosition();
    // The style's description and buttons, and the rule controls for the
    // element's source kind.
    void UpdateRuleControls();

    CBarcodeStyleBox* StyleBox() const { return m_styleBox; }
    CBarcodeRules* Rules() const { return m_rules; }

    QCheckBox* m_showText; // 1198
    QCheckBox* m_checkDigit; // 1201
    QLineEdit* m_height; // 1007

private:
    // The height typed into 1007, at the end of the entry; false when refused.
    bool ReadHeight();

    CBarcode* m_barcode = nullptr;
    bool m_initialising = true;
    CBarcodeStyleBox* m_styleBox;
    CBarcodeRules* m_rules;
};

// The barcode form (template 335) for every symbology without a form of its
// own: the tab control 1092 with the pages "Barcode" and "Formatting".
class CBarcodeView : public CTwoPageForm<CBarcode, CBarcodeTab1, CBarcodeTab2>
{
    Q_OBJECT
public:
    explicit CBarcodeView(QWidget* parent = nullptr);

    void UpdatePosition() override;

private:
    void RefreshPage(int index) override;
};
