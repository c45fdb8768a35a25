#include "design/EntryTextEdit.h"

#include <QFocusEvent>

#include "design/FieldEntry.h"

CEntryTextEdit::CEntryTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] { m_changed = true; });
}

bool CEntryTextEdit::End()
{
    m_changed = false;
    return !m_end || !CFieldEntry::Readable(this) || m_end();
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
    // The edit's own context menu leaves the entry open; a text refused
    // before and left as it was draws its message once.
    if (event->reason() != Qt::PopupFocusReason && m_changed)
        End();
}
