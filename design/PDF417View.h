#pragma once

#include "design/TwoDCodeView.h"

class CPDF417;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The PDF417 form (template 441): the shared two-dimensional page with the
// security level (1398), the module size (1126), the row height in modules
// (1400) and the data columns (1410). The rows (1408) and the truncated
// symbol (1412) are kept hidden, so that the element keeps its own.
class CPDF417View : public CTwoDCodeView
{
    Q_OBJECT
public:
    explicit CPDF417View(QWidget* parent = nullptr);

    QLineEdit* m_securityEdit; // 1398 with its spin 1399
    QComboBox* m_moduleSizeBox; // 1126
    QLineEdit* m_rowHeightEdit; // 1400 with its spin 1401
    QLineEdit* m_columnsEdit; // 1410 with its spin 1411
    QLineEdit* m_rowsEdit; // 1408 with its spin 1409
    QCheckBox* m_truncatedCheck; // 1412
    QLabel* m_rowsCaption; // 1661

protected:
    void FillSymbolSettings() override;
    void ApplySymbolSettings() override;
    void UpdateRuleControls(int kind) override;
    void EndInitialUpdate() override;

private:
    CPDF417* Symbol() const;
    void HideRows();
    void OnModuleSizeChosen(int index);

    double m_moduleSize = 0;
    int m_security = 0;
    int m_rowHeight = 1;
    int m_columns = 1;
    int m_rows = 0;
};
