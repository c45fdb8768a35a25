/*
 * Exercises the Halvane program from start to exit: settings, OEM text, login, dialogs, the main
 * frame's commands and help. Some tests run the whole life of a CHalvane, with InitInstance
 * building the frame and ExitInstance saving; others put a CMainFrame directly on an application
 * object and so skip login and start-up. State passes between these steps through the profile
 * sections Explorer and Frame, which the tests fill or clear before building an object and read
 * back after it closes. Login, messages, URLs and help go through replaceable handlers, so a test
 * can answer or record them without an operator.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "app/core/Quorvane.h"
#include "browser/AboutDlg.h"
#include "browser/FileFindDlg.h"
#include "browser/FileView.h"
#include "help/HelpBrowser.h"
#include "help/HelpCollection.h"
#include "help/HelpSystem.h"
#include "help/HelpWindow.h"
#include "platform/Help.h"
#include "platform/Profile.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/common/TestSupport.h"
#include "users/ui/AccessDlg.h"

using namespace halvane;

namespace
{
// The helpers take the application by reference and the frame keeps working with it, so the
// CHalvane has to outlive the frame. Tests get this by declaring the application first, as locals
// are destroyed in reverse order.
class HalvaneAppTest : public BrowserTest
{
protected:
    // An OEM file of the given lines, read into the application.
    void ReadOem(CHalvane& app, const QByteArray& text)
    {
        app.ReadOemFile(MakeFile(QStringLiteral("OEM.ovk"), text));
    }
    // The frame of a started application, shown at a known size.
    std::unique_ptr<CMainFrame> ShownFrame(CHalvane& app)
    {
        auto frame = std::make_unique<CMainFrame>(&app);
        frame->resize(800, 600);
        frame->show();
        // Lays the panes out at once, so a caller can read splitter sizes without running the
        // event loop first.
        frame->LayoutPanes();
        return frame;
    }
};

// Values go in through the profile and come out in the globals that LoadSettings fills.
TEST_F(HalvaneAppTest, ThumbnailSizesAreReadUnsignedAndHeldToTheirRange)
{
    struct Case {
        const char* stored; // nullptr: no value
        int expected;
    };
    // The range is 50 to 2000, tried at both ends and one step outside them. A missing value gives
    // 128. The -1 shows the unsigned reading: it becomes 4294967295, which is above the range and
    // is cut to 2000, where a signed reading would have raised it to 50.
    const Case cases[] = { { nullptr, 128 }, { "10", 50 }, { "5000", 2000 }, { "-1", 2000 }, { "50", 50 },
        { "49", 50 }, { "2000", 2000 }, { "2001", 2000 }, { "300", 300 } };
    for (const Case& c : cases) {
        // Without this the case with no stored value would read what an earlier run of the loop or
        // another test wrote.
        Profile::RemoveSection(QStringLiteral("Explorer"));
        if (c.stored) {
            Profile::WriteInt(QStringLiteral("Explorer"), QStringLiteral("cxThumb"), QByteArray(c.stored).toInt());
            Profile::WriteInt(QStringLiteral("Explorer"), QStringLiteral("cyThumb"), QByteArray(c.stored).toInt());
        }
        CHalvane app;
        app.LoadSettings();
        EXPECT_EQ(g_cxThumb, c.expected) << (c.stored ? c.stored : "none");
        EXPECT_EQ(g_cyThumb, c.expected) << (c.stored ? c.stored : "none");
    }
}

TEST_F(HalvaneAppTest, FirstStartOpensTheDataFolderAndExitWritesTheExplorerValues)
{
    const QString data = CQuorvane::GetDataFolder(0);
    // The folder must exist before the comparison of canonical paths below: QDir gives an empty
    // canonical path for a missing folder, so two missing ones would compare equal.
    ASSERT_TRUE(QDir().mkpath(data));
    {
        CHalvane app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(app.MainFrame(), nullptr);
        EXPECT_EQ(app.m_strDataFolder, data);
        EXPECT_EQ(g_strLastTemplate, data);
        EXPECT_EQ(g_cxThumb, 128);
        EXPECT_EQ(app.MainFrame()->PlacedShowCommand(), 0);
        EXPECT_TRUE(app.MainFrame()->isVisible());
        EXPECT_EQ(app.MainFrame()->windowTitle(), QStringLiteral("Halvane for ZPL®"));
        // Canonical paths are compared because the same folder may be spelled differently, for
        // example through a symbolic link.
        EXPECT_EQ(QDir(app.MainFrame()->Tree()->SelectedPath()).canonicalPath(), QDir(data).canonicalPath());
        EXPECT_EQ(app.MainFrame()->StatusPane(110)->text(), app.MainFrame()->Tree()->SelectedPath());
        EXPECT_GE(app.MainFrame()->StatusPane(110)->minimumWidth(), 150);
        // One of the two sizes is changed after start, so the 300 and 128 read back below show
        // that exit writes the current globals, and each under its own key.
        g_cxThumb = 300;
        app.ExitInstance();
    }
    EXPECT_EQ(Profile::GetString(QStringLiteral("Explorer"), QStringLiteral("LastTemplate")), data);
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Explorer"), QStringLiteral("cxThumb"), 0), 300);
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Explorer"), QStringLiteral("cyThumb"), 0), 128);
    // The fallback of -1 differs from the expected 0, so a value that was not written fails the
    // check instead of passing as the default.
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Explorer"), QStringLiteral("ViewMode"), -1), 0);
}

// The frame reads its placement while it is constructed, so geometry and show command can be
// checked without showing it.
TEST_F(HalvaneAppTest, SavedPlacementIsUsedWholeOrNotAtAll)
{
    const QString section = QStringLiteral("Frame");
    const char* keys[] = { "Status", "Top", "Left", "Bottom", "Right" };
    // In the order of the keys: the width is 630 - 30 = 600 and the height 420 - 20 = 400, the
    // size expected when all five are there.
    const int values[] = { 1, 20, 30, 420, 630 };
    // The pass with -1 leaves nothing out; passes 0 to 4 each drop one key. A single gap is enough
    // to fall back to show command 0 and 800 x 560, so a partly stored rectangle is not mixed with
    // defaults.
    for (int missing = -1; missing < 5; ++missing) {
        Profile::RemoveSection(section);
        for (int i = 0; i < 5; ++i)
            if (i != missing)
                Profile::WriteInt(section, QLatin1String(keys[i]), values[i]);
        CHalvane app;
        CMainFrame frame(&app);
        if (missing < 0) {
            EXPECT_EQ(frame.PlacedShowCommand(), 1);
            EXPECT_EQ(frame.geometry().size(), QSize(600, 400));
        } else {
            EXPECT_EQ(frame.PlacedShowCommand(), 0) << keys[missing];
            EXPECT_EQ(frame.geometry().size(), QSize(800, 560)) << keys[missing];
        }
    }
}

// The state goes round through the profile: closing writes Status 2, the next frame takes it up in
// its constructor, and ShowAsPlaced applies it.
TEST_F(HalvaneAppTest, WindowClosedMinimisedStartsMinimised)
{
    {
        // The block ends the first application and frame before the second pair is built, so the
        // two share nothing but the profile.
        CHalvane app;
        CMainFrame frame(&app);
        frame.ShowAsPlaced();
        frame.showMinimized();
        frame.close();
    }
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Frame"), QStringLiteral("Status"), -1), 2);
    CHalvane app;
    CMainFrame frame(&app);
    EXPECT_EQ(frame.PlacedShowCommand(), 2);
    frame.ShowAsPlaced();
    EXPECT_TRUE(frame.windowState() & Qt::WindowMinimized);
}

TEST_F(HalvaneAppTest, OemFileHidesTheTreeAndTogglingShowsItAtHalfWidth)
{
    CHalvane app;
    // Read before the frame is built, as the frame has to come up with the tree already hidden.
    ReadOem(app, "[ShowExplorer]=0\n");
    EXPECT_EQ(app.m_bShowExplorer, 0);
    auto frame = ShownFrame(app);
    EXPECT_FALSE(frame->IsTreeShown());
    EXPECT_FALSE(frame->Command(32908)->isChecked());
    EXPECT_EQ(frame->Splitter()->sizes().at(0), 0);
    // These commands are disabled while the tree is hidden; 103 is checked again once the tree is
    // back.
    for (int id : { 101, 102, 103 })
        EXPECT_FALSE(frame->Command(id)->isEnabled()) << id;

    ASSERT_TRUE(frame->SendCommand(32908));
    EXPECT_TRUE(frame->Command(32908)->isChecked());
    // The handle takes part of the splitter's width, and the panes share the rest. The half is an
    // integer division: 795 usable pixels would give a tree of 397.
    const int usable = frame->Splitter()->width() - frame->Splitter()->handleWidth();
    EXPECT_EQ(frame->Splitter()->sizes().at(0), usable / 2);
    EXPECT_TRUE(frame->Command(103)->isEnabled());

    // The flag is the file view's and is kept with its view mode.
    frame.reset();
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Explorer"), QStringLiteral("ViewMode"), -1), 0);
}

TEST_F(HalvaneAppTest, TreeStartsWideEnoughForNamesAndKeepsTheWidthItWasLeftAt)
{
    // A stored TreeWidth would be used in place of the half width, so the section is cleared
    // first.
    Profile::RemoveSection(QStringLiteral("Explorer"));
    CHalvane app;
    // Shown as the program shows it: no layout but the window's own.
    auto frame = std::make_unique<CMainFrame>(&app);
    frame->resize(800, 600);
    frame->show();
    // Lets the pending show and resize events run, since the splitter's sizes are not final before
    // them.
    QCoreApplication::processEvents();
    const int usable = frame->Splitter()->width() - frame->Splitter()->handleWidth();
    EXPECT_EQ(frame->Splitter()->sizes().at(0), usable / 2);
    // The second bound ties the width to the font: room for about 28 average characters.
    EXPECT_GE(frame->Splitter()->sizes().at(0), frame->Tree()->fontMetrics().averageCharWidth() * 28);

    // The operator moves the bar; closing keeps its place in Halvane.ini.
    frame->Splitter()->setSizes({ 230, usable - 230 });
    frame->close();
    // Checked before the frame is destroyed, so it is the close that stores the width and not the
    // destructor.
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Explorer"), QStringLiteral("TreeWidth"), 0), 230);
    frame.reset();
    auto again = std::make_unique<CMainFrame>(&app);
    // Made wider than the first frame on purpose. Scaling the old width in proportion would give
    // about 259 (230 * 900 / 800) and halving would give far more, so 230 can only be the stored
    // pixel width.
    again->resize(900, 600);
    again->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again->Splitter()->sizes().at(0), 230);
}

TEST_F(HalvaneAppTest, OemLinesAreReadAsTheirPrefixesSay)
{
    struct Case {
        QByteArray text;
        QString menu, url, about;
        int explorer;
    };
    // A line without a known prefix changes nothing, and prefixes are matched with their case, so
    // the lower-case one is ignored. The about text takes in all lines after its own, joined with
    // CR LF, even one that looks like another setting; that is why the URL stays empty there.
    // ShowExplorer is read as a number: "none" gives 0 and 2 stays 2, while a file without it
    // leaves 1.
    const Case cases[] = {
        { "[WebMenuText]=Support\n", QStringLiteral("Support"), QString(), QString(), 1 },
        { "[HelpAboutText]=Made for us\n[WebURL]=https://example.com\nlast\n", QString(), QString(),
            QStringLiteral("Made for us\r\n[WebURL]=https://example.com\r\nlast"), 1 },
        { "[WebURL]=https://example.com\n[ShowExplorer]=none\n", QString(), QStringLiteral("https://example.com"),
            QString(), 0 },
        { "[webmenutext]=lower\n[ShowExplorer]=2\n", QString(), QString(), QString(), 2 },
    };
    for (const Case& c : cases) {
        // A new application for each case, so that fields a text does not set show their defaults
        // and not the previous case's values.
        CHalvane app;
        ReadOem(app, c.text);
        EXPECT_EQ(app.m_strWebMenuText, c.menu) << c.text.constData();
        EXPECT_EQ(app.m_strWebURL, c.url) << c.text.constData();
        EXPECT_EQ(app.m_strHelpAboutText, c.about) << c.text.constData();
        EXPECT_EQ(app.m_bShowExplorer, c.explorer) << c.text.constData();
    }
    CHalvane app;
    // A file that does not exist leaves the defaults standing.
    app.ReadOemFile(m_dir.filePath(QStringLiteral("missing.ovk")));
    EXPECT_EQ(app.m_bShowExplorer, 1);
}

TEST_F(HalvaneAppTest, RenamedHomePageItemStillOpensTheHomePage)
{
    CHalvane app;
    ReadOem(app, "[WebMenuText]=Support\n");
    std::vector<QUrl> opened;
    // Takes the place of the real opener, so the test records the address and no web browser
    // starts.
    CMainFrame::SetUrlOpener([&](const QUrl& url) { opened.push_back(url); });
    CMainFrame frame(&app);
    EXPECT_EQ(frame.Command(32889)->text(), QStringLiteral("Support"));
    frame.Command(32889)->trigger();
    // Stops the test here if nothing was opened, as the next line indexes the vector.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QString::fromLatin1(CMainFrame::HomePage())));

    // Set after the frame was built: the command looks the address up when it is triggered, and
    // goes to the built-in home page while the OEM address is empty.
    app.m_strWebURL = QStringLiteral("https://example.com/help");
    frame.Command(32889)->trigger();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("https://example.com/help")));
}

TEST_F(HalvaneAppTest, AboutBoxShowsTheVersionAndTheOemText)
{
    // The braces matter: with round brackets this would declare a function taking a function, not
    // a dialog.
    CAboutDlg plain { QString() };
    EXPECT_EQ(plain.m_version->text(), QStringLiteral("Version 1.03"));
    EXPECT_EQ(plain.m_warning->text(), LoadResString(61205));
    // isHidden and not isVisible, because the dialog is not shown here: its children are not
    // visible in either case, while isHidden tells whether the box itself was hidden.
    EXPECT_TRUE(plain.m_oemText->isHidden());

    CAboutDlg oem(QStringLiteral("Line one\r\nLine two"));
    EXPECT_FALSE(oem.m_oemText->isHidden());
    // The edit splits the text into lines and gives them back joined with a bare LF, so the CR of
    // the OEM text is gone.
    EXPECT_EQ(oem.m_oemText->toPlainText(), QStringLiteral("Line one\nLine two"));
}

// OnOK is called directly and the outcome read from result(), so no event loop is needed.
TEST_F(HalvaneAppTest, ThumbnailSizeDialogKeepsValuesWithinTheirRange)
{
    MessageRecorder messages;
    struct Case {
        const char* width;
        const char* height;
        bool accepted;
    };
    // Both ends of the range pass, one step outside either is refused, and so is text that is
    // empty or not a number. One bad field is enough to refuse the pair.
    const Case cases[] = { { "50", "2000", true }, { "49", "128", false }, { "128", "2001", false },
        { "", "128", false }, { "abc", "128", false }, { "640", "480", true } };
    for (const Case& c : cases) {
        messages.Clear();
        CPreferenceDlg dialog(128, 128);
        EXPECT_EQ(dialog.m_widthSpin->minimum(), 50);
        EXPECT_EQ(dialog.m_widthSpin->maximum(), 2000);
        // Typed into the edit and not set on the spin, which would hold the number to its own
        // range before OnOK could see it.
        dialog.m_widthEdit->setText(QLatin1String(c.width));
        dialog.m_heightEdit->setText(QLatin1String(c.height));
        dialog.OnOK();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.width << " " << c.height;
        if (c.accepted) {
            EXPECT_TRUE(messages.Empty());
            EXPECT_EQ(dialog.m_width, QByteArray(c.width).toInt());
            EXPECT_EQ(dialog.m_height, QByteArray(c.height).toInt());
        } else {
            // Exactly one message for a refused entry; the list holds this case's messages alone
            // because it is cleared at the top of the loop.
            EXPECT_EQ(messages.Ids(), std::vector<int> { 64910 });
        }
    }
    // The spin writes into its edit.
    CPreferenceDlg dialog(128, 128);
    dialog.m_heightSpin->setValue(700);
    EXPECT_EQ(dialog.m_heightEdit->text(), QStringLiteral("700"));
}

TEST_F(HalvaneAppTest, ToolbarHoldsTheButtonsInOrderWithPicturesAndTooltips)
{
    CHalvane app;
    CMainFrame frame(&app);
    std::vector<int> ids;
    for (QAction* action : frame.ToolBar()->actions()) {
        // Separators carry no command and are written as 0, so one comparison covers both the
        // order and the grouping.
        ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
        if (!action->isSeparator()) {
            EXPECT_FALSE(action->icon().isNull()) << action->data().toInt();
        }
    }
    EXPECT_EQ(ids, (std::vector<int> { 101, 0, 102, 0, 103, 0, 104, 105, 106, 107, 0, 32772, 0, 57667 }));
    EXPECT_EQ(frame.ToolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(frame.Command(101)->toolTip(), QStringLiteral("Up One Level"));
    EXPECT_EQ(frame.Command(101)->statusTip(), QStringLiteral("Go to the folder one level up."));
    EXPECT_EQ(frame.Command(32772)->toolTip(), QStringLiteral("Import From Zip"));
    EXPECT_FALSE(frame.windowIcon().isNull());

    // The bar toggles.
    frame.show();
    // 59392 toggles the toolbar and 59393 the status bar; the tick of each command has to follow
    // its bar.
    ASSERT_TRUE(frame.SendCommand(59392));
    EXPECT_TRUE(frame.ToolBar()->isHidden());
    EXPECT_FALSE(frame.Command(59392)->isChecked());
    ASSERT_TRUE(frame.SendCommand(59393));
    EXPECT_TRUE(frame.statusBar()->isHidden());
    EXPECT_FALSE(frame.Command(59393)->isChecked());
}

TEST_F(HalvaneAppTest, LogOffIsGreyedWithoutLogin)
{
    CHalvane app;
    CMainFrame frame(&app);
    EXPECT_FALSE(frame.Command(437)->isEnabled());
    // A disabled command is also refused when it is sent by code, not just greyed in the menu.
    EXPECT_FALSE(frame.SendCommand(437));
}

// The login handler serves both dialogs. At start it admits the user; at log off it returns false,
// which stands for Shut Down and closes the frame.
TEST_F(HalvaneAppTest, ShutDownInTheLogOffDialogClosesWithTheSettingsSaved)
{
    WriteAdmin("[Users]\naccess=1\nUser0\\name=anna\nUser0\\password=Secret\nUser0\\access=0\n");
    std::vector<bool> modes;
    CUserList::SetLoginDialog([&](const CUserList& list, bool logOff, CUserList::LoginAnswer& answer) {
        modes.push_back(logOff);
        if (logOff)
            return false; // Shut Down
        // A plain pointer to an entry of the list, which keeps ownership; the answer must not
        // outlive the list.
        answer.match = list.GetProfiles().front().get();
        answer.password = QStringLiteral("Secret");
        return true;
    });
    const QString folder = MakeFolder(QStringLiteral("labels"));
    // A stored folder is used at start in place of the data folder, and the same one has to come
    // back after exit.
    Profile::WriteString(QStringLiteral("Explorer"), QStringLiteral("LastTemplate"), folder);
    CHalvane app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    EXPECT_TRUE(frame->Command(437)->isEnabled());
    EXPECT_TRUE(frame->SendCommand(437));
    // The close may come after SendCommand has returned, so the test waits for it while events
    // run.
    QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), 60000);
    EXPECT_EQ(modes, (std::vector<bool> { false, true }));
    // Read before ExitInstance: the placement is saved by the closing window, whereas the Explorer
    // values below are checked after the application's own exit.
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Frame"), QStringLiteral("Status"), -1), 1);
    app.ExitInstance();
    EXPECT_EQ(Profile::GetString(QStringLiteral("Explorer"), QStringLiteral("LastTemplate")), folder);
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Explorer"), QStringLiteral("cxThumb"), 0), 128);
}

TEST_F(HalvaneAppTest, CancelledLoginEndsBeforeAnyWindow)
{
    const QByteArray users = "[Users]\naccess=1\nUser0\\name=anna\nUser0\\password=Secret\n";
    // The login of an administrator's file in the system's folder is asked
    // for without any file of the operator's.
    QTemporaryDir system;
    for (const bool inSystemFolder : { false, true }) {
        SCOPED_TRACE(inSystemFolder);
        // Removes the operator's file that the first pass wrote. Were it still there, the second
        // pass would ask for a login because of it and prove nothing about the system's folder.
        QFile::remove(Profile::FilePath(QStringLiteral("Admin")));
        if (inSystemFolder) {
            Profile::SetSystemConfigFolder(system.path());
            QFile file(system.filePath(QStringLiteral("Admin.ini")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(users);
        } else {
            WriteAdmin(users);
        }
        bool asked = false;
        CUserList::SetLoginDialog([&asked](const CUserList&, bool, CUserList::LoginAnswer&) {
            asked = true;
            return false;
        });
        CHalvane app;
        EXPECT_FALSE(app.InitInstance());
        // InitInstance could return false for other reasons; this shows that the login was reached
        // and its refusal ended the start.
        EXPECT_TRUE(asked);
        EXPECT_EQ(app.MainFrame(), nullptr);
        Profile::SetSystemConfigFolder(QString());
    }
}

// The dialog checks in turn for an unknown name, a wrong password and a level that may not enter,
// and each has its own message.
TEST_F(HalvaneAppTest, LoginRefusesLevelTwoWithTheBrowsersOwnTexts)
{
    WriteAdmin("[Users]\naccess=1\nUser0\\name=anna\nUser0\\password=Secret\nUser0\\access=2\n"
               "User1\\name=bert\nUser1\\password=pw\nUser1\\access=1\n");
    // No InitInstance runs here, so the list has to be read from the file by hand.
    g_UserList.Load();
    MessageRecorder messages;
    struct Case {
        const char* name;
        const char* password;
        int message; // 0: admitted
    };
    // anna gives the right password and is turned away for her level 2 alone. The last case shows
    // that name and password are compared without regard to case: BERT with PW is admitted as bert
    // with pw.
    const Case cases[] = { { "anna", "Secret", 64900 }, { "nobody", "x", 61223 }, { "bert", "wrong", 61224 },
        { "BERT", "PW", 0 } };
    for (const Case& c : cases) {
        messages.Clear();
        CAccessDlg dialog(g_UserList, false, HalvaneLoginTexts());
        dialog.m_userName->setText(QLatin1String(c.name));
        dialog.m_password->setText(QLatin1String(c.password));
        dialog.OnOK();
        if (c.message) {
            EXPECT_EQ(messages.Ids(), std::vector<int> { c.message }) << c.name;
            // A refusal leaves the dialog unaccepted, so the operator can try again.
            EXPECT_NE(dialog.result(), QDialog::Accepted) << c.name;
        } else {
            EXPECT_TRUE(messages.Empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
    EXPECT_EQ(LoadResString(64900), QStringLiteral("You are not allowed to use Halvane."));
    // The same texts in log off mode, where the cancel button is the way to shut down.
    CAccessDlg logOff(g_UserList, true, HalvaneLoginTexts());
    EXPECT_EQ(logOff.m_cancel->text(), QStringLiteral("Shut Down"));
}
}

TEST_F(HalvaneAppTest, HelpTopicsAndFOneOpenTheDesignersManualAtItsDefaultTopic)
{
    MessageRecorder messages;
    CHalvane app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->Command(57667)->isEnabled());
    EXPECT_EQ(frame->Command(57667)->text(), QStringLiteral("&Help Topics"));

    ASSERT_TRUE(frame->SendCommand(57667));
    CHelpWindow* window = HelpSystem::Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Browser()->source(), HelpCollection::DefaultTopic());
    EXPECT_EQ(window->Browser()->documentTitle(), QStringLiteral("Quorvane Help"));

    // F1 in either pane, wherever the operator was in the manual. (The splash
    // takes the first key for itself.)
    CSplashScreen::HideSplashScreen();
    // Moves the manual to another page and then hides it, so that both checks after F1 depend on
    // the key: the window has to come back, and at the default topic.
    window->Browser()->setSource(HelpCollection::DefaultTopic().resolved(QUrl(QStringLiteral("start.html"))));
    window->hide();
    frame->activateWindow();
    QTest::keyClick(frame->Tree(), Qt::Key_F1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Browser()->source(), HelpCollection::DefaultTopic());
    EXPECT_TRUE(messages.Empty());

    app.ExitInstance();
}

TEST_F(HalvaneAppTest, ShiftFOneThenAClickOpensTheManualInsteadOfTheControlAndEscLeavesWithoutHelp)
{
    MessageRecorder messages;
    CHalvane app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    CSplashScreen::HideSplashScreen();
    std::vector<int> asked;
    // Records each request with its context number in place of opening the manual, so the clicks
    // below can be counted.
    SetHelpHandler([&asked](int context) { asked.push_back(context); });
    // The splash had the focus: the frame takes it back, as its keys are the
    // window's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frame->activateWindow();
    // Key and mouse events could go to the wrong window while the frame is not active, so nothing
    // is sent before that.
    ASSERT_TRUE(QTest::qWaitFor([frame] { return QApplication::activeWindow() == frame; }, 30000));
    // A view button that changes the view when it acts.
    const int viewMode = frame->FileView()->m_nViewMode;
    // Picks a button for a view other than the present one: 104 when the kind is 3, otherwise 107.
    // A click on the button of the current view would change nothing whether or not it was
    // intercepted.
    QWidget* listButton
        = frame->ToolBar()->widgetForAction(frame->Command(frame->FileView()->ViewKind() == 3 ? 104 : 107));
    ASSERT_NE(listButton, nullptr);

    // A click on a toolbar button: the manual, not the button's command.
    QTest::keyClick(frame->Tree(), Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(HelpSystem::InContextHelp());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
    QTest::mouseClick(listButton, Qt::LeftButton);
    // One request with context 0; the click also ends the mode and takes the cursor off.
    EXPECT_EQ(asked, std::vector<int> { 0 });
    EXPECT_FALSE(HelpSystem::InContextHelp());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(frame->FileView()->m_nViewMode, viewMode);

    // A click on a menu item: the manual, and the menu closes; Exit does not run.
    QMenu* file = frame->menuBar()->actions().first()->menu();
    ASSERT_NE(file, nullptr);
    // Starts the mode through its command this time, where the toolbar case used the key.
    ASSERT_TRUE(frame->SendCommand(57669));
    file->popup(frame->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    // The item's rectangle is in the menu's coordinates, so its centre is a point in the menu
    // itself.
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(frame->Command(57665)).center());
    EXPECT_EQ(asked, (std::vector<int> { 0, 0 }));
    EXPECT_FALSE(file->isVisible());
    // Had Exit run, the frame would have closed.
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Esc leaves the mode without help, and the next click is the control's.
    QTest::keyClick(frame->Tree(), Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(HelpSystem::InContextHelp());
    QTest::keyClick(frame->Tree(), Qt::Key_Escape);
    EXPECT_FALSE(HelpSystem::InContextHelp());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The counterpart of the first click: the same button now changes the view, which shows that
    // the mode held it back before.
    QTest::mouseClick(listButton, Qt::LeftButton);
    EXPECT_EQ(asked, (std::vector<int> { 0, 0 }));
    EXPECT_NE(frame->FileView()->m_nViewMode, viewMode);
    EXPECT_TRUE(messages.Empty());

    app.ExitInstance();
}

// Ctrl+Q ends the program as File Exit does, typed in its window or in the
// manual's: the window closes with its placement saved.
TEST_F(HalvaneAppTest, CtrlQInTheWindowOrTheManualEndsTheProgramAsExitDoes)
{
    MessageRecorder messages;
    for (const bool inManual : { false, true }) {
        SCOPED_TRACE(inManual ? "in the manual" : "in the window");
        // Clears the Status of the pass before, so the 1 read below must come from this pass's
        // close.
        Profile::RemoveSection(QStringLiteral("Frame"));
        CHalvane app;
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.MainFrame();
        ASSERT_NE(frame, nullptr);
        CSplashScreen::HideSplashScreen();
        EXPECT_TRUE(frame->Command(57665)->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
        QWidget* typedIn = frame;
        if (inManual) {
            ASSERT_TRUE(frame->SendCommand(57667));
            typedIn = HelpSystem::Window();
            ASSERT_NE(typedIn, nullptr);
        }
        typedIn->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(typedIn));
        // Sent to the native window and not to a widget, so the key takes the route on which
        // shortcuts are matched. In the manual's pass the frame still has to close, though it is
        // not the window typed in.
        QTest::keyClick(typedIn->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(Profile::GetInt(QStringLiteral("Frame"), QStringLiteral("Status"), -1), 1);
        app.ExitInstance();
    }
    EXPECT_TRUE(messages.Empty());
}

// In a modal dialog too: Shift+F1 there, then a click on a box or on OK, is
// the manual, and the box keeps its tick and the dialog stays open.
TEST_F(HalvaneAppTest, ShiftFOneInAModalDialogThenAClickOpensTheManualInsteadOfTheControl)
{
    MessageRecorder messages;
    CHalvane app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    CSplashScreen::HideSplashScreen();
    std::vector<int> asked;
    SetHelpHandler([&asked](int context) { asked.push_back(context); });
    {
        // The block destroys the dialog before ExitInstance takes down the application and the
        // frame that is its parent.
        CFileFindDlg find(Root(), frame);
        // exec() does not return until the dialog ends, so the steps are queued beforehand and run
        // inside its event loop.
        QTimer::singleShot(0, &find, [&] {
            const bool ticked = find.m_subFolders->isChecked();
            const struct {
                const char* name;
                QWidget* control;
                // The box is clicked 8 pixels from its left edge, at half its height, where the
                // tick is drawn.
                QPoint at;
            } cases[]
                = { { "box", find.m_subFolders, QPoint(8, find.m_subFolders->height() / 2) }, { "OK", find.m_ok, {} } };
            for (const auto& c : cases) {
                SCOPED_TRACE(c.name);
                // Pressed again in each pass, since one click ends the mode.
                QTest::keyClick(find.m_pattern, Qt::Key_F1, Qt::ShiftModifier);
                // EXPECT and not ASSERT: an ASSERT would return from the lambda before reject(),
                // and exec() would keep waiting.
                EXPECT_TRUE(HelpSystem::InContextHelp());
                ClickThroughWindow(c.control, c.at);
                EXPECT_FALSE(HelpSystem::InContextHelp());
                EXPECT_EQ(find.m_subFolders->isChecked(), ticked);
                EXPECT_TRUE(find.isVisible());
            }
            find.reject();
        });
        // Rejected is the result of the reject() above. An OK that had acted would have accepted
        // the dialog instead.
        EXPECT_EQ(find.exec(), QDialog::Rejected);
    }
    EXPECT_EQ(asked, (std::vector<int> { 0, 0 }));
    EXPECT_TRUE(messages.Empty());

    app.ExitInstance();
}
