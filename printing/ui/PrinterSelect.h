#pragma once

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QListWidget;

// The choice of one installed printer (a spooler queue) for the printer object.
// With none installed, or the scheduler out of reach, the dialog says so and
// how to add one: nothing prints without a queue, a file neither.
class CPrinterSelect : public QDialog {
    Q_OBJECT
public:
    explicit CPrinterSelect(QWidget* parent = nullptr);

    // The name of the printer chosen last; empty until a row is clicked.
    QString m_printerName;

    QListWidget* List() const { return m_list; }
    QDialogButtonBox* Buttons() const { return m_buttons; }
    // What the dialog says when the list is empty; hidden otherwise.
    QLabel* Notice() const { return m_notice; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void OnClickList();

    QListWidget* m_list;
    QLabel* m_notice;
    QDialogButtonBox* m_buttons;
};

// Lets the printer object show the printer choice, the output-file dialog,
// the settings page and the queue's properties.
void InstallPrinterDialogs();
