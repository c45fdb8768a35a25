#include "printing/ui/PaneKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

#include "printing/ui/PrintView.h"

namespace
{

bool IsReturn(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

CPaneKeys::CPaneKeys(CPrintView* pane) : m_pane(pane) { }

void CPaneKeys::WatchPanels()
{
    for (QComboBox* list : m_pane->findChildren<QComboBox*>())
        WatchList(list);
    for (QAbstractButton* button : m_pane->findChildren<QAbstractButton*>())
        WatchButton(button);
    m_pane->window()->installEventFilter(this);
}

void CPaneKeys::WatchList(QComboBox* list)
{
    list->installEventFilter(this);
    if (QLineEdit* text = list->lineEdit()) {
        m_texts.insert(text, list);
        text->installEventFilter(this);
    }
    // The popup's own handling is installed with the view; this filter,
    // installed after it, sees its events first.
    QAbstractItemView* popup = list->view();
    m_popups.insert(popup, list);
    m_popups.insert(popup->viewport(), list);
    popup->installEventFilter(this);
    popup->viewport()->installEventFilter(this);
    // The popup's frame, which hides however the popup closes.
    m_frames.insert(popup->parentWidget(), list);
    popup->parentWidget()->installEventFilter(this);
    connect(list, &QComboBox::activated, this, [this, list] {
        if (m_picked == list)
            Done(list);
    });
}

void CPaneKeys::WatchButton(QAbstractButton* button)
{
    button->installEventFilter(this);
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        if (m_picked == button || m_interrupted == button)
            Done(button);
    });
}

bool CPaneKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (QComboBox* list = m_popups.value(watched)) {
            if (IsReturn(key))
                m_picked = list;
            return false;
        }
        // Keys stepping through a closed list, or pressing a button.
        m_picked = nullptr;
        m_interrupted = nullptr;
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        QComboBox* list = m_texts.value(watched, qobject_cast<QComboBox*>(watched));
        if (list && IsReturn(key) && modifiers == Qt::NoModifier && !m_returning) {
            ListReturn(list, watched, key);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (QComboBox* list = m_popups.value(watched))
            m_picked = list;
        else if (auto* button = qobject_cast<QAbstractButton*>(watched))
            m_picked = button;
        return false;
    case QEvent::Wheel:
        if (auto* list = qobject_cast<QComboBox*>(watched))
            m_picked = list;
        return false;
    case QEvent::FocusOut:
        // A window of the button's command (a question, a dialog) took the
        // keys; they come back to the button when it closes.
        if (auto* button = qobject_cast<QAbstractButton*>(watched);
            button && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
            m_interrupted = button;
        return false;
    case QEvent::WindowBlocked:
        // A question or dialog came in front of the window while a button
        // held the keys: its command opened it. The window system may give
        // that window the keys late, or never before it is answered, so its
        // coming in front is what counts, not the keys leaving the button.
        if (watched == m_pane->window()) {
            auto* button = qobject_cast<QAbstractButton*>(m_pane->window()->focusWidget());
            if (button && m_pane->isAncestorOf(button))
                m_interrupted = button;
        }
        return false;
    case QEvent::Hide:
        if (QComboBox* list = m_frames.value(watched))
            PopupClosed(list);
        return false;
    default:
        return false;
    }
}

void CPaneKeys::PopupClosed(QComboBox* list)
{
    // A choice made in the popup is done with once the list's handlers have
    // run (Done), a dialog they opened included; one closed with nothing
    // chosen (Escape, a click beside it) once the closing is through.
    QMetaObject::invokeMethod(
        this,
        [this, list = QPointer<QComboBox>(list)] {
            if (list && !list->view()->isVisible() && !QApplication::activeModalWidget() && HoldsKeys(list))
                m_pane->FocusFirstLine();
        },
        Qt::QueuedConnection);
}

void CPaneKeys::Done(QWidget* control)
{
    m_picked = nullptr;
    m_interrupted = nullptr;
    if (HoldsKeys(control))
        m_pane->FocusFirstLine();
}

void CPaneKeys::ListReturn(QComboBox* list, QObject* receiver, QKeyEvent* key)
{
    // To the list alone: a typed quantity or batch is chosen as the list
    // chooses it, and a Return it does not take goes on to nothing, where
    // the pane would print.
    {
        const QScopedValueRollback<bool> returning(m_returning, true);
        receiver->event(key);
    }
    key->accept();
    if (!HoldsKeys(list))
        return;
    m_pane->FocusFirstLine();
    // The keys stay in a list that is where the pane keeps them: its Return
    // prints, as Enter in a field does.
    if (HoldsKeys(list))
        m_pane->SendPrintCommand(32807);
}

bool CPaneKeys::HoldsKeys(const QWidget* control)
{
    const QWidget* keys = control->window()->focusWidget();
    return keys && (keys == control || control->isAncestorOf(keys));
}
