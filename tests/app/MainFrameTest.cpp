/*
 * Drives a real CMainFrame over a default CSignData and checks its toolbars, status bar, right
 * pane, commands, keys, print mode, placement and title. The fixture installs its own right-pane
 * factory, which makes plain widgets, so the choice and width of a pane can be tested without the
 * program's forms. Tests steer that factory through fixture members, which it reads at each call.
 * The element list, the undo history and the profile outlive a frame, so the fixture resets label
 * state and the Frame section both before a frame is built and after it is gone. Commands, toolbar
 * buttons and pane templates are addressed by number.
 */
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

#include <map>

#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "barcode/PDF417.h"
#include "design/DesignView.h"
#include "design/Tab.h"
#include "design/core/GuideCtrl.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "model/UndoCtrl.h"
#include "platform/Profile.h"
#include "tests/app/SharedKeys.h"
#include "tests/common/TestSupport.h"

namespace
{
// Reads a toolbar as the list of command numbers in its actions' data, in display order. A
// separator counts as 0, so one comparison checks the buttons, their order and their grouping.
std::vector<int> ButtonIds(QToolBar* bar)
{
    std::vector<int> ids;
    for (QAction* action : bar->actions())
        ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
    return ids;
}

// Stands in for the desktop's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> shown;
public slots:
    void Show(const QUrl& url) { shown << url; }
};

// Gives each test a fresh document and a shown frame of 1000 by 700. The pane factory is global
// and its lambda captures this fixture, so TearDown has to take it out before the fixture dies.
class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        // With no stored placement, the frame starts from its defaults and not from what an
        // earlier test wrote on closing.
        Profile::RemoveSection(QStringLiteral("Frame"));
        // Forms of a given height; the tabbed ones carry the tab control.
        SetRightPaneFactory([this](int id, CElement*, QWidget* parent) -> QWidget* {
            // The failing template is looked up at each call, so a test can set it after the frame
            // exists and affect only panes made from then on.
            if (id == m_failingTemplate)
                return nullptr;
            auto* pane = new QWidget(parent);
            // The template number goes into the object name, which lets a test tell which form the
            // frame asked for.
            pane->setObjectName(QStringLiteral("pane%1").arg(id));
            // The width of 250 is what the splitter tests expect for the right column. The height
            // is read at creation, so changing m_paneHeight leaves an existing pane as it is.
            pane->setMinimumSize(250, m_paneHeight);
            if (id == 330 || id == 441)
                new CTab(pane);
            // Counted only when a pane is really made; a refused template returns before this.
            ++m_panesMade;
            return pane;
        });
        // Built after the factory is in place, because the frame already holds a right pane
        // (template 416) when a test begins.
        m_frame = std::make_unique<CMainFrame>(&m_doc);
        m_frame->resize(1000, 700);
        m_frame->show();
    }
    void TearDown() override
    {
        // The frame goes first, while the factory, the profile section and the label state are
        // still there; removing the section afterwards also discards anything the frame wrote on
        // its way out.
        m_frame.reset();
        SetRightPaneFactory(nullptr);
        Profile::RemoveSection(QStringLiteral("Frame"));
        ResetLabelState();
    }

    // Declared before m_frame, so it is destroyed after it: the frame holds a pointer to this
    // document.
    CSignData m_doc;
    std::unique_ptr<CMainFrame> m_frame;
    int m_paneHeight = 300;
    // No template has the number -1, so by default no pane is refused.
    int m_failingTemplate = -1;
    int m_panesMade = 0;
};
}

