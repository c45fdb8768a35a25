#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/MainFrame.h"
#include "app/splash/SplashScreen.h"
#include "app/ui/PreferencePages.h"
#include "app/ui/PreferenceSheet.h"
#include "design/DesignView.h"
#include "help/HelpBrowser.h"
#include "help/HelpCollection.h"
#include "help/HelpSystem.h"
#include "help/HelpWindow.h"
#include "platform/Help.h"
#include "platform/Profile.h"
#include "tests/app/SharedKeys.h"
#include "tests/common/TestSupport.h"

namespace
{
std::vector<int> MenuIds(QMenu* menu)
{
    std::vector<int> ids;
    for (QAction* action : menu->actions())
        ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
    return ids;
}

// The program started without its welcome page, from settings of its own.
class HelpCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
        Profile::WriteInt(QStringLiteral("Settings"), QStringLiteral("WelcomeDialog"), 0);
    }
    void TearDown() override
    {
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
        ResetLabelState();
    }
};
}

TEST_F(HelpCommandsTest, HelpTopicsTheHelpIndexAndFOneInADialogOpenTheManual)
{
    MessageRecorder messages;
    CQuorvaneApp app;
    ASSERT_TRUE(app.InitInstance({}, QStringLiteral(QUORVANE_TEST_RCC)));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);

    QMenu* help = frame->menuBar()->actions().last()->menu();
    ASSERT_NE(help, nullptr);
    const std::vector<int> ids = MenuIds(help);
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 3), (std::vector<int> { 57667, 57666, 0 }));
    frame->UpdateCommands();
    // The toolbar's "?" is the same command as the menu's Help topics.
    EXPECT_TRUE(frame->Command(57667)->isEnabled());
    EXPECT_TRUE(frame->MainToolBar()->actions().contains(frame->Command(57667)));
    EXPECT_TRUE(frame->Command(57666)->isEnabled());

    ASSERT_TRUE(frame->SendCommand(57667));
    CHelpWindow* window = HelpSystem::Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Browser()->source(), HelpCollection::DefaultTopic());
    EXPECT_EQ(SharedKeys(window), std::vector<std::string> {});
    EXPECT_EQ(SharedKeys(frame), std::vector<std::string> {});

    ASSERT_TRUE(frame->SendCommand(57666));
    EXPECT_EQ(window->Tabs()->currentIndex(), CHelpWindow::kIndexTab);

    // F1 in a dialog that has no help of its own: the preference sheet. (The
    // splash takes the first key for itself.)
    CSplashScreen::HideSplashScreen();
    window->Browser()->setSource(HelpCollection::DefaultTopic().resolved(QUrl(QStringLiteral("start.html"))));
    window->hide();
    QUrl shown;
    bool visible = false;
    QTimer::singleShot(0, frame, [&] {
        QWidget* sheet = QApplication::activeModalWidget();
        if (!sheet)
            return;
        QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet, Qt::Key_F1);
        visible = window->isVisible();
        shown = window->Browser()->source();
        sheet->close();
    });
    frame->SendCommand(32834);
    EXPECT_TRUE(visible);
    EXPECT_EQ(shown, HelpCollection::DefaultTopic());
    EXPECT_TRUE(messages.Empty());

    app.ExitInstance();
    EXPECT_EQ(HelpSystem::Window(), nullptr);
}

