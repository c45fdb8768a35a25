/*
 * Drives a CProgressDialog from outside and checks the window it puts up. The dialog is typically
 * created with a button inside m_owner, its window is looked up as a child of m_owner, and events
 * are sent straight to widgets, so results show in labels, counters and enabled flags. One test
 * instead opens a saved document and watches the window through a replaced factory; another puts a
 * message box on top and answers it from a timer. The window factory and the label data are
 * global, so the fixture resets them around a test.
 */
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/MainFrame.h"
#include "app/ui/ProgressWindow.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/SignData.h"
#include "platform/MessageBox.h"
#include "tests/common/TestSupport.h"

namespace
{
// Both events go through sendEvent, which delivers them before it returns, so the caller can check
// the outcome on its next line. A push button reports its click on release, hence the pair; the
// release names the left button but lists none as still held.
void Click(QWidget* widget)
{
    const QPoint at = widget->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void Key(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// A top-level window with a button, standing for the program's window.
class ProgressWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        InstallProgressWindow();
        m_button = new QPushButton(QStringLiteral("Print"), &m_owner);
        auto* layout = new QVBoxLayout(&m_owner);
        layout->addWidget(m_button);
        QObject::connect(m_button, &QPushButton::clicked, [this] { ++m_clicks; });
        m_owner.show();
    }
    void TearDown() override
    {
        // The factory is global and outlives the test body. One test installs a lambda that refers
        // to its own locals, so it must be gone before anything else asks for a progress window.
        SetProgressWindowFactory(nullptr);
        ResetLabelState();
    }

    // Gives null when no progress window hangs below m_owner. The tests use that both to find the
    // window and to prove that it is gone.
    CProgressDlgWindow* Shown() const { return m_owner.findChild<CProgressDlgWindow*>(); }

    QWidget m_owner;
    QPushButton* m_button = nullptr;
    int m_clicks = 0;
};
}

TEST_F(ProgressWindowTest, OwnerTakesNoInputWhileShownAndIsEnabledAfter)
{
    {
        CProgressDialog progress(63030);
        progress.SetRange(0, 200);
        ASSERT_TRUE(progress.Create(m_button));
        CProgressDlgWindow* window = Shown();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        // The window is a child of the disabled owner, yet it has to stay enabled itself.
        EXPECT_TRUE(window->isEnabled());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Reading label"));
        EXPECT_FALSE(m_owner.isEnabled()) << "the parent's top-level window is the owner";
        Click(m_button);
        EXPECT_EQ(m_clicks, 0);

        // With a range of 0 to 200, 150 gives 75% and the upper end itself gives 100%. A position
        // past the end starts over instead of stopping there: 300 shows as 50%.
        const struct {
            int pos;
            const char* text;
        } steps[] = { { 150, "75%" }, { 200, "100%" }, { 300, "50%" }, { 0, "0%" } };
        for (const auto& s : steps) {
            progress.SetPos(s.pos);
            EXPECT_EQ(window->PercentLabel()->text(), QString::fromLatin1(s.text)) << s.pos;
        }
        EXPECT_EQ(window->Bar()->value(), 0);
        progress.SetPos(150);
        EXPECT_EQ(window->Bar()->value(), 150);
        progress.SetStatus(QStringLiteral("Box 1"));
        EXPECT_EQ(window->StatusLabel()->text(), QStringLiteral("Box 1"));

        // Neither Enter, Escape nor the close box ends it.
        Key(window, Qt::Key_Escape);
        Key(window, Qt::Key_Return);
        window->close();
        EXPECT_TRUE(window->isVisible());
    }
    // Leaving the block destroyed the dialog object without a call to DestroyWindow; that alone
    // must remove the window and enable the owner again.
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_TRUE(m_owner.isEnabled());
    Click(m_button);
    EXPECT_EQ(m_clicks, 1);
}

// An operation that can be cancelled: its window is modal and has Cancel,
// which Escape presses as well, once.
TEST_F(ProgressWindowTest, CancelButtonCallsBackOnceAndTheWindowIsModal)
{
    int cancels = 0;
    CProgressDialog progress(65303);
    // The callback is set before Create, and the window then comes with a Cancel button. The
    // counter is declared ahead of the dialog, so it outlives the callback that refers to it.
    progress.SetCancel([&] { ++cancels; });
    ASSERT_TRUE(progress.Create(m_button));
    CProgressDlgWindow* window = Shown();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->CancelButton(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), window);
    EXPECT_FALSE(m_owner.isEnabled());
    Key(window, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    // The first press disables the button, which is how the click and the second Escape below come
    // to nothing and the count stays at 1.
    EXPECT_FALSE(window->CancelButton()->isEnabled());
    Click(window->CancelButton());
    Key(window, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1) << "pressed once";
    progress.DestroyWindow();
    EXPECT_TRUE(m_owner.isEnabled());

    // Without a Cancel of the operation there is none to press.
    CProgressDialog plain;
    ASSERT_TRUE(plain.Create(m_button));
    EXPECT_EQ(Shown()->CancelButton(), nullptr);
}