TEST_F(MainFrameTest, ToolbarsStatusBarAndBothPanes)
{
    EXPECT_EQ(m_frame->objectName(), "QuorvaneWndClass");
    // Each 0 is a separator. The lists are compared whole, so a button added, dropped or moved
    // makes the test fail.
    EXPECT_EQ(ButtonIds(m_frame->MainToolBar()),
        (std::vector<int> { 57600, 57601, 57603, 0, 32911, 32912, 0, 32847, 0, 32933, 0, 57635, 57634, 57637, 0, 57643,
            57644, 0, 32783, 32782, 32780, 32781, 0, 32842, 0, 32877, 0, 32784, 32785, 32795, 0, 32801, 32800, 0, 32942,
            0, 57667 }));
    EXPECT_EQ(ButtonIds(m_frame->ToolsToolBar()),
        (std::vector<int> { 32775, 0, 32776, 32777, 32789, 435, 32848, 32799, 32930, 0, 32922, 461 }));
    // The count includes separators, since ButtonIds gives an entry for each of them too.
    EXPECT_EQ(ButtonIds(m_frame->AlignToolBar()).size(), 20u);
    EXPECT_EQ(m_frame->toolBarArea(m_frame->MainToolBar()), Qt::TopToolBarArea);
    EXPECT_EQ(m_frame->toolBarArea(m_frame->ToolsToolBar()), Qt::LeftToolBarArea);
    EXPECT_EQ(m_frame->toolBarArea(m_frame->AlignToolBar()), Qt::BottomToolBarArea);
    EXPECT_EQ(m_frame->Command(57600)->text(), "New label");

    ASSERT_EQ(m_frame->Splitter()->count(), 2);
    EXPECT_EQ(m_frame->Splitter()->widget(0), m_frame->GetDesignView());
    EXPECT_EQ(m_frame->GetRightPane()->objectName(), "pane416");
    EXPECT_TRUE(m_frame->GetRightPane()->isVisible());
    EXPECT_TRUE(m_frame->GetDesignView()->isVisible());

    m_frame->ShowZoom(25);
    EXPECT_EQ(m_frame->StatusPane(32882)->text(), "25%");
    // The position in the operator's form; where the comma is the decimal
    // separator, the two figures are parted by a semicolon.
    const struct {
        QLocale locale;
        const char* millimetres;
        const char* inches;
    } positions[] = {
        { QLocale::c(), "123.4,5.6", "1.00,0.50" },
        { QLocale(QLocale::German, QLocale::Germany), "123,4; 5,6", "1,00; 0,50" },
        { QLocale(QLocale::English, QLocale::UnitedStates), "123.4,5.6", "1.00,0.50" },
    };
    for (const auto& p : positions) {
        // Made inside the loop body, so it is destroyed at the end of each pass, before the next
        // row's locale is put in place.
        const ScopedNumberLocale shown(p.locale);
        g_GuideCtrl.m_displayUnit = 0;
        // Positions are passed in tenths of a millimetre: 1234 and 56 show as 123.4 and 5.6.
        m_frame->ShowCursorPosition(1234, 56);
        EXPECT_EQ(m_frame->StatusPane(32878)->text(), p.millimetres);
        g_GuideCtrl.m_displayUnit = 1;
        // The same units shown in inches: 254 tenths are 25.4 mm, hence 1.00, and 127 give 0.50.
        m_frame->ShowCursorPosition(254, 127);
        EXPECT_EQ(m_frame->StatusPane(32878)->text(), p.inches);
    }

    // The canvas reports its zoom to the status bar.
    m_frame->GetDesignView()->OnInitialUpdate();
    // Nothing calls ShowZoom here, so the 100% that replaces the earlier 25% can only have come
    // from the view.
    m_frame->GetDesignView()->ZoomActualSize();
    EXPECT_EQ(m_frame->StatusPane(32882)->text(), "100%");
}

