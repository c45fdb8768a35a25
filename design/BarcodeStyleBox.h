#pragma once

#include <QGroupBox>

class CBarcode;
class QComboBox;
class QLabel;
class QPushButton;
struct tagBARCODESTYLE;

// How the element takes a style chosen or made in the box: rebuilt with the
// data it has (the barcode form), or re-applied from its design value (the
// GS1-128 form).
enum class StyleApply { Rebuild, ApplyProperties };

// The style of a barcode element: the list of the styles of its style kind
// (1039, g_BarcodeStyleList), the chosen style's description (1200), a new
// style made as a copy of the element's (1138, through CBarcodeStyleDlg,
// disabled for style kind 0) and the editing of a style the operator made
// (1006: every barcode of the label that uses it is rebuilt). Every control's
// object name is its number; each choice is written into the element at once.
//
//     m_styleBox = new CBarcodeStyleBox(StyleApply::Rebuild, this);
//     m_styleBox->SetElement(barcode);      // fills the list, selects the style
//     connect(m_styleBox, &CBarcodeStyleBox::StyleChanged, this, ...);
//     m_styleBox->Refresh();                // description and buttons again
class CBarcodeStyleBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit CBarcodeStyleBox(StyleApply apply = StyleApply::Rebuild, QWidget* parent = nullptr);

    // Keeps the element, lists the styles of its style kind, selects its style
    // name (else the first name that begins with it) and refreshes. None:
    // the box stays as it is.
    void SetElement(CBarcode* barcode);
    CBarcode* GetElement() const { return m_barcode; }
    // The description of the element's style, 1138 and 1006 for its kind and
    // whether the operator made it.
    void Refresh();

    // The operator's actions, as the controls run them. NewStyle and
    // EditStyle answer whether the dialog was confirmed and taken.
    void ChooseStyle(int index);
    bool NewStyle();
    bool EditStyle();

    QComboBox* m_styleList; // 1039
    QLabel* m_description; // 1200
    QPushButton* m_newButton; // 1138
    QPushButton* m_editButton; // 1006

signals:
    // The element took another style, or its style record was edited; the
    // element (and every barcode that shares an edited style) is rebuilt.
    void StyleChanged();

private:
    // The element's style kind: its style's, else its symbology's.
    int StyleKind() const;
    void Take();

    CBarcode* m_barcode = nullptr;
    StyleApply m_apply;
};
