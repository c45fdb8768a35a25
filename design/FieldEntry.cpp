#include "design/FieldEntry.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

CFieldEntry::CFieldEntry(QLineEdit* edit, Read read)
    : QObject(edit)
    , m_edit(edit)
    , m_read(std::move(read))
{
    // editingFinished comes with Enter and when the edit loses the focus. A
    // form being taken down is hidden first: what is left in one of its
    // fields then goes with it, unread, and no message stands in the way.
    connect(edit, &QLineEdit::editingFinished, this, [this] {
        if (m_edit->isVisibleTo(m_edit->window()))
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
    Watch(combo->lineEdit(), std::move(read));
}

bool CFieldEntry::End()
{
    // The operator's keystrokes set the edit's modified mark, setText clears
    // it. It is cleared while the field is read, so that the focus a message
    // takes from the field ends no second entry.
    if (!m_edit->isModified())
        return true;
    m_edit->setModified(false);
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

bool CFieldEntry::EndFocused()
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit())
        focus = combo->lineEdit();
    if (!focus)
        return true;
    QEvent end(EndEvent());
    end.setAccepted(true);
    QCoreApplication::sendEvent(focus, &end);
    return end.isAccepted();
}
