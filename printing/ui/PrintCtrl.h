#pragma once

#include "printing/PrintRun.h"
#include "printing/ui/PrintPanel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The print control (template 220), the top panel of the print pane: the
// output (the label's printer or a printer file), the quantity and, for
// labels with incrementing numbers, the batch; print the current label or
// one label per record; reset; close. While a row of labels across the stock
// is left open, the close button blinks (timer 32771, 600 ms) and finishes
// the row when pressed. The runs themselves are the pane's CPrintRun.
class CPrintCtrl : public CPrintPanel
{
    Q_OBJECT
public:
    static constexpr int kBlinkInterval = 600;

    explicit CPrintCtrl(QWidget* parent);

    bool Create(CPrintView* pane) override;
    bool DestroyWindow() override;
    void OnCommand(int command) override;

    void OnInitDialog();
    // Answers whether labels were printed (the navigator's one label per
    // record stops at the first that was not).
    bool OnPrint();
    void OnPrintAllRecords();
    void OnBatchChanged();
    // A printer chosen in the output list prints the next labels.
    void OnOutputChosen(int index);
    void OnReset();
    void OnCancel();
    void OnTimer();

    // The keys go to the quantity, its text selected: the next number typed
    // replaces it, Return prints and Escape leaves.
    void FocusQuantity();
    void SetQuantity(int quantity);
    // The quantity as the operator would type it, or in the form given (a
    // record's copies), which holds until the operator edits the field or
    // chooses from its list.
    void SetQuantityText(const QString& text, const CPrintRun::Host::QuantityForm& form = {});
    QString GetQuantityText() const;
    CPrintRun::Host::QuantityForm GetQuantityForm() const { return m_quantityForm; }
    QString GetBatchText() const;
    bool IsFileOutputChosen() const;
    void SetPrintButtonText(bool sameCount);
    // After a run: a row left open starts the blinking, else it stops and the
    // close button gets its caption back.
    void ShowRowOpen(bool open);
    void ShowRowCounter();
    void UpdateRowCounter(int batch, int quantity);

    bool IsBlinking() const { return m_blinkRunning; }
    QTimer* BlinkTimer() const { return m_blinkTimer; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void StopBlinking();
    QString CloseCaption() const;
    // The output list: the installed printers with the one in use chosen,
    // then "Printer file".
    void FillOutputList();
    // The entry of the printer the printer object prints on.
    void SelectPrinterInUse();

    QLineEdit* m_printerName = nullptr;
    QComboBox* m_output = nullptr;
    QComboBox* m_quantity = nullptr;
    QComboBox* m_batch = nullptr;
    QLabel* m_batchCaption = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_printAll = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_rowCaption = nullptr;
    QLabel* m_rowPlaced = nullptr;
    QLabel* m_rowOf = nullptr;
    QLabel* m_rowAcross = nullptr;
    QTimer* m_blinkTimer = nullptr;
    CPrintRun::Host::QuantityForm m_quantityForm;
    bool m_blinkRunning = false;
    bool m_blinkState = false;
};
