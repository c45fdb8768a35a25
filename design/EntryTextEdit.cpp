#include "design/EntryTextEdit.h"

#include <QFocusEvent>

#include "design/FieldEntry.h"

CEntryTextEdit::CEntryTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

bool CEntryTextEdit::End()
{
    return !m_end || m_end();
}

bool CEntryTextEdit::event(QEvent* event)
{
    if (event->type() == CFieldEntry::EndEvent()) {
        event->setAccepted(End());
        return true;
    }
    return QPlainTextEdit::event(event);
}

void CEntryTextEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // The edit's own context menu leaves the entry open; a form being taken
    // down hides its fields first, and what is left in one goes with it.
    if (event->reason() != Qt::PopupFocusReason && isVisibleTo(window()))
        End();
}