TEST_F(MainFrameTest, RightPaneFollowsTheSelectedElement)
{
    auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
    auto* text = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
    auto* pdf = static_cast<CElement*>(g_ElementList.CreateElement(QStringLiteral("CPDF417")));

    ASSERT_TRUE(m_frame->ShowElementView(box));
    EXPECT_EQ(m_frame->GetRightTemplate(), 329);
    EXPECT_EQ(m_frame->GetRightPane()->objectName(), "pane329");
    EXPECT_EQ(g_UndoCtrl.GetCount(), 0) << "showing an element is no step of the history";

    // Selecting the text element again keeps its form and only tells its tabs.
    ASSERT_TRUE(m_frame->ShowElementView(text));
    QWidget* textForm = m_frame->GetRightPane();
    int reselected = 0;
    // Listens on the tab control the factory put into the text form, since the signal is the only
    // visible effect of selecting the same element again.
    QObject::connect(textForm->findChild<CTab*>(), &CTab::Reselected, [&reselected] { ++reselected; });
    // The count is kept next to the pointer check, so that a form built and thrown away would be
    // noticed as well.
    const int made = m_panesMade;
    EXPECT_TRUE(m_frame->ShowElementView(text));
    EXPECT_EQ(m_frame->GetRightPane(), textForm);
    EXPECT_EQ(reselected, 1);
    EXPECT_EQ(m_panesMade, made);

    // The PDF417 form is not tabbed: selecting it again does nothing at all.
    ASSERT_TRUE(m_frame->ShowElementView(pdf));
    EXPECT_EQ(m_frame->GetRightTemplate(), 441);
    int pdfTabs = 0;
    // The factory gives template 441 a CTab too, so that a Reselected signal sent to this form by
    // mistake would be counted.
    QObject::connect(m_frame->GetRightPane()->findChild<CTab*>(), &CTab::Reselected, [&pdfTabs] { ++pdfTabs; });
    EXPECT_TRUE(m_frame->ShowElementView(pdf));
    EXPECT_EQ(pdfTabs, 0);
    // What the form changes in its element is one step.
    pdf->SetName(QStringLiteral("Renamed"));
    ASSERT_TRUE(m_frame->ShowElementView(nullptr));
    EXPECT_EQ(g_UndoCtrl.GetCount(), 1);

    // Showing nothing twice in a row still succeeds and stays on the default template.
    ASSERT_TRUE(m_frame->ShowElementView(nullptr));
    EXPECT_EQ(m_frame->GetRightTemplate(), 416);
    EXPECT_EQ(m_frame->GetShownElement(), nullptr);

    // A form that cannot be made leaves the pane empty.
    m_failingTemplate = 329;
    // The failure is reported to the caller, and the form shown before is gone as well, not left
    // standing for the wrong element.
    EXPECT_FALSE(m_frame->ShowElementView(box));
    EXPECT_EQ(m_frame->GetRightPane(), nullptr);
}

TEST_F(MainFrameTest, TemplatesByKind)
{
    EXPECT_EQ(CMainFrame::TemplateFor(nullptr), 416);
    // CCode39 stands for a linear barcode; the two-dimensional codes have templates of their own.
    const std::pair<const char*, int> cases[] = { { "CLine", 328 }, { "CBox", 329 }, { "CText", 330 },
        { "CImage", 337 }, { "CRegion", 339 }, { "CPDF417", 441 }, { "CDataMatrix", 442 }, { "CQRCode", 536 },
        { "CCode39", 335 }, { "CSymbol", 376 }, { "CArcText", 462 } };
    for (const auto& [name, id] : cases) {
        SCOPED_TRACE(name);
        CElement* element = g_ElementList.CreateElement(QString::fromLatin1(name));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(CMainFrame::TemplateFor(element), id);
    }
}

TEST_F(MainFrameTest, PrintModeRestoresOnlyToolbarsThatWereVisible)
{
    // One toolbar is hidden before print mode and the main one is left shown, so that both
    // outcomes of the later restore are covered.
    m_frame->ToolsToolBar()->hide(); // the operator hid it
    m_frame->AlignToolBar()->hide();
    m_frame->SetPrintMode(true);
    EXPECT_TRUE(m_frame->IsPrintMode());
    EXPECT_EQ(m_frame->GetRightTemplate(), 434);
    // isHidden() tells whether the toolbar itself was hidden, whatever the visibility of the
    // window around it.
    EXPECT_TRUE(m_frame->MainToolBar()->isHidden());
    EXPECT_TRUE(m_frame->AlignToolBar()->isHidden()); // keeps its state
    for (QAction* menu : m_frame->menuBar()->actions())
        EXPECT_FALSE(menu->isEnabled());

    m_frame->SetPrintMode(false);
    EXPECT_FALSE(m_frame->IsPrintMode());
    EXPECT_EQ(m_frame->GetRightTemplate(), 416);
    EXPECT_FALSE(m_frame->MainToolBar()->isHidden());
    // Leaving print mode must not show every toolbar, or the operator's own choice would be lost.
    EXPECT_TRUE(m_frame->ToolsToolBar()->isHidden());
    for (QAction* menu : m_frame->menuBar()->actions())
        EXPECT_TRUE(menu->isEnabled());
}

