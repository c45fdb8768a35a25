#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include "platform/MessageBox.h"
#include "platform/ProgressDialog.h"

namespace
{
// Records what the dialog asks of its window.
struct WindowLog {
    int lower = 0;
    int upper = 0;
    int step = 0;
    int pos = -1;
    QString percent;
    QString status;
    int percentWrites = 0;
    bool destroyed = false;
    std::function<void()> onCancel;
    // Each time the window left the screen (false) or came back (true).
    std::vector<bool> onScreen;
};

class FakeWindow : public CProgressWindow
{
public:
    explicit FakeWindow(WindowLog& log)
        : m_log(log)
    {
    }
    ~FakeWindow() override { m_log.destroyed = true; }
    void SetBarRange(int lower, int upper) override
    {
        m_log.lower = lower;
        m_log.upper = upper;
    }
    void SetBarStep(int step) override { m_log.step = step; }
    void SetBarPos(int pos) override { m_log.pos = pos; }
    QString PercentText() const override { return m_log.percent; }
    void SetPercentText(const QString& text) override
    {
        m_log.percent = text;
        ++m_log.percentWrites;
    }
    void SetStatusText(const QString& text) override { m_log.status = text; }
    void EnableCancel(std::function<void()> onCancel) override { m_log.onCancel = std::move(onCancel); }
    void SetOnScreen(bool onScreen) override { m_log.onScreen.push_back(onScreen); }

private:
    WindowLog& m_log;
};

// Handles the events that come until the condition holds, at most for the
// time given; answers whether it held.
bool RunEventsUntil(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

class ProgressDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetProgressWindowFactory([this](QWidget*, const QString& caption) -> std::unique_ptr<CProgressWindow> {
            m_caption = caption;
            return std::make_unique<FakeWindow>(m_log);
        });
    }
    void TearDown() override { SetProgressWindowFactory(nullptr); }

    WindowLog m_log;
    QString m_caption;
};
}

