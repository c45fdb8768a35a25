#pragma once

#include <QDialog>

struct tagBARCODESTYLE;
class QComboBox;
class QLineEdit;

// The style editor: edits one style record that the caller owns. The name can
// be given only to a new style (a record whose name is empty).
class CBarcodeStyleDlg : public QDialog {
    Q_OBJECT
public:
    // Control ids of the dialog template, kept as object names.
    enum { IDD = 280, IDC_XDIMENSION = 1126, IDC_RATIO = 1375, IDC_DESCRIPTION = 1200, IDC_NAME = 1050 };

    explicit CBarcodeStyleDlg(QWidget* parent = nullptr);

    // The record to edit; set before the dialog is shown.
    void SetStyle(tagBARCODESTYLE* style);
    void accept() override;

    // A ratio as entered ("2.55") in hundredths, rounded to the nearest one;
    // -1 when the text is not a positive number.
    static int RatioFromText(const QString& text);

    QComboBox* m_xDimension;
    QLineEdit* m_ratio;
    QLineEdit* m_description;
    QLineEdit* m_name;

private:
    tagBARCODESTYLE* m_style = nullptr;
    bool m_nameEditable = false;
};