// Whoever installs a command, and whatever menu carries it, print mode turns
// it off: here a menu and a command of the kind a later issue adds, and the
// window disabled and enabled again as a progress window does to its owner.
TEST_F(MainFrameTest, PrintModeTurnsOffEveryCommandAndMenuAddedBeforeOrAfter)
{
    QMenu* edit = m_frame->menuBar()->addMenu(QStringLiteral("Edit"));
    // Action() supplies the menu entry for 40100 before a handler exists; the handler is installed
    // on the same number two lines on.
    edit->addAction(m_frame->Action(40100));
    int runs = 0;
    m_frame->SetCommandHandler(40100, [&runs] { ++runs; });
    m_frame->SetPrintMode(true);
    // Installed while print mode is already on, so turning off only the commands known at the
    // moment of the switch would miss it.
    m_frame->SetCommandHandler(40101, [&runs] { ++runs; });
    m_frame->setEnabled(false);
    m_frame->setEnabled(true);
    // The two added commands are tried along with two that sit on the main toolbar.
    for (int id : { 40100, 40101, 32877, 57634 }) {
        EXPECT_FALSE(m_frame->Command(id)->isEnabled()) << id;
        // A disabled command is refused by SendCommand itself, not merely greyed out, and the run
        // counter confirms that no handler was reached.
        EXPECT_FALSE(m_frame->SendCommand(id)) << id;
    }
    EXPECT_EQ(runs, 0);
    for (QAction* title : m_frame->menuBar()->actions())
        EXPECT_FALSE(title->isEnabled()) << title->text().toStdString();
    EXPECT_TRUE(m_frame->CommandState(57665).enabled) << "the exit";

    m_frame->SetPrintMode(false);
    // Both handlers work again, including the one installed during print mode: it was held back,
    // not dropped. One run each makes 2.
    EXPECT_TRUE(m_frame->SendCommand(40100));
    EXPECT_TRUE(m_frame->SendCommand(40101));
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(edit->menuAction()->isEnabled());
}

// A label dropped on the window in print mode would replace the one being printed.
TEST_F(MainFrameTest, DroppedFilesAreTakenOnlyOutsidePrintMode)
{
    QMimeData data;
    // Only the URL is looked at when a drag enters, so the file need not exist.
    data.setUrls({ QUrl::fromLocalFile(QStringLiteral("/tmp/crate.labz")) });
    for (bool printMode : { false, true }) {
        m_frame->SetPrintMode(printMode);
        // A new event for each pass, because the accepted flag lives in the event and would carry
        // over from the pass before.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_frame.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), !printMode) << printMode;
    }
    m_frame->SetPrintMode(false);
}

TEST_F(MainFrameTest, TallFormWidensTheRightColumnByAScrollBar)
{
    // The column grows by the style's scroll bar width plus one pixel: with a bar of 16 it would
    // go from 250 to 267.
    const int scrollBar = m_frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
    m_frame->FitRightPane();
    // The default pane is 300 high and fits the window of 700, so no room is set aside for a
    // scroll bar.
    EXPECT_EQ(m_frame->Splitter()->sizes()[1], 250);

    // Takes effect with the next pane made, hence the new element shown before the fit. At 2000
    // the form cannot fit.
    m_paneHeight = 2000;
    m_frame->ShowElementView(g_ElementList.CreateElement(QStringLiteral("CBox")));
    m_frame->FitRightPane();
    EXPECT_EQ(m_frame->Splitter()->sizes()[1], 250 + scrollBar);

    // A height that would fit easily, which shows that the extra width in print mode does not
    // depend on the form's height.
    m_paneHeight = 100;
    m_frame->SetPrintMode(true);
    EXPECT_EQ(m_frame->Splitter()->sizes()[1], 250 + scrollBar); // the print pane always has it
}

