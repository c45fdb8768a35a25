#pragma once

#include <QDialog>

class QLineEdit;

// Adds a counter to the serial-number store: its name and its start value.
// The caller reads the name from the dialog after OK.
class CSerialNumDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids of the dialog template, kept as object names.
    enum { IDD = 520, IDC_NAME = 1050, IDC_VALUE = 1127 };

    explicit CSerialNumDialog(QWidget* parent = nullptr);
    void accept() override;

    QString GetName() const;

    QLineEdit* m_name;
    QLineEdit* m_value;
};
