#pragma once

// The operator's entry into an edit that its form applies keystroke by
// keystroke: it begins with the first keystroke and ends when the edit is left,
// Enter is pressed or the form shows the element anew. What the element held
// before the entry is kept, so that a refused entry puts the element back as
// it was rather than as the keystrokes on the way left it.
template <class Value> class CFieldEntry
{
public:
    // At each keystroke, with what the element holds now.
    void Keystroke(const Value& held)
    {
        if (m_open)
            return;
        m_before = held;
        m_open = true;
    }
    void End() { m_open = false; }
    // A refused entry: what the element holds put back as it was before the
    // entry; whether that changed it.
    bool TakeBack(Value& held) const
    {
        if (held == m_before)
            return false;
        held = m_before;
        return true;
    }

private:
    Value m_before {};
    bool m_open = false;
};
