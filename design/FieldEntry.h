#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

class QComboBox;
class QLineEdit;

// The operator's entry into a field of a form: it begins with the first
// keystroke and ends when the operator leaves the field or presses Enter, or
// when a command runs while the field has the focus. Only then is the field
// read, once, as a dialog's fields are: a number on its way ("1.2" of
// "1.250,5") moves nothing and draws no message, and one undo step holds what
// the entry changed.
//
// A read that refuses the entry has said why and put the focus back into the
// field; the entry stays open: Enter or a command reads it again, and so does
// leaving the field once the operator has typed into it again. Text the
// program puts into the field (setText) begins no entry and ends one in
// progress unread.
//
//     CFieldEntry::Watch(edit, [this] { return ReadHeight(); });
//     ...
//     // A command first ends the entry the operator is typing:
//     if (!CFieldEntry::EndFocused())
//         return;
class CFieldEntry : public QObject
{
    Q_OBJECT
public:
    // Reads the field; false when it refused what was typed.
    using Read = std::function<bool()>;

    // Reads the edit at the end of each entry into it.
    static void Watch(QLineEdit* edit, Read read);
    // The text of an editable combo box; choosing an entry of its list is
    // the caller's to apply. The list does not complete what is typed.
    static void Watch(QComboBox* combo, Read read);
    // An editable combo box whose list does not complete what the operator
    // types, for one whose own edit is watched.
    static void KeepTyped(QComboBox* combo);

    // Ends the entry in progress in the field that has the focus as leaving
    // it would, a spin box's too; false when the field refused it (the focus
    // is then back in the field).
    static bool EndFocused();
    // The event that EndFocused sends to the field that has the focus; a field
    // that reads its entries in its own way answers it by accepting it or,
    // when it refused the entry, not.
    static QEvent::Type EndEvent();
    // Whether an entry into the field may be read: not when the field's form
    // shows an element that is no longer on the label (a label was opened
    // over the form), whose entry goes with the form unread.
    static bool Readable(const QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CFieldEntry(QLineEdit* edit, Read read);
    bool End();

    QLineEdit* m_edit;
    Read m_read;
    // Whether the operator typed into the field since it was last read.
    bool m_typed = false;
};
