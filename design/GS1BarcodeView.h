#pragma once

#include "design/ElementView.h"

class CBarcode;
class CFormFields;
class CUccEanData;
class QPushButton;

// What the GS1 DataBar form (465) and the GS1-128 form (451) share: their
// element takes its data from a GS1 data variable (source kind 9) instead of
// a data-source panel. The caption 1001 names the variable; 1137 makes a new
// one, 1004 edits the one named; name 1050, no-print 1133, the bar origin
// X 1002 and Y 1005, rotation 1012 and the human-readable text check 1198.
class CGS1BarcodeView : public CElementView
{
    Q_OBJECT
public:
    CGS1BarcodeView(int templateId, QWidget* parent);

    void UpdatePosition() override;

    // The GS1 data buttons.
    void NewGS1Data();
    void EditGS1Data();

    QLabel* m_variableCaption; // 1001
    QPushButton* m_newDataButton; // 1137
    QPushButton* m_editDataButton; // 1004
    QCheckBox* m_showTextCheck; // 1198

protected:
    CBarcode* Barcode() const;
    // The mode the GS1 data dialogs get (-1: a free list of AIs).
    virtual int GS1DialogMode() const { return -1; }
    // The rows of the name, the GS1 data and the position.
    void AddCommonRows();
    // Name, previous name, no-print and the variable's caption from the element.
    void ShowCommonFields();
    // The position members from the element (before ToControls).
    virtual void ReadPosition();
    // The members into the element after an operator's edit that passed.
    virtual void WritePosition();
    // The element's data become the variable's preview, and it is applied.
    void ShowPreviewOf(const CUccEanData* data);
    // Renames the element, then re-keys it in the dependency graph.
    bool ApplyName(const QString& text) override;
    bool SymbologySupportsText() const;

    CFormFields* m_fields;
    QString m_previousName;
    double m_x = 0;
    double m_y = 0;
    int m_rotation = 0;
};