TEST_F(MainFrameTest, PlacementIsKeptInTheProfile)
{
    const QRect before = m_frame->geometry();
    // Any value missing: the default place and size.
    Profile::WriteInt("Frame", "Status", 1);
    // Status, Top, Left and Bottom are there but Right is not, since SetUp removed the section;
    // one gap is enough to make the frame ignore the rest.
    Profile::WriteInt("Frame", "Top", 10);
    Profile::WriteInt("Frame", "Left", 20);
    Profile::WriteInt("Frame", "Bottom", 510);
    m_frame->RestorePlacement();
    EXPECT_EQ(m_frame->geometry(), before);

    Profile::WriteInt("Frame", "Right", 620);
    m_frame->RestorePlacement();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // The profile holds edges, not sizes: 620 - 20 gives the width 600 and 510 - 10 the height
    // 500.
    EXPECT_EQ(m_frame->geometry().size(), QSize(600, 500));
    // The stored place counts from the corner of the work area, so a panel at the top or left of
    // the screen shifts the window by its size.
    EXPECT_EQ(m_frame->geometry().topLeft(), QPoint(20 + work.left(), 10 + work.top()));

    // A place beyond the screen is pulled back so that an icon's size stays visible.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int icon = m_frame->style()->pixelMetric(QStyle::PM_LargeIconSize);
    // Left and Right move together, as do Top and Bottom, so the stored size stays sensible (600
    // by 400) and only the place is out of reach.
    Profile::WriteInt("Frame", "Left", 5000);
    Profile::WriteInt("Frame", "Right", 5600);
    Profile::WriteInt("Frame", "Top", 4000);
    Profile::WriteInt("Frame", "Bottom", 4400);
    m_frame->RestorePlacement();
    // On a screen of 800 by 600 with icons of 32, the corner would land at (768, 568).
    EXPECT_EQ(m_frame->geometry().topLeft(), QPoint(screen.width() - icon, screen.height() - icon));

    // Closing writes the placement back.
    m_frame->setGeometry(30, 40, 640, 480);
    m_frame->close();
    EXPECT_EQ(Profile::GetInt("Frame", "Status", -1), 1);
    // Only differences are compared, so the test does not depend on where the window ended up.
    // With both values missing, the difference would be 0 and the check would fail.
    EXPECT_EQ(Profile::GetInt("Frame", "Right", -1) - Profile::GetInt("Frame", "Left", -1), 640);
    EXPECT_EQ(Profile::GetInt("Frame", "Bottom", -1) - Profile::GetInt("Frame", "Top", -1), 480);
}

TEST_F(MainFrameTest, ClosingAModifiedLabelAsksAndCanBeCancelled)
{
    MessageRecorder messages;
    m_doc.SetModifiedFlag(true);
    // The answer has to be set before close(), which asks and takes the reply within the call.
    messages.Answer(IDCANCEL);
    EXPECT_FALSE(m_frame->close());
    EXPECT_EQ(messages.Ids(), std::vector<int> { 0 });
    EXPECT_TRUE(messages.Messages()[0].text.startsWith("Save changes to"));
    messages.Answer(IDNO);
    // Refusing to save lets the window close although the label is still marked as modified.
    EXPECT_TRUE(m_frame->close());
}

