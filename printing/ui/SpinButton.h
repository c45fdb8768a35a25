#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// The up and down arrows beside a numeric edit (its buddy): each step adds
// or takes one step to the edit's value and keeps it within the range; the
// Up and Down keys in the edit do the same. Typing is free: the page checks
// the value when it reads the edit.
class CSpinButton : public QWidget
{
    Q_OBJECT
public:
    CSpinButton(QLineEdit* buddy, QWidget* parent = nullptr);

    void SetRange(double lower, double upper);
    double Lower() const { return m_lower; }
    double Upper() const { return m_upper; }
    void SetStep(double step) { m_step = step; }
    double Step() const { return m_step; }
    // A value that does not read starts from 0 (or the nearer end of the range).
    void StepBy(int steps);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_buddy;
    QToolButton* m_up;
    QToolButton* m_down;
    double m_lower = 0;
    double m_upper = 100;
    double m_step = 1;
};
