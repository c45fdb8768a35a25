#include "design/FieldEntry.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <utility>

#include "design/ElementView.h"

CFieldEntry::CFieldEntry(QLineEdit* edit, Read read)
    : QObject(edit)
    , m_edit(edit)
    , m_read(std::move(read))
{
    // Enter reads the field, also a text refused before; leaving it reads a
    // text typed since the field was last read, so that a refused one draws
    // its message once, not again at each move of the focus. editingFinished
    // comes with Enter, after returnPressed, and when the edit loses the focus.
    connect(edit, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        m_typed = false;
        End();
    });
    connect(edit, &QLineEdit::editingFinished, this, [this] {
        if (std::exchange(m_typed, false))
            End();
    });
    edit->installEventFilter(this);
}

void CFieldEntry::Watch(QLineEdit* edit, Read read)
{
    new CFieldEntry(edit, std::move(read));
}

void CFieldEntry::Watch(QComboBox* combo, Read read)
{
    // The number typed is the one taken: the list completes nothing, or "19"
    // typed where the list holds 192 would become 192 on leaving the field.
    KeepTyped(combo);
    Watch(combo->lineEdit(), std::move(read));
}

void CFieldEntry::KeepTyped(QComboBox* combo)
{
    combo->setCompleter(nullptr);
}

bool CFieldEntry::End()
{
    // The operator's keystrokes set the edit's modified mark, setText clears
    // it. It is cleared while the field is read, so that the focus a message
    // takes from the field ends no second entry.
    if (!m_edit->isModified())
        return true;
    m_edit->setModified(false);
    if (!Readable(m_edit))
        return true;
    if (m_read())
        return true;
    m_edit->setModified(true);
    return false;
}

QEvent::Type CFieldEntry::EndEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool CFieldEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == EndEvent()) {
        event->setAccepted(End());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool CFieldEntry::Readable(const QWidget* field)
{
    for (const QWidget* w = field; w; w = w->parentWidget())
        if (const auto* form = qobject_cast<const CElementView*>(w))
            return !form->GetElement() || form->ElementOnLabel();
    return true;
}

bool CFieldEntry::EndFocused()
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit())
        focus = combo->lineEdit();
    if (!focus)
        return true;
    // A spin box takes a number typed into it when it is left or Enter is
    // pressed; a command takes it the same way. It refuses nothing: a number
    // out of its range goes back to the one it had.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus)) {
        spin->interpretText();
        return true;
    }
    QEvent end(EndEvent());
    end.setAccepted(true);
    QCoreApplication::sendEvent(focus, &end);
    return end.isAccepted();
}
