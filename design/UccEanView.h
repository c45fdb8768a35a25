#pragma once

#include "design/GS1BarcodeView.h"

class CBarcodeStyleBox;
class CUccEan128;

// The GS1-128 form (template 451): the common GS1 fields, the style group
// (1039, 1200, 1138, 1006), the check digit as the symbology has it (1201),
// the bar height (1007) and the entry rules, of which only first-label-only
// (1259) applies: the data come from the GS1 variable, so "required" (1263)
// and "design value as default" (1265) stay off.
class CUccEanView : public CGS1BarcodeView
{
    Q_OBJECT
public:
    enum { IDD = 451 };

    explicit CUccEanView(QWidget* parent = nullptr);

    void OnInitialUpdate() override;

    CBarcodeStyleBox* m_styleBox;
    QCheckBox* m_checkDigitCheck; // 1201
    QLineEdit* m_heightEdit; // 1007
    QCheckBox* m_firstLabelCheck; // 1259
    QCheckBox* m_requiredCheck; // 1263
    QCheckBox* m_designValueCheck; // 1265

protected:
    void ReadPosition() override;
    void WritePosition() override;

private:
    double m_height = 0;
};