TEST_F(ProgressWindowTest, OwnerDisabledBeforeStaysDisabled)
{
    m_owner.setEnabled(false);
    CProgressDialog progress;
    ASSERT_TRUE(progress.Create(m_button));
    EXPECT_TRUE(Shown()->isEnabled());
    // Closing restores the state the owner had before Create. Simply enabling it would pass the
    // first test but fail here.
    progress.DestroyWindow();
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_FALSE(m_owner.isEnabled());
}

TEST_F(ProgressWindowTest, OwnerClosedFirstLeavesNothingToFree)
{
    auto owner = std::make_unique<QWidget>();
    owner->show();
    CProgressDialog progress;
    ASSERT_TRUE(progress.Create(owner.get()));
    // The dialog still exists when its window is deleted along with the owner. Both calls below,
    // and the dialog's own destructor after them, must cope with a window that is already gone.
    owner.reset(); // takes its child windows with it
    progress.StepIt();
    EXPECT_TRUE(progress.DestroyWindow());
}

TEST_F(ProgressWindowTest, LabelReadShowsItsProgressOverTheMainWindow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crates.labz"));
    CSignData document;
    document.OnNewDocument();
    auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
    box->SetRect(nullptr, CRect(100, 100, 600, 400));
    ASSERT_TRUE(document.DoSave(path));

    CMainFrame frame(&document);
    frame.show();
    struct Seen {
        int windows = 0;
        QString caption;
        QWidget* owner = nullptr;
        bool frameEnabled = true;
    } seen;
    // Wraps the creation of the real window to record what it was given. The references to seen
    // and frame hold only during this test, which is why TearDown removes the factory.
    SetProgressWindowFactory([&seen, &frame](QWidget* parent, const QString& caption) {
        auto window = std::make_unique<CProgressWindowImpl>(parent, caption);
        ++seen.windows;
        seen.caption = caption;
        seen.owner = window->Owner();
        // Read after the window is constructed but before it is handed back, so a false value
        // shows that the frame is already disabled by then. The field starts as true, so it cannot
        // pass by default.
        seen.frameEnabled = frame.isEnabled();
        return window;
    });
    ASSERT_TRUE(document.OnOpenDocument(path));
    EXPECT_EQ(seen.windows, 1);
    EXPECT_EQ(seen.caption, QStringLiteral("Reading label"));
    EXPECT_EQ(seen.owner, &frame);
    EXPECT_FALSE(seen.frameEnabled);
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_EQ(g_ProgressDlg, nullptr);
}

// A message that comes while a progress window with Cancel shows (a run over
// records asks about a record) goes over it: enabled, modal, and answered
// with its own keys; once it is answered, the progress window's Cancel works.
TEST_F(ProgressWindowTest, AMessageOverTheProgressWindowIsAnsweredAndItsCancelWorksAfter)
{
    const struct {
        int key;
        int answer;
    } keys[] = { { Qt::Key_Return, IDYES }, { Qt::Key_Escape, IDNO } };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        int cancels = 0;
        CProgressDialog progress(63460);
        progress.SetCancel([&] { ++cancels; });
        ASSERT_TRUE(progress.Create(m_button));
        CProgressDlgWindow* window = Shown();
        ASSERT_NE(window, nullptr);
        struct {
            QMessageBox* box = nullptr;
            QWidget* parent = nullptr;
            bool enabled = false;
            Qt::WindowModality modality = Qt::NonModal;
        } seen;
        // Has to be queued before ShowMessageBox, which returns only once the message is answered.
        // The timer fires inside the message's own event loop and presses the key there.
        QTimer::singleShot(0, [&] {
            seen.box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!seen.box)
                return;
            seen.parent = seen.box->parentWidget();
            seen.enabled = seen.box->isEnabled();
            seen.modality = seen.box->windowModality();
            QTest::keyClick(seen.box, Qt::Key(k.key));
        });
        const int answer = ShowMessageBox(
            { 64210, QStringLiteral("Record 2 (Chain) was not printed."), MB_YESNO | MB_ICONWARNING, 64210 });
        // The message may be gone by now, so its pointer is only compared with null; parent,
        // enabled state and modality were copied while it was open.
        ASSERT_NE(seen.box, nullptr) << "the message is the modal window in front";
        EXPECT_EQ(seen.parent, window);
        EXPECT_TRUE(seen.enabled);
        EXPECT_EQ(seen.modality, Qt::ApplicationModal);
        EXPECT_EQ(answer, k.answer);
        // With the message answered, the progress window is the modal one again, and Escape
        // reaches its Cancel exactly once.
        EXPECT_EQ(QApplication::activeModalWidget(), window);
        EXPECT_TRUE(window->isEnabled());
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_EQ(cancels, 1);
    }
}
