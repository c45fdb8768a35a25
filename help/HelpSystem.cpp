#include "help/HelpSystem.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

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
// A key F1 that reaches a window unanswered: every widget below the window
// let it pass, and the window itself is offered it before the manual opens.
class CHelpKeyWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || event == m_delivering)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* window = qobject_cast<QWidget*>(watched);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !window || !window->isWindow())
            return false;
        m_delivering = event;
        key->accept();
        QCoreApplication::sendEvent(window, key);
        m_delivering = nullptr;
        if (!key->isAccepted())
            ShowHelp(0);
        key->accept();
        return true;
    }

private:
    // The key being offered to its window, which must not come back here.
    QEvent* m_delivering = nullptr;
};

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
}
