#pragma once

#include <QDialog>

#include <array>

class QPushButton;

// The pivot of a rotation of several elements (template 306): nine buttons
// laid out as the corners, side middles and centre of the selection; the
// chosen one shows "X". The chosen index runs 0 to 8 as RotatePivot takes it.
class CRotateDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CRotateDlg(QWidget* owner = nullptr);

    int GetPivot() const { return m_pivot; }
    // The button of a pivot index (controls 1451 to 1459).
    static int ButtonId(int index);
    QPushButton* Button(int index) const { return m_buttons[size_t(index)]; }

private:
    void Choose(int index);

    std::array<QPushButton*, 9> m_buttons {};
    int m_pivot = 0;
};
