#include "platform/ProgressDialog.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/StringTable.h"

namespace
{
// How often a window that waits looks whether it is due (ms).
constexpr int kWaitTickMs = 50;

ProgressWindowFactory& Factory()
{
    static ProgressWindowFactory factory;
    return factory;
}

// The dialogs whose windows wait for prompts; all of the window's thread.
std::vector<CProgressDialog*>& WaitingForPrompts()
{
    static std::vector<CProgressDialog*> dialogs;
    return dialogs;
}

bool OnWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
}

void SetProgressWindowFactory(ProgressWindowFactory factory)
{
    Factory() = std::move(factory);
}

bool ProgressWindowsAvailable()
{
    return bool(Factory());
}

CProgressDialog::CProgressDialog(int captionId)
    : m_captionId(captionId)
{
}

CProgressDialog::~CProgressDialog()
{
    SetWaitsForPrompts(false);
    DestroyWindow();
}

void CProgressDialog::SetWaitsForPrompts(bool waits)
{
    // Only the window's thread shows prompts and windows; a dialog leaves
    // the list however it ends.
    if (waits == m_waitsForPrompts || (waits && !OnWindowThread()))
        return;
    m_waitsForPrompts = waits;
    std::vector<CProgressDialog*>& dialogs = WaitingForPrompts();
    if (waits)
        dialogs.push_back(this);
    else
        dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
}

void CProgressDialog::PromptOpened()
{
    if (!OnWindowThread())
        return;
    for (CProgressDialog* dialog : WaitingForPrompts())
        dialog->TakeOffScreen();
}

void CProgressDialog::TakeOffScreen()
{
    if (!m_window || m_offScreen)
        return;
    m_offScreen = true;
    m_window->SetOnScreen(false);
    m_waitDelay = kAfterPromptMs;
    m_quiet.start();
    StartWaitTimer();
}

bool CProgressDialog::Create(QWidget* parent)
{
    if (m_window || !Factory())
        return false;
    if (CPromptScope::AnyOpen()) {
        Wait(kAfterPromptMs, parent);
        return false;
    }
    // A window that waits comes when it is due, also to an operation that
    // asks for it again meanwhile.
    if (m_waiting)
        return false;
    return MakeWindow(parent);
}

void CProgressDialog::CreateAfter(int delayMs, QWidget* parent)
{
    if (delayMs <= 0) {
        Create(parent);
        return;
    }
    if (!m_window && Factory())
        Wait(delayMs, parent);
}

void CProgressDialog::Wait(int delayMs, QWidget* parent)
{
    // The window comes from this thread's event loop.
    if (!QCoreApplication::instance())
        return;
    m_waiting = true;
    m_waitParent = parent;
    m_waitDelay = delayMs;
    m_quiet.start();
    StartWaitTimer();
}

void CProgressDialog::StartWaitTimer()
{
    if (!m_waitTimer) {
        m_waitTimer = std::make_unique<QTimer>();
        m_waitTimer->setInterval(kWaitTickMs);
        QObject::connect(m_waitTimer.get(), &QTimer::timeout, [this] { OnWaitTick(); });
    }
    m_waitTimer->start();
}

void CProgressDialog::OnWaitTick()
{
    // A prompt seen open starts the delay afresh: the window comes only when
    // the operation goes on that long after the answer.
    if (CPromptScope::AnyOpen()) {
        m_quiet.start();
        return;
    }
    if (m_quiet.elapsed() < m_waitDelay)
        return;
    if (!m_offScreen) {
        MakeWindow(m_waitParent);
        return;
    }
    // Back where it was, with what the operation counted meanwhile.
    m_waitTimer->stop();
    m_offScreen = false;
    if (m_window)
        m_window->SetOnScreen(true);
}

bool CProgressDialog::MakeWindow(QWidget* parent)
{
    m_waiting = false;
    if (m_waitTimer)
        m_waitTimer->stop();
    if (m_window || !Factory())
        return false;
    m_window = Factory()(parent, m_captionId ? LoadResString(m_captionId) : QString());
    if (!m_window)
        return false;
    if (m_onCancel)
        m_window->EnableCancel(m_onCancel);
    m_window->SetBarRange(m_lower, m_upper);
    m_window->SetBarStep(m_step);
    // A window shown late starts where the counting is.
    m_window->SetBarPos(m_pos);
    if (!m_percent.isEmpty())
        m_window->SetPercentText(m_percent);
    if (!m_status.isEmpty())
        m_window->SetStatusText(m_status);
    if (m_onShown)
        m_onShown();
    return true;
}

bool CProgressDialog::DestroyWindow()
{
    m_waiting = false;
    m_offScreen = false;
    if (m_waitTimer)
        m_waitTimer->stop();
    if (!m_window)
        return false;
    m_window.reset();
    return true;
}

void CProgressDialog::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    m_pos = std::clamp(m_pos, std::min(lower, upper), std::max(lower, upper));
    if (m_window)
        m_window->SetBarRange(lower, upper);
}

void CProgressDialog::SetStep(int step)
{
    m_step = step;
    if (m_window)
        m_window->SetBarStep(step);
}

int CProgressDialog::MoveTo(int pos, int shownPos)
{
    const int previous = m_pos;
    m_pos = std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    m_percent = PercentText(shownPos, m_lower, m_upper);
    if (m_window) {
        m_window->SetBarPos(m_pos);
        // Written only when it changes: every write repaints at once.
        if (m_window->PercentText() != m_percent)
            m_window->SetPercentText(m_percent);
    }
    return previous;
}

int CProgressDialog::SetPos(int pos)
{
    return MoveTo(pos, pos);
}

int CProgressDialog::OffsetPos(int delta)
{
    return MoveTo(m_pos + delta, m_pos + delta);
}

int CProgressDialog::StepIt()
{
    ++m_steps;
    return MoveTo(m_pos + m_step, m_pos + m_step);
}

void CProgressDialog::SetStatus(int messageId)
{
    SetStatus(LoadResString(messageId));
}

void CProgressDialog::SetStatus(const QString& text)
{
    m_status = text;
    if (m_window)
        m_window->SetStatusText(text);
}

QString CProgressDialog::PercentText(int pos, int lower, int upper)
{
    if (upper == lower)
        return QStringLiteral("0%");
    const long long percent = (static_cast<long long>(pos) - lower) * 100 / (static_cast<long long>(upper) - lower);
    const long long shown = percent == 100 ? 100 : percent % 100;
    return QString::number(shown) + QLatin1Char('%');
}