TEST_F(HelpCommandsTest, ShiftFOneThenAClickOpensTheManualInsteadOfTheControlAndEscLeavesWithoutHelp)
{
    MessageRecorder messages;
    CQuorvaneApp app;
    ASSERT_TRUE(app.InitInstance({}, QStringLiteral(QUORVANE_TEST_RCC)));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    CSplashScreen::HideSplashScreen();
    std::vector<int> asked;
    SetHelpHandler([&asked](int context) { asked.push_back(context); });
    frame->show();
    // The splash had the focus: the frame takes it back, as its keys are the
    // window's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([frame] { return QApplication::activeWindow() == frame; }, 30000));
    QWidget* canvas = frame->GetDesignView();
    canvas->setFocus();
    // The main toolbar's New button, counted instead of carried out.
    int created = 0;
    frame->SetCommandHandler(57600, [&created] { ++created; });
    frame->SetCommandUpdate(57600, nullptr);
    frame->UpdateCommands();
    QWidget* button = frame->MainToolBar()->widgetForAction(frame->Command(57600));
    ASSERT_NE(button, nullptr);

    QTest::keyClick(canvas, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(HelpSystem::InContextHelp());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(asked, std::vector<int> { 0 });
    EXPECT_FALSE(HelpSystem::InContextHelp());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(created, 0);

    // A menu item: the manual; the menu closes and Exit does not run.
    QMenu* file = frame->menuBar()->actions().first()->menu();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(frame->SendCommand(57669));
    file->popup(frame->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(frame->Command(57665)).center());
    EXPECT_EQ(asked, (std::vector<int> { 0, 0 }));
    EXPECT_FALSE(file->isVisible());
    EXPECT_TRUE(frame->isVisible());

    // Esc leaves without help; the next click is the control's again.
    QTest::keyClick(canvas, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(HelpSystem::InContextHelp());
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_FALSE(HelpSystem::InContextHelp());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(asked, (std::vector<int> { 0, 0 }));
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(messages.Empty());

    app.ExitInstance();
}

// Shift+F1 in the preference sheet, then a click on a box, a page's tab or OK:
// the manual comes in front of the sheet and takes clicks beside it, and the
// click neither ticks the box, turns the page nor closes the sheet.
TEST_F(HelpCommandsTest, ContextHelpInThePreferenceSheetShowsTheManualInFrontInsteadOfActing)
{
    MessageRecorder messages;
    CQuorvaneApp app;
    ASSERT_TRUE(app.InitInstance({}, QStringLiteral(QUORVANE_TEST_RCC)));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    CSplashScreen::HideSplashScreen();
    bool ran = false;
    QTimer::singleShot(0, frame, [&] {
        auto* sheet = qobject_cast<CPreferenceSheet*>(QApplication::activeModalWidget());
        if (!sheet)
            return;
        ran = true;
        auto* box = PageControl<QCheckBox>(sheet->m_general, 1630);
        const bool ticked = box->isChecked();
        QTabBar* tabs = sheet->Tabs()->tabBar();
        const struct {
            const char* name;
            QWidget* control;
            QPoint at;
        } cases[] = {
            { "box", box, QPoint(8, box->height() / 2) },
            { "tab", tabs, tabs->tabRect(1).center() },
            { "OK", sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), {} },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The manual of the case before goes, and the sheet is the active
            // window again.
            if (CHelpWindow* window = HelpSystem::Window())
                window->hide();
            sheet->activateWindow();
            EXPECT_TRUE(QTest::qWaitFor([sheet] { return QApplication::activeWindow() == sheet; }, 30000));
            QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet, Qt::Key_F1, Qt::ShiftModifier);
            EXPECT_TRUE(HelpSystem::InContextHelp());
            ClickThroughWindow(c.control, c.at);
            EXPECT_FALSE(HelpSystem::InContextHelp());
            EXPECT_EQ(box->isChecked(), ticked);
            EXPECT_EQ(sheet->CurrentPage(), 0);
            EXPECT_TRUE(sheet->isVisible());
            CHelpWindow* window = HelpSystem::Window();
            if (!window) {
                ADD_FAILURE() << "no manual";
                continue;
            }
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->Browser()->source(), HelpCollection::DefaultTopic());
            EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 30000));
            EXPECT_EQ(window->windowHandle()->transientParent(), sheet->windowHandle()) << "not in front of the sheet";
        }
        // The manual is not blocked by the modal sheet.
        if (CHelpWindow* window = HelpSystem::Window()) {
            QTabBar* helpTabs = window->Tabs()->tabBar();
            ClickThroughWindow(helpTabs, helpTabs->tabRect(CHelpWindow::kIndexTab).center());
            EXPECT_EQ(window->Tabs()->currentIndex(), CHelpWindow::kIndexTab);
        }
        sheet->close();
    });
    frame->SendCommand(32834);
    EXPECT_TRUE(ran) << "the sheet did not open";
    EXPECT_TRUE(messages.Empty());

    app.ExitInstance();
}
