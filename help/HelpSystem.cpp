#include "help/HelpSystem.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>

#include "help/HelpCollection.h"
#include "help/HelpWindow.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

namespace HelpSystem
{
namespace
{
// Shift+F1, the context help key, wherever it is typed.
bool IsContextHelpKey(const QKeyEvent* key)
{
    return key->matches(QKeySequence::WhatsThis) || (key->key() == Qt::Key_F1 && key->modifiers() == Qt::ShiftModifier);
}

// A key F1 asks for help wherever it is typed. The watch offers it to the
// control in focus, from where it goes up to the window as keys do: a control,
// pane or window asks for its own topic, and the manual opens when none asked.
// A window that takes the key keeps it (it answers F1 in its own way), but a
// control that takes every key and asks nothing (a file chooser's list) does
// not. Shift+F1 turns the context help mode on before any widget sees it:
// dialogs take any F1 for their help, and the frame's command key does not
// reach a dialog.
class CHelpKeyWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        if (event == m_delivering) {
            m_windowOffered = m_windowOffered || static_cast<QWidget*>(watched)->isWindow();
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsContextHelpKey(key)) {
            EnterContextHelp();
            key->accept();
            return true;
        }
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        // A control may send an F1 of its own on the way.
        QEvent* const outer = m_delivering;
        const bool outerOffered = m_windowOffered;
        m_delivering = event;
        m_windowOffered = false;
        const unsigned asked = HelpRequests();
        key->accept();
        QCoreApplication::sendEvent(watched, key);
        const bool windowTookIt = m_windowOffered && key->isAccepted();
        m_delivering = outer;
        m_windowOffered = outerOffered;
        if (HelpRequests() == asked && !windowTookIt)
            ShowHelp(0);
        key->accept();
        return true;
    }

private:
    // The key being offered, which must not come back here, and whether it
    // went up as far as its window.
    QEvent* m_delivering = nullptr;
    bool m_windowOffered = false;
};

// The widget of a window at a point of it: the control under the point, or
// the window's own widget.
QWidget* WidgetAt(const QWindow* window, const QPoint& point)
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets)
        if (widget->windowHandle() == window) {
            QWidget* child = widget->childAt(point);
            return child ? child : widget;
        }
    return nullptr;
}

// Help for a control as F1 would ask for it with the control in focus: the
// control, its pane or its window asks for its own topic. A click in the mode
// always asks: the manual opens when nothing did, whatever the control and its
// window did with the key.
void AskForHelp(QWidget* control)
{
    const unsigned asked = HelpRequests();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &f1);
    if (HelpRequests() == asked)
        ShowHelp(0);
}

// Context help mode: the next click anywhere asks for help instead of doing
// what it would, in every window, modal dialogs included. The window system's
// press is taken at its window, before Qt hands it to a widget: the control
// neither acts nor takes the focus (an edit left would commit its text). A
// press sent to a widget itself is taken there. The release (a button and a
// menu item act on it) and the moves between go the same way. Esc leaves the
// mode and does nothing else; any other key but Shift and F1 leaves it and
// then does what it does.
class CContextHelpMode : public QObject
{
public:
    CContextHelpMode()
    {
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
        qApp->installEventFilter(this);
    }
    ~CContextHelpMode() override { Leave(); }
    bool Left() const { return m_left; }

    // Takes the pointer back and lets events pass again.
    void Leave()
    {
        if (m_left)
            return;
        m_left = true;
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        deleteLater();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType() && !watched->isWindowType())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!m_pressed) {
                m_pressed = true;
                m_control = watched->isWidgetType()
                    ? static_cast<QWidget*>(watched)
                    : WidgetAt(static_cast<QWindow*>(watched), static_cast<QMouseEvent*>(event)->position().toPoint());
            }
            return true;
        case QEvent::MouseMove:
            return m_pressed;
        case QEvent::MouseButtonRelease:
            if (m_pressed)
                AnswerClick();
            return true;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Shift+F1 held, repeated or typed again keeps the mode.
            if (key == Qt::Key_Shift || key == Qt::Key_F1)
                return false;
            // A shortcut's key comes as its override alone.
            if (key != Qt::Key_Escape) {
                Leave();
                return false;
            }
            if (!watched->isWidgetType())
                return false;
            // Esc is taken before a shortcut or a dialog can act on it.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                Leave();
            return true;
        }
        default:
            return false;
        }
    }

private:
    void AnswerClick()
    {
        Leave();
        QWidget* control = m_control;
        // An open menu goes, as the click would have closed it; its items
        // have the manual's help.
        if (QApplication::activePopupWidget()) {
            while (QWidget* popup = QApplication::activePopupWidget())
                if (!popup->close())
                    break;
            control = nullptr;
        }
        if (control)
            AskForHelp(control);
        else
            ShowHelp(0);
    }

    // The click's press was taken: its release asks for the help.
    bool m_pressed = false;
    bool m_left = false;
    // The control the press fell on.
    QPointer<QWidget> m_control;
};

QPointer<CContextHelpMode>& TheMode()
{
    static QPointer<CContextHelpMode> mode;
    return mode;
}

QPointer<CHelpWindow>& TheWindow()
{
    static QPointer<CHelpWindow> window;
    return window;
}

std::unique_ptr<CHelpKeyWatch>& TheWatch()
{
    static std::unique_ptr<CHelpKeyWatch> watch;
    return watch;
}

// The window with the manual read, made at the first request; none, the
// reason shown, when the manual cannot be read.
CHelpWindow* OpenWindow()
{
    if (TheWindow())
        return TheWindow();
    QString error;
    const QString collection = HelpCollection::Prepare(&error);
    if (!collection.isEmpty()) {
        auto window = std::make_unique<CHelpWindow>(collection);
        if (window->Open(&error)) {
            TheWindow() = window.release();
            return TheWindow();
        }
    }
    ShowMessage({ 64953, LoadResString(64953).arg(error), MB_OK | MB_ICONWARNING, -1 });
    return nullptr;
}
}

void Install()
{
    SetHelpHandler([](int) {
        if (CHelpWindow* window = OpenWindow())
            window->ShowDefaultTopic();
    });
    SetHelpIndexHandler([] {
        if (CHelpWindow* window = OpenWindow())
            window->ShowIndex();
    });
    if (!TheWatch()) {
        TheWatch() = std::make_unique<CHelpKeyWatch>();
        qApp->installEventFilter(TheWatch().get());
    }
}

void Close()
{
    if (InContextHelp())
        TheMode()->Leave();
    SetHelpHandler(nullptr);
    SetHelpIndexHandler(nullptr);
    if (TheWatch()) {
        qApp->removeEventFilter(TheWatch().get());
        TheWatch().reset();
    }
    delete TheWindow().data();
}

CHelpWindow* Window()
{
    return TheWindow();
}

void EnterContextHelp()
{
    if (!InContextHelp())
        TheMode() = new CContextHelpMode;
}

bool InContextHelp()
{
    return TheMode() && !TheMode()->Left();
}
}
