#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

#include "platform/ProgressDialog.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The window of a CProgressDialog (template 141): bar 1003, percent text 1006
// and status text 1049. Enter and the close box do nothing; the operation
// that owns it closes it. An operation that can be cancelled gives it a
// Cancel button (2), which Escape presses as well; it is pressed once.
class CProgressDlgWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CProgressDlgWindow(QWidget* parent);

    QProgressBar* Bar() const { return m_bar; }
    QLabel* PercentLabel() const { return m_percent; }
    QLabel* StatusLabel() const { return m_status; }
    QPushButton* CancelButton() const { return m_cancel; }
    void AddCancel(std::function<void()> onCancel);

    void accept() override {}
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnCancel();

    QProgressBar* m_bar;
    QLabel* m_percent;
    QLabel* m_status;
    QPushButton* m_cancel = nullptr;
    std::function<void()> m_onCancel;
};

// The progress window with its owner: created, it finds the safe owner (the
// parent's top-level window, else the main window) and disables it when it
// was enabled; destroyed, it enables that owner again only then. It shows with
// its first content, already modal when it has Cancel: a window shown, hidden
// and shown again at once can be left unmapped by a busy window manager. Every
// change is painted at once, because the operation stepping it runs no event
// loop.
class CProgressWindowImpl : public CProgressWindow
{
public:
    CProgressWindowImpl(QWidget* parent, const QString& caption);
    ~CProgressWindowImpl() override;

    void SetBarRange(int lower, int upper) override;
    void SetBarStep(int step) override;
    void SetBarPos(int pos) override;
    QString PercentText() const override;
    void SetPercentText(const QString& text) override;
    void SetStatusText(const QString& text) override;
    void EnableCancel(std::function<void()> onCancel) override;
    void SetOnScreen(bool onScreen) override;

    CProgressDlgWindow* Window() const { return m_window; }
    QWidget* Owner() const { return m_owner; }
    bool OwnerDisabled() const { return m_ownerDisabled; }

private:
    void ShowNow();

    QPointer<QWidget> m_owner;
    QPointer<CProgressDlgWindow> m_window;
    bool m_ownerDisabled = false;
    bool m_shown = false;
};

// The program's main window (the main frame), or none.
QWidget* MainWindowWidget();
// The window a prompt goes over: the topmost one that takes input, which is
// the modal window in front (a progress window with Cancel, a dialog), else
// the main window, else the active one. A prompt over any other would wait
// under the modal one. The main window may be disabled under work in
// progress: a prompt made its child enables itself (a window of its own
// takes input where its owner does not).
QWidget* PromptParent();
// Gives every CProgressDialog of the program its window.
void InstallProgressWindow();
