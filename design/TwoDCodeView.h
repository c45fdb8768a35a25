#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "design/ElementView.h"
#include "design/LeadingNumber.h"

class CBarcode;
class CBarcodeRules;
class CDataSourcePanel;
class CFormFields;
class QComboBox;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;

// What the forms of the two-dimensional symbols share: one page without tabs
// with name, no-print, the bar origin and rotation, the data with its larger
// editor, the data-source panel and the data rules (or, for GS1 data, none of
// them), and the symbol settings that each form adds below. The rules follow
// the kind chosen in the panel, the length rule serving keyboard entry alone. Every edit is written into
// the element at once and re-applied, as on every form of the right pane.
//
// A derived form adds its settings in its constructor (SymbolGrid(), the
// helpers below), fills them in FillSymbolSettings and applies them in its
// own handlers, which do nothing while Initialising().
class CTwoDCodeView : public CElementView
{
    Q_OBJECT
public:
    // withData: the data field 1049, its editor button 1687 and the
    // data-source panel (the GS1 form has none of them).
    CTwoDCodeView(int templateId, bool withData, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void UpdatePosition() override;

    CDataSourcePanel* Panel() const { return m_panel; }
    CBarcodeRules* Rules() const { return m_rules; }
    bool Initialising() const { return m_initialising; }

    QLineEdit* m_xEdit = nullptr; // 1002
    QLineEdit* m_yEdit = nullptr; // 1005
    QComboBox* m_rotationList = nullptr; // 1012
    QPlainTextEdit* m_dataEdit = nullptr; // 1049
    QPushButton* m_editorButton = nullptr; // 1687

    // The data as the long-text editor gives it back: opens the editor on
    // the data and takes what it returns (the data as it was after Cancel).
    void OpenEditor();

    // The module sizes of 1 to count whole dots at the printer model's
    // resolution (the resolution barcodes draw at when no model is chosen),
    // in thousandths of an inch as "%.2f".
    static QStringList DotSizeEntries(int count = 20);

protected:
    CBarcode* Barcode() const;
    QGridLayout* SymbolGrid() const { return m_symbolGrid; }
    // Above the symbol settings: where a form without a data field shows
    // where its data come from.
    QGridLayout* SourceGrid() const { return m_sourceGrid; }
    CFormFields* SymbolFields() const { return m_symbolFields; }
    // A row of the symbol settings.
    void AddSymbolRow(const QString& caption, QWidget* field, QWidget* extra = nullptr);
    // A drop-down list with an edit for a module size in thousandths of an
    // inch, bound to member through SymbolFields (low to high).
    QComboBox* AddModuleSizeBox(double& member, double low, double high);
    // A whole-number edit with its spin buttons, low to high (the spin's own
    // range is set apart with SetSpinRange); a change from the operator runs
    // ApplySymbolSettings.
    QLineEdit* AddWholeNumber(int editId, int spinId, int& member, int low, int high);
    void SetSpinRange(int spinId, int low, int high);
    // Every field of the form from the controls, with the range checks: the
    // first that fails shows its message, and false.
    bool Exchange();
    // The whole numbers into their edits.
    void ShowWholeNumbers();

    // The form's symbol settings from the element, before the name and data
    // are shown.
    virtual void FillSymbolSettings() { }
    // What the form does after the panel set its controls for a kind (the
    // data rules).
    virtual void UpdateRuleControls(int kind);
    // The operator changed a symbol setting that applies all of them.
    virtual void ApplySymbolSettings() { }
    // The tail of the initial update, after the position (the spins' ranges).
    virtual void EndInitialUpdate() { }

    // The base's renaming, then the element re-keyed in the graph (and in
    // the element store when the form has a data source).
    bool ApplyName(const QString& text) override;
    // F1: the help context of the form's template.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct WholeField {
        QLineEdit* edit;
        QSpinBox* spin;
        int* member;
        int low;
        int high;
    };

    void ApplyPosition();
    void OnDataChanged();
    // Puts a text into the data field and applies it.
    void PutData(const QString& text);
    void OnKindApplied(int kind);

    bool m_withData;
    bool m_initialising = true;
    bool m_settingData = false;
    QString m_previousName;
    CFormFields* m_fields;
    CFormFields* m_symbolFields;
    CDataSourcePanel* m_panel = nullptr;
    CBarcodeRules* m_rules = nullptr;
    QScrollArea* m_scroll;
    QGridLayout* m_pageGrid;
    QGridLayout* m_sourceGrid;
    QGridLayout* m_symbolGrid;
    std::vector<WholeField> m_wholeFields;
    double m_x = 0;
    double m_y = 0;
    int m_rotation = 0;
};
