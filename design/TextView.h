#pragma once

#include <QWidget>

#include "design/TabbedElementView.h"
#include "model/Text.h"
#include "model/ui/FontPicker.h"

class CDataSourcePanel;
class CFormFields;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The first page of the text form ("Text", template 445): name, no-print,
// origin, rotation, font, the text itself and the data-source panel.
class CTextTab1 : public CFormPage
{
    Q_OBJECT
public:
    explicit CTextTab1(QWidget* parent = nullptr);

    // Fills the page from the element.
    void SetElement(CText* text);
    // The origin, rotation and size controls from the element.
    void UpdatePosition();
    // The text edit from the element's text.
    void UpdateContents();
    // The page was shown again: the source-dependent controls for the kind
    // selected in the kind list.
    void Refresh();

    CDataSourcePanel* Panel() const { return m_panel; }

    QLineEdit* m_nameEdit; // 1050
    QCheckBox* m_noPrintCheck; // 1133
    QRadioButton* m_printerFonts; // 1555
    QRadioButton* m_windowsFonts; // 1556
    QListWidget* m_faceList; // 1164
    QComboBox* m_sizeBox; // 1040
    QComboBox* m_bitmapSize; // 1616
    QComboBox* m_magnification; // 1618
    QLabel* m_styleCaption; // 1557
    QComboBox* m_styleCombo; // 1039
    QCheckBox* m_underline; // 1038
    QCheckBox* m_strikeOut; // 1037
    QPlainTextEdit* m_textEdit; // 1049, ending its entries as a CEntryTextEdit
    QPushButton* m_editorButton; // 1687
    QPushButton* m_fontTool; // 32942

private:
    FontPickerControls Controls(bool withStyle) const;
    void ShowFontKind(bool windows);
    void ApplyPosition();
    void ApplyName(const QString& text);
    void OnFontKind();
    void OnFaceSelected();
    void OnSizeTyped(const QString& text);
    void OnBitmapSize(int index);
    void OnMagnification(int index);
    void OnStyle();
    void OnTextChanged();
    // The text into the element, which lays it out anew.
    void ApplyText(const QString& text);
    // The entry into the text ended: false when it was refused.
    bool EndTextEntry();
    void OpenEditor();
    // Puts a text into the edit and applies it, as an entry of its own.
    void PutText(const QString& text);
    // The text form's rules after each state setting of the panel.
    void ApplyKindRules(int kind);
    void OnKindApplied(int kind);

    // What the text's entry changes in the element, as it was before the
    // entry: a refused entry puts it back.
    struct TextState {
        QString text;
        int length = 0;
        int maxLines = 0;
    };

    CText* m_text = nullptr;
    bool m_initialising = true;
    bool m_settingText = false;
    bool m_textEntryOpen = false;
    TextState m_beforeTextEntry;
    bool m_bitmapCombosEnabled = false;
    QString m_rememberedFace;
    CFormFields* m_fields;
    double m_x = 0;
    double m_y = 0;
    int m_rotation = 0;
    CDataSourcePanel* m_panel;
};

// The second page of the text form ("Formatting", template 446): the box and
// its size, justification, the size range, line spacing and count, the data
// rules, the number format, the text transform and the allergen lists.
class CTextTab2 : public CFormPage
{
    Q_OBJECT
public:
    explicit CTextTab2(QWidget* parent = nullptr);

    void SetElement(CText* text);
    // The page was shown again.
    void Refresh();
    // The box size from the element (after a move or resize on the canvas).
    void UpdatePosition();
    // Without a box, the width from the laid-out text.
    void UpdateContents();
    // The controls' states for the element's source kind, format and length rule.
    void Recompute();

    QCheckBox* m_boxCheck; // 1173
    QCheckBox* m_fixedSizeCheck; // 1745, kept hidden
    QLineEdit* m_boxHeight; // 1007
    QLineEdit* m_boxWidth; // 1008
    QComboBox* m_horzJustify; // 1079
    QComboBox* m_vertJustify; // 1080
    QComboBox* m_minSize; // 1206
    QComboBox* m_maxSize; // 1207
    QComboBox* m_spacingMode; // 1387
    QSpinBox* m_spacing; // 1104 with its spin 1390
    QLabel* m_spacingUnit; // 1388
    QCheckBox* m_fixedLines; // 1209
    QSpinBox* m_lineCount; // 1105 with its spin 1210
    QCheckBox* m_preserveBreaks; // 1208
    QComboBox* m_filter; // 1076
    QLabel* m_filterCaption; // 1275
    QLineEdit* m_allowed; // 1271
    QComboBox* m_transform; // 1078
    QLineEdit* m_prefix; // 1214
    QLineEdit* m_suffix; // 1215
    QComboBox* m_lengthMode; // 1277
    QLineEdit* m_length; // 1278
    QLabel* m_lengthCaption; // 1281
    QComboBox* m_cutSide; // 1279
    QComboBox* m_fillMode; // 1280
    QLabel* m_padCaption; // 1276
    QLineEdit* m_pad; // 1272
    QComboBox* m_format; // 1162
    QSpinBox* m_decimals; // 1646 with its spin 1647
    QLineEdit* m_unit1; // 1054
    QLineEdit* m_unit2; // 1053
    QCheckBox* m_formatFlag; // 1648
    QPushButton* m_allergens; // 1212

private:
    void ShowBoxSize();
    void ShowSizeRange();
    void OnLayoutChanged();
    // The box size typed, at the end of an entry into either side; false
    // when refused.
    bool ReadBoxSize(QLineEdit* edit);
    bool ReadLength();
    void OnMinSize(const QString& text);
    void OnMaxSize(const QString& text);
    void ApplyTypedSize(const QString& text, bool largest);
    void OnSpacingMode(int mode);
    void OnFilter(int index);
    void OnLengthMode(int index);
    void OnCutSide(int index);
    void OnFillMode(int index);
    void OnTransform(int index);
    void OnFormat(int index);
    void OnFormatDetails();
    // A choice that makes the element hold its text as a number, refused
    // with the message when the text reads as two numbers.
    bool RefuseAsNumber() const;
    void Apply();

    CText* m_text = nullptr;
    bool m_initialising = true;
};

// The text form (template 330): the tab control 1092 with the pages "Text"
// and "Formatting".
class CTextView : public CTwoPageForm<CText, CTextTab1, CTextTab2>
{
    Q_OBJECT
public:
    explicit CTextView(QWidget* parent = nullptr);

    void UpdatePosition() override;
    void UpdateContents() override;

private:
    void RefreshPage(int index) override;
};
