/*
 * Starts the whole application inside the test and checks when the splash screen appears, what
 * removes it and what the about box shows. Each start runs InitInstance, the checks and
 * ExitInstance in that order, with messages caught by a recorder. The profile, the label state and
 * the print mode outlive an application object, so they are reset between starts and between
 * tests.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/MainFrame.h"
#include "app/core/Quorvane.h"
#include "app/splash/SplashScreen.h"
#include "app/ui/AboutDlg.h"
#include "model/Helpers.h"
#include "model/SignData.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"

namespace
{
const QString kSplashResources = QStringLiteral(QUORVANE_TEST_RCC);

class SplashStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
    }
    // The splash goes first and pending deferred deletions are then carried out, so no widget of
    // this test is left for the next one.
    void TearDown() override
    {
        CSplashScreen::HideSplashScreen();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CQuorvane::m_printMode = false;
        ResetLabelState();
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
    }
    // Returns the path of a label stored in the test's own folder. The contents are dropped
    // afterwards, so a later start has to read them from the file.
    QString SaveLabel()
    {
        CSignData doc;
        const QString path = m_dir.filePath(QStringLiteral("crate.labz"));
        EXPECT_TRUE(doc.DoSave(path));
        doc.DeleteContents();
        return path;
    }
    QTemporaryDir m_dir;
};
}

TEST_F(SplashStartupTest, ShownOnlyForAPlainStartWithoutTheWelcomeDialog)
{
    const QString label = SaveLabel();
    // The first row is the plain start that shows the splash. The other rows add a switch, the
    // welcome dialog or a label to open, and each of these suppresses it.
    const struct {
        QStringList args;
        int welcome;
        bool splash;
    } cases[] = {
        { {}, 0, true },
        { { "/NoSplash" }, 0, false },
        { {}, 1, false },
        { { label }, 0, false },
        { { "/p", label }, 0, false },
    };
    for (const auto& c : cases) {
        // Written before InitInstance, because the start reads this setting.
        Profile::WriteInt(QStringLiteral("Settings"), QStringLiteral("WelcomeDialog"), c.welcome);
        MessageRecorder messages;
        CQuorvaneApp app;
        ASSERT_TRUE(app.InitInstance(c.args, kSplashResources)) << c.args.join(' ').toStdString();
        EXPECT_EQ(g_SplashScreen != nullptr, c.splash) << c.args.join(' ').toStdString() << " " << c.welcome;
        if (g_SplashScreen) {
            EXPECT_EQ(g_SplashScreen->parentWidget(), app.GetMainFrame());
            EXPECT_TRUE(g_SplashScreen->isVisible());
            EXPECT_EQ(g_SplashScreen->HideTimer()->interval(), 3000);
            ASSERT_NE(g_SplashScreen->UpdateCheckTimer(), nullptr);
            EXPECT_EQ(g_SplashScreen->UpdateCheckTimer()->interval(), 500);
            // A message box takes the splash away first.
            AppMessageBox(63297, MB_OK);
            EXPECT_EQ(g_SplashScreen, nullptr);
            EXPECT_EQ(messages.Ids(), std::vector<int> { 63297 });
        }
        app.ExitInstance();
        EXPECT_EQ(g_SplashScreen, nullptr);
        // The print mode is static: without this reset the row with /p would leave it set for
        // whatever starts next.
        CQuorvane::m_printMode = false;
        ResetLabelState();
    }
}

// SessionLocaleTest runs this test again by its name in a German session; renaming it here means
// changing the filter there.
TEST_F(SplashStartupTest, HelpMenuShowsTheAboutBox)
{
    MessageRecorder messages;
    CQuorvaneApp app;
    ASSERT_TRUE(app.InitInstance({ "/nosplash" }, kSplashResources));
    ASSERT_NE(app.GetMainFrame()->Command(57664), nullptr);
    QString shown;
    // The about box is modal and SendCommand returns when it closes. The timer is therefore queued
    // first and fires inside the box's own event loop, where it reads the version and accepts the
    // dialog. If no about box comes up, the text stays empty and the comparison below fails.
    QTimer::singleShot(0, [&shown] {
        if (auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
            shown = about->VersionLabel()->text();
            about->accept();
        }
    });
    EXPECT_TRUE(app.GetMainFrame()->SendCommand(57664));
    EXPECT_EQ(shown, LoadResString(63128) + QStringLiteral(" 6.02"));
    app.ExitInstance();
}