// Every key of the main window reaches exactly its own command, from the
// canvas with the focus, whoever else wanted the key; the Edit menu carries
// the editing commands with their keys shown.
TEST_F(MainFrameTest, EditMenuAndEveryKeyReachTheirCommands)
{
    const struct {
        QKeySequence key;
        int command;
    } keys[] = { { QKeySequence(Qt::CTRL | Qt::Key_N), 57600 }, { QKeySequence(Qt::CTRL | Qt::Key_O), 57601 },
        { QKeySequence(Qt::CTRL | Qt::Key_S), 57603 }, { QKeySequence(Qt::CTRL | Qt::Key_P), 32847 },
        { QKeySequence(Qt::CTRL | Qt::Key_Q), 57665 }, { QKeySequence(Qt::CTRL | Qt::Key_Z), 57643 },
        { QKeySequence(Qt::CTRL | Qt::Key_Y), 57644 }, { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), 57644 },
        { QKeySequence(Qt::CTRL | Qt::Key_X), 57635 }, { QKeySequence(Qt::CTRL | Qt::Key_C), 57634 },
        { QKeySequence(Qt::CTRL | Qt::Key_V), 57637 }, { QKeySequence(Qt::Key_Delete), 32784 },
        { QKeySequence(Qt::CTRL | Qt::Key_D), 32795 }, { QKeySequence(Qt::CTRL | Qt::Key_A), 57642 } };
    std::map<int, int> runs;
    for (const auto& k : keys) {
        // The counter takes the place of the real command, so Ctrl+Q or Ctrl+O does no more than
        // count. The number is captured by value because k changes with each pass.
        m_frame->SetCommandHandler(k.command, [&runs, id = k.command] { ++runs[id]; });
        // With no update function left, the state of the label, such as an empty undo history,
        // cannot disable a command whose key is about to be tried.
        m_frame->SetCommandUpdate(k.command, nullptr);
    }
    m_frame->UpdateCommands();
    EXPECT_EQ(SharedKeys(m_frame.get()), std::vector<std::string> {});
    CDesignView* canvas = m_frame->GetDesignView();
    canvas->setFocus();
    // Qt delivers shortcuts only to the active window, so keys sent earlier could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    for (const auto& k : keys) {
        runs.clear();
        QTest::keySequence(canvas, k.key);
        // The whole map is compared: a key that ran a second command, or its own command twice,
        // fails as well as one that ran nothing.
        EXPECT_EQ(runs, (std::map<int, int> { { k.command, 1 } })) << k.key.toString().toStdString();
    }

    QMenu* edit = nullptr;
    for (QAction* title : m_frame->menuBar()->actions())
        if (title->text() == "&Edit")
            edit = title->menu();
    ASSERT_NE(edit, nullptr);
    std::vector<int> items;
    for (QAction* item : edit->actions()) {
        items.push_back(item->isSeparator() ? 0 : item->data().toInt());
        if (!item->isSeparator()) {
            EXPECT_FALSE(item->shortcut().isEmpty()) << item->text().toStdString();
        }
    }
    EXPECT_EQ(items, (std::vector<int> { 57643, 57644, 0, 57635, 57634, 57637, 32784, 32795, 0, 57642 }));

    // A form's field keeps the text keys; print mode takes every key.
    auto* field = new QLineEdit(QStringLiteral("abc"), m_frame->GetRightPane());
    field->show();
    field->setFocus();
    runs.clear();
    // A focused QLineEdit claims these keys for its own editing before they can become shortcuts,
    // so no command may count a run.
    for (const QKeySequence& key :
        { QKeySequence(Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_Z) })
        QTest::keySequence(field, key);
    EXPECT_TRUE(runs.empty());
    m_frame->SetPrintMode(true);
    m_frame->UpdateCommands();
    EXPECT_EQ(SharedKeys(m_frame.get()), std::vector<std::string> {});
    canvas->setFocus();
    // The map is not cleared between keys, so it collects whatever ran over the whole list; Ctrl+Q
    // is the one that may get through.
    for (const auto& k : keys)
        QTest::keySequence(canvas, k.key);
    EXPECT_EQ(runs, (std::map<int, int> { { 57665, 1 } })) << "only the exit runs in print mode";
}

