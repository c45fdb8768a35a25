#pragma once

// The progress of a long operation (reading or writing a label, printing,
// laying out thumbnails): range, step, position, a percent text and a status
// line. The operation constructs one on its stack, creates its window,
// steps it while it works and destroys it at the end.
//
// The window comes from the widget library (SetProgressWindowFactory, installed
// at start); without one, as in headless runs, Create answers false and the
// dialog only counts. The operation runs no event loop while it steps: the
// window paints its changed controls at once, and its owner stays disabled so
// that no input reaches the rest of the program meanwhile. An operation that
// can be cancelled handles its events itself now and then; its window has a
// Cancel button and is modal, so that only Cancel reaches the program.
//
// No window opens over a prompt that waits for the operator (CPromptScope):
// one that comes due while a prompt is open waits until the prompt is
// answered, and shows only when the operation still goes on after that. A
// dialog may ask that its window, once shown, wait for the prompts as well:
// it leaves the screen while one is open and comes back in the same way.
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

class QTimer;
class QWidget;

// The visible face of a progress dialog: a bar, a percent text and a status
// text. Its owner window is disabled for its lifetime when it was enabled.
class CProgressWindow
{
public:
    virtual ~CProgressWindow() = default;
    // Each bound goes to the bar as a 16-bit value.
    virtual void SetBarRange(int lower, int upper) = 0;
    virtual void SetBarStep(int step) = 0;
    virtual void SetBarPos(int pos) = 0;
    virtual QString PercentText() const = 0;
    virtual void SetPercentText(const QString& text) = 0;
    virtual void SetStatusText(const QString& text) = 0;
    // Adds the Cancel button, which calls back when pressed, and makes the
    // window modal.
    virtual void EnableCancel(std::function<void()> onCancel) = 0;
    // Takes the window off the screen and puts it back, as it was; its owner
    // stays disabled meanwhile. A window that only counts has nothing to do.
    virtual void SetOnScreen(bool) {}
};

// Makes the window for a parent (none: the main window owns it) with a
// caption; none when it cannot be made.
using ProgressWindowFactory = std::function<std::unique_ptr<CProgressWindow>(QWidget* parent, const QString& caption)>;
void SetProgressWindowFactory(ProgressWindowFactory factory);
// Whether a window can be made: the widget library runs.
bool ProgressWindowsAvailable();

class CProgressDialog
{
public:
    // The caption is a numbered string. Range 0 to 100, step 10, no window yet.
    explicit CProgressDialog(int captionId = 0);
    virtual ~CProgressDialog();
    CProgressDialog(const CProgressDialog&) = delete;
    CProgressDialog& operator=(const CProgressDialog&) = delete;

    // A window that waited for a prompt shows once no prompt has been open for
    // this long (ms), so that an operation the answer ends shows none.
    static constexpr int kAfterPromptMs = 500;

    // Before Create: the window gets a Cancel button that calls back when pressed.
    void SetCancel(std::function<void()> onCancel) { m_onCancel = std::move(onCancel); }
    // Called back once the window shows, at once or after a wait.
    void SetOnShown(std::function<void()> onShown) { m_onShown = std::move(onShown); }
    // The window, once shown, waits for every prompt opened on the window's
    // thread meanwhile: it leaves the screen when the prompt opens, so that
    // only the prompt asks and nothing of the operation sits beside it, and
    // comes back kAfterPromptMs after the last prompt closed, when the
    // operation handles its events then; an operation that ends before that
    // shows it no more. Otherwise a window shown stays, below the prompt.
    void SetWaitsForPrompts(bool waits);
    // Shows the window (the range, step, position and percent go to it);
    // false when there is none, and the dialog goes on counting. While a
    // prompt is open it answers false and the window waits (IsWaiting): it
    // shows kAfterPromptMs after the last prompt closed, when the operation
    // handles its events then; a window that waits comes only then. A parent
    // given outlives the dialog.
    bool Create(QWidget* parent = nullptr);
    // Shows the window once the operation has gone on for the delay (ms; 0:
    // as Create) and no prompt has been open for as long; it comes while the
    // operation handles its events.
    void CreateAfter(int delayMs, QWidget* parent = nullptr);
    // Closes the window, the owner enabled again if it disabled it; a window
    // that waits no longer comes.
    bool DestroyWindow();
    // A window that waits for a prompt off the screen is still the dialog's.
    bool HasWindow() const { return m_window != nullptr; }
    bool IsWaiting() const { return m_waiting; }
    // The window is off the screen until the prompts are answered.
    bool IsOffScreen() const { return m_offScreen; }
    // A prompt opens on the window's thread: the windows that wait for
    // prompts leave the screen (CPromptScope calls it).
    static void PromptOpened();

    void SetRange(int lower, int upper);
    void SetStep(int step);
    // Each answers the bar's previous position and updates the percent text
    // from the new position, the previous one plus the delta, or plus the step.
    int SetPos(int pos);
    int OffsetPos(int delta);
    int StepIt();
    void SetStatus(int messageId);
    void SetStatus(const QString& text);
    // Kept for callers of the counting dialog: the status line.
    void SetMessage(const QString& text) { SetStatus(text); }

    // The percent shown for a position: (position - lower) x 100 / (upper - lower),
    // truncated; 100 shows as 100, anything else modulo 100 ("%d%%"). An empty
    // range shows "0%".
    static QString PercentText(int pos, int lower, int upper);

    int CaptionId() const { return m_captionId; }
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    int Step() const { return m_step; }
    // The bar's position: kept within the range, as a progress bar keeps it.
    int Position() const { return m_pos; }
    int StepsTaken() const { return m_steps; }
    // The percent text last computed (also without a window).
    QString Percent() const { return m_percent; }
    QString Status() const { return m_status; }

private:
    int MoveTo(int pos, int shownPos);
    bool MakeWindow(QWidget* parent);
    void Wait(int delayMs, QWidget* parent);
    void StartWaitTimer();
    void OnWaitTick();
    void TakeOffScreen();

    int m_captionId;
    int m_lower = 0;
    int m_upper = 100;
    int m_step = 10;
    int m_pos = 0;
    int m_steps = 0;
    QString m_percent;
    QString m_status;
    std::function<void()> m_onCancel;
    std::function<void()> m_onShown;
    std::unique_ptr<CProgressWindow> m_window;
    // A window due later: its parent, its delay, the time since the wait
    // began or a prompt was last seen open, and the timer that looks.
    bool m_waiting = false;
    QWidget* m_waitParent = nullptr;
    int m_waitDelay = 0;
    QElapsedTimer m_quiet;
    std::unique_ptr<QTimer> m_waitTimer;
    bool m_waitsForPrompts = false;
    bool m_offScreen = false;
};