TEST(ProgressPercent, TruncatesAndWrapsAboveOneHundred)
{
    const struct {
        int pos, lower, upper;
        const char* text;
    } cases[] = {
        { 150, 0, 200, "75%" },
        { 200, 0, 200, "100%" },
        { 300, 0, 200, "50%" },
        { 0, 0, 200, "0%" },
        { 1, 0, 3, "33%" },
        { 400, 0, 200, "0%" },
        { -100, 0, 200, "-50%" },
        { 15, 10, 20, "50%" },
        { 5, 5, 5, "0%" }, // an empty range divides by nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(CProgressDialog::PercentText(c.pos, c.lower, c.upper), QString::fromLatin1(c.text))
            << c.pos << " in " << c.lower << ".." << c.upper;
}

TEST_F(ProgressDialogTest, WindowTakesRangeStepAndCaptionAndTheSamePercentIsWrittenOnce)
{
    CProgressDialog dialog(63030);
    dialog.SetRange(0, 200);
    dialog.SetStep(1);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(m_caption, QStringLiteral("Reading label"));
    EXPECT_EQ(m_log.lower, 0);
    EXPECT_EQ(m_log.upper, 200);
    EXPECT_EQ(m_log.step, 1);
    EXPECT_EQ(m_log.pos, 0);

    EXPECT_EQ(dialog.SetPos(150), 0);
    EXPECT_EQ(m_log.percent, QStringLiteral("75%"));
    EXPECT_EQ(dialog.SetPos(150), 150);
    EXPECT_EQ(dialog.StepIt(), 150); // 151 is still 75 %
    EXPECT_EQ(m_log.percentWrites, 1);
    EXPECT_EQ(dialog.StepIt(), 151);
    EXPECT_EQ(m_log.percentWrites, 2);
    EXPECT_EQ(m_log.percent, QStringLiteral("76%"));

    // The bar stops at its end; the percent follows the position asked for.
    dialog.SetPos(300);
    EXPECT_EQ(m_log.pos, 200);
    EXPECT_EQ(m_log.percent, QStringLiteral("50%"));
    EXPECT_EQ(dialog.OffsetPos(-100), 200);
    EXPECT_EQ(m_log.percent, QStringLiteral("50%"));
    EXPECT_EQ(dialog.Position(), 100);

    dialog.SetStatus(63031);
    EXPECT_EQ(m_log.status, QStringLiteral("Saving label"));
    dialog.SetStatus(QStringLiteral("Element 3"));
    EXPECT_EQ(m_log.status, QStringLiteral("Element 3"));
    EXPECT_EQ(dialog.StepsTaken(), 2);

    EXPECT_TRUE(dialog.DestroyWindow());
    EXPECT_TRUE(m_log.destroyed);
    EXPECT_FALSE(dialog.DestroyWindow());
}

TEST_F(ProgressDialogTest, WithoutAWindowItOnlyCounts)
{
    SetProgressWindowFactory(nullptr);
    CProgressDialog dialog;
    EXPECT_EQ(dialog.Step(), 10);
    EXPECT_FALSE(dialog.Create());
    dialog.SetRange(0, 4);
    dialog.SetStep(1);
    dialog.StepIt();
    dialog.StepIt();
    dialog.StepIt();
    EXPECT_EQ(dialog.StepsTaken(), 3);
    EXPECT_EQ(dialog.Position(), 3);
    EXPECT_EQ(dialog.Percent(), QStringLiteral("75%"));
}

// A window made after counting began (an operation that shows it only when
// it lasts) starts where the count is, with the Cancel of the operation.
TEST_F(ProgressDialogTest, WindowMadeLateStartsAtTheCountWithItsCancel)
{
    int cancels = 0;
    CProgressDialog dialog;
    dialog.SetRange(0, 4);
    dialog.SetStep(1);
    dialog.SetCancel([&] { ++cancels; });
    dialog.StepIt();
    dialog.StepIt();
    dialog.SetStatus(QStringLiteral("Waiting"));
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(m_log.pos, 2);
    EXPECT_EQ(m_log.percent, QStringLiteral("50%"));
    EXPECT_EQ(m_log.status, QStringLiteral("Waiting"));
    ASSERT_TRUE(m_log.onCancel);
    m_log.onCancel();
    EXPECT_EQ(cancels, 1);
}

TEST_F(ProgressDialogTest, DestructorClosesTheWindow)
{
    {
        CProgressDialog dialog;
        ASSERT_TRUE(dialog.Create());
        EXPECT_FALSE(dialog.Create()) << "one window per dialog";
    }
    EXPECT_TRUE(m_log.destroyed);
}

// A window that comes due while a message waits for the operator's answer
// waits as well, however late the answer comes, and shows afterwards while
// the operation goes on: at once or after its delay, it never opens over the
// message. One whose operation ends meanwhile never shows.
TEST_F(ProgressDialogTest, AWindowDueWhileAMessageIsOpenWaitsForTheAnswer)
{
    enum Due { kMadeDuringTheMessage, kDelayEndsDuringTheMessage, kOperationEndsFirst };
    for (const Due due : { kMadeDuringTheMessage, kDelayEndsDuringTheMessage, kOperationEndsFirst }) {
        SCOPED_TRACE(int(due));
        m_log = WindowLog();
        CProgressDialog progress(65303);
        int shown = 0;
        progress.SetOnShown([&] { ++shown; });
        if (due != kMadeDuringTheMessage)
            progress.CreateAfter(10);
        bool waited = false;
        bool windowOverTheMessage = true;
        SetMessageHandler([&](const MessageRequest&) {
            if (due == kMadeDuringTheMessage) {
                EXPECT_FALSE(progress.Create());
            }
            waited = progress.IsWaiting();
            // The answer comes late: the events run meanwhile, as under a
            // message box, and bring no window.
            RunEventsUntil([&] { return progress.HasWindow(); }, 2 * CProgressDialog::kAfterPromptMs);
            windowOverTheMessage = progress.HasWindow();
            return IDOK;
        });
        ShowMessage({ 0, QStringLiteral("A label was refused."), MB_OK, -1 });
        SetMessageHandler(nullptr);
        EXPECT_TRUE(waited);
        EXPECT_FALSE(windowOverTheMessage);
        if (due == kOperationEndsFirst) {
            progress.DestroyWindow();
            EXPECT_FALSE(progress.IsWaiting());
            EXPECT_FALSE(RunEventsUntil([&] { return progress.HasWindow(); }, 2 * CProgressDialog::kAfterPromptMs));
            EXPECT_EQ(shown, 0);
            continue;
        }
        EXPECT_TRUE(RunEventsUntil([&] { return progress.HasWindow(); }, 60000));
        EXPECT_FALSE(progress.IsWaiting());
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(m_caption, QStringLiteral("Printing labels"));
    }
}

// A window shown that waits for prompts (a label's open) leaves the screen
// while a prompt asks, whatever the prompt is, however late the answer comes;
// it comes back once the work has gone on past the delay after the last
// answer, with what the work counted meanwhile. A work that ends first shows
// it no more. A window that does not wait stays where it was, below the prompt.
TEST_F(ProgressDialogTest, AWindowThatWaitsForPromptsLeavesTheScreenWhileOneAsks)
{
    enum Case { kWorkGoesOn, kWorkEndsFirst, kTwoPromptsInARow, kDoesNotWait };
    for (const Case c : { kWorkGoesOn, kWorkEndsFirst, kTwoPromptsInARow, kDoesNotWait }) {
        SCOPED_TRACE(int(c));
        m_log = WindowLog();
        CProgressDialog progress(65303);
        progress.SetCancel([] {});
        progress.SetWaitsForPrompts(c != kDoesNotWait);
        ASSERT_TRUE(progress.Create());
        std::vector<bool> duringPrompt;
        SetMessageHandler([&](const MessageRequest&) {
            duringPrompt.push_back(progress.IsOffScreen());
            // Answered late: the events go on meanwhile, and bring it back not.
            RunEventsUntil([&] { return !progress.IsOffScreen(); }, 2 * CProgressDialog::kAfterPromptMs);
            duringPrompt.push_back(progress.IsOffScreen());
            return IDYES;
        });
        ShowMessage({ 0, QStringLiteral("Open the label without its data source?"), MB_YESNO, -1 });
        if (c == kTwoPromptsInARow) {
            // A second prompt right after the first: it stays off the screen.
            EXPECT_TRUE(progress.IsOffScreen());
            const CPromptScope dialog;
            EXPECT_TRUE(progress.IsOffScreen());
            RunEventsUntil([&] { return !progress.IsOffScreen(); }, 2 * CProgressDialog::kAfterPromptMs);
            EXPECT_TRUE(progress.IsOffScreen());
        }
        SetMessageHandler(nullptr);
        if (c == kDoesNotWait) {
            EXPECT_EQ(duringPrompt, (std::vector<bool> { false, false }));
            EXPECT_TRUE(m_log.onScreen.empty());
            continue;
        }
        EXPECT_EQ(duringPrompt, (std::vector<bool> { true, true }));
        EXPECT_TRUE(progress.HasWindow()) << "the window is still the work's, off the screen";
        progress.SetPos(40);
        if (c == kWorkEndsFirst) {
            progress.DestroyWindow();
            EXPECT_FALSE(RunEventsUntil([&] { return m_log.onScreen.size() > 1; }, 2 * CProgressDialog::kAfterPromptMs));
            EXPECT_EQ(m_log.onScreen, std::vector<bool> { false });
            continue;
        }
        EXPECT_TRUE(RunEventsUntil([&] { return !progress.IsOffScreen(); }, 60000));
        EXPECT_EQ(m_log.onScreen, (std::vector<bool> { false, true }));
        EXPECT_EQ(m_log.pos, 40);
        EXPECT_FALSE(m_log.destroyed);
    }
}
