#pragma once

#include <QDialog>

class QDialogButtonBox;

// What the printer does with the media when it is switched on and when its
// head is closed (template 102): six choices, the first taken at the start.
class CalibrationOptionsDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CalibrationOptionsDlg(QWidget* parent = nullptr);

    // The flags of the choice for CPrinter::SetMediaFeedActions.
    int GetFlags() const;
    QDialogButtonBox* Buttons() const { return m_buttons; }

    int m_choice = 0;

private:
    QDialogButtonBox* m_buttons;
};
