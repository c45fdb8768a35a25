#pragma once

#include <QPlainTextEdit>

#include <functional>

// A multi-line edit whose entry ends as a form's line edits' entries do
// (design/FieldEntry.h): when the operator leaves it having changed it, or
// when a command runs while it has the focus. Enter makes a line of the text
// here, so only leaving ends an entry. What the form does with each keystroke
// stays its own.
class CEntryTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit CEntryTextEdit(QWidget* parent = nullptr);

    // Reads the entry that ended; false when it refused what was typed.
    void SetEntryEnd(std::function<bool()> end) { m_end = std::move(end); }

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool End();

    std::function<bool()> m_end;
    // Whether the text changed since the entry was last read.
    bool m_changed = false;
};
