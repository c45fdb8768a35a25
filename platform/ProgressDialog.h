#pragma once

// The progress of a long read or write: range, step and position. The program's
// window shows it; without a window it only counts.
#include <QString>

class CProgressDialog {
public:
    explicit CProgressDialog(int captionId = 0) : m_captionId(captionId) {}
    virtual ~CProgressDialog() = default;

    virtual void SetRange(int lower, int upper)
    {
        m_lower = lower;
        m_upper = upper;
        m_pos = lower;
    }
    virtual void SetStep(int step) { m_step = step; }
    virtual void StepIt() { m_pos += m_step; ++m_steps; }
    virtual void SetMessage(const QString&) {}

    int CaptionId() const { return m_captionId; }
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    int Position() const { return m_pos; }
    int StepsTaken() const { return m_steps; }

private:
    int m_captionId;
    int m_lower = 0;
    int m_upper = 100;
    int m_step = 1;
    int m_pos = 0;
    int m_steps = 0;
};