// However a desktop spells its standard keys, each key reaches one command:
// a desktop that also gives Ctrl+D and Shift+Del to the text keys leaves
// Ctrl+D to duplicate and Shift+Del to cut.
TEST_F(MainFrameTest, EachKeyBelongsToOneCommandOnEveryDesktop)
{
    // Plays the part of a desktop's table of standard keys, with clashes chosen on purpose; keys
    // not listed here come from the platform the test runs on.
    const auto desktop = [](QKeySequence::StandardKey key) -> QList<QKeySequence> {
        switch (key) {
        case QKeySequence::Delete:
            return { QKeySequence(Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_D) };
        case QKeySequence::Cut:
            return { QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete) };
        case QKeySequence::Undo:
            // F14 is wanted by nobody else, so it must survive as a second key for Undo.
            return { QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::Key_F14) };
        case QKeySequence::Redo:
            // Ctrl+Y is left out here yet expected for 57644 below, so that key has to come from
            // the program and not from the desktop.
            return { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) };
        case QKeySequence::Quit:
            return { QKeySequence(Qt::CTRL | Qt::Key_Q) };
        default:
            return QKeySequence::keyBindings(key);
        }
    };
    // CommandKeys lists keys by command; turning that round shows at once any key with two owners.
    std::map<QKeySequence, std::vector<int>> owners;
    for (const auto& [id, sequences] : CMainFrame::CommandKeys(desktop))
        for (const QKeySequence& key : sequences)
            owners[key].push_back(id);
    for (const auto& [key, ids] : owners)
        EXPECT_EQ(ids.size(), 1u) << key.toString().toStdString();
    const struct {
        QKeySequence key;
        int command;
    } expected[] = { { QKeySequence(Qt::CTRL | Qt::Key_D), 32795 }, { QKeySequence(Qt::Key_Delete), 32784 },
        { QKeySequence(Qt::SHIFT | Qt::Key_Delete), 57635 }, { QKeySequence(Qt::Key_F14), 57643 },
        { QKeySequence(Qt::CTRL | Qt::Key_Y), 57644 }, { QKeySequence(Qt::CTRL | Qt::Key_Q), 57665 } };
    for (const auto& e : expected)
        EXPECT_EQ(owners[e.key], std::vector<int> { e.command }) << e.key.toString().toStdString();
}

TEST_F(MainFrameTest, TitleMarksUnsavedChanges)
{
    m_frame->SetDocumentTitle(QStringLiteral("crate.labz"));
    // Read from the QWindow, which holds the title as the desktop shows it; windowTitle() would
    // still contain Qt's [*] placeholder if one is used.
    EXPECT_EQ(m_frame->windowHandle()->title(), "crate.labz - Quorvane");
    m_doc.SetModifiedFlag(true);
    // Only the document is told of the change; the frame has to follow without another call to
    // SetDocumentTitle.
    EXPECT_EQ(m_frame->windowHandle()->title(), "crate.labz* - Quorvane");
    m_doc.SetModifiedFlag(false);
    EXPECT_EQ(m_frame->windowHandle()->title(), "crate.labz - Quorvane");
}

// Without a browser the web items say so rather than nothing.
TEST_F(MainFrameTest, WebItemsSayWhenNoBrowserOpens)
{
    for (int id : { 32889, 473, 32940 }) {
        // A new recorder for each item, so the count of one message applies to that item alone.
        MessageRecorder messages;
        // True although no browser opens: the command did run, and the failure is told in the
        // message.
        EXPECT_TRUE(m_frame->SendCommand(id));
        ASSERT_EQ(messages.Messages().size(), 1u) << id;
        EXPECT_TRUE(messages.Messages()[0].text.startsWith("No web browser could be started to show https://"))
            << messages.Messages()[0].text.toStdString();
    }
    UrlCatcher browser;
    // Qt calls the handler by its slot name, which is why UrlCatcher needs Q_OBJECT and a slot
    // called Show.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "Show");
    MessageRecorder messages;
    EXPECT_TRUE(m_frame->SendCommand(473));
    // Taken out before the checks: the handler applies to the whole process, and a failing ASSERT
    // leaves the test at once.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_TRUE(messages.Empty());
    ASSERT_EQ(browser.shown.size(), 1);
    EXPECT_TRUE(browser.shown[0].path().endsWith("video-tutorials"));
}

#include "MainFrameTest.moc"
