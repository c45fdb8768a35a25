// The whole program around a print session: the main window with its menus,
// toolbars, canvas and print pane, on the private queue.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <map>
#include <memory>

#include "app/Application.h"
#include "app/MainFrame.h"
#include "app/ui/ProgressWindow.h"
#include "database/DatabaseLink.h"
#include "design/DesignView.h"
#include "model/Helpers.h"
#include "model/UndoCtrl.h"
#include "platform/StringTable.h"
#include "printing/ui/PrintCtrl.h"
#include "printing/ui/PrintView.h"
#include "tests/app/SharedKeys.h"
#include "tests/common/TextSource.h"
#include "tests/printing/PrintJobFixture.h"
#include "variables/DataTree.h"
#include "variables/IncNumber.h"
#include "variables/VariableList.h"

namespace
{
const QString kSessionResources = QStringLiteral(QUORVANE_TEST_RCC);

// A label "crate.labz" beside its text source "items.csv" (a header and two
// rows): a text of the record's Name, a text of the incrementing number N
// from 1011, and a box. The program opens it as from the command line.
class PrintSessionTest : public PrintJobTest
{
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        if (IsSkipped())
            return;
        m_csv = m_dir.filePath(QStringLiteral("items.csv"));
        m_label = m_dir.filePath(QStringLiteral("crate.labz"));
        ASSERT_TRUE(WriteItems("Rope 5m", "Chain 2m"));
        // Each text laid out with its design text, as the program saves it.
        AddPrinterText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"))
            ->SetText(nullptr, QStringLiteral("Item"));
        auto* number = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
        number->m_startValue = QStringLiteral("1011");
        AddPrinterText(300, kSourceIncNumber, QStringLiteral("Number"), QStringLiteral("N"))
            ->SetText(nullptr, QStringLiteral("0000"));
        AddBox(100, 500);
        ASSERT_NO_FATAL_FAILURE(LinkTextSource(m_csv, true));
        g_DataTree.Rebuild();
        ASSERT_TRUE(m_doc.DoSave(m_label));
        m_doc.OnNewDocument();
        g_DatabaseLink.Close();
    }
    void TearDown() override
    {
        SetDatabaseErrorDialog(nullptr);
        if (m_app) {
            MessageRecorder quiet;
            m_app->ExitInstance();
            m_app.reset();
        }
        CQuorvane::m_printMode = false;
        PrintJobTest::TearDown();
        g_VariableList.DeleteAll();
        g_DataTree.RemoveAll();
    }

    // Rewrites the text source with the two names; the header stays.
    bool WriteItems(const char* first, const char* second)
    {
        QFile file(m_csv);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(QByteArray("Name\r\n") + first + "\r\n" + second + "\r\n") > 0;
    }
    // The program started on the label, as "quorvane crate.labz" or with "/p".
    CMainFrame* Start(bool printRun = false)
    {
        m_app = std::make_unique<CQuorvaneApp>();
        QStringList arguments;
        if (printRun)
            arguments << QStringLiteral("/p");
        arguments << m_label;
        if (!m_app->InitInstance(arguments, kSessionResources))
            return nullptr;
        return m_app->GetMainFrame();
    }
    // Exit from the print run's window: the window goes and the program
    // ends with that status.
    void ExitWithStatus(CMainFrame* frame, int status)
    {
        ASSERT_TRUE(frame->SendCommand(32809));
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(m_app->ExitInstance(), status);
        m_app.reset();
    }
    CPrintView* Pane() const { return qobject_cast<CPrintView*>(m_app->GetMainFrame()->GetRightPane()); }
    void Click(const char* button) const
    {
        Pane()->GetPrintCtrl()->findChild<QPushButton*>(QLatin1String(button))->click();
    }
    // Print, the file changed into one that does not read: nothing prints,
    // and the message names the file.
    void PrintRefused(MessageRecorder& messages) const
    {
        messages.Clear();
        Click("32807");
        ASSERT_EQ(messages.Ids(), std::vector<int> { 65450 });
        EXPECT_TRUE(messages.Messages()[0].text.contains(m_csv)) << messages.Messages()[0].text.toStdString();
    }
    // Print, the file changed and reading: it has no key field, so the
    // record shown is found again by its place alone, which another record
    // may now hold. The first print shows the record read and prints
    // nothing, the second prints it.
    void PrintChangedFile(MessageRecorder& messages) const
    {
        messages.Clear();
        Click("32807");
        ASSERT_EQ(messages.Ids(), std::vector<int> { 65453 });
        Click("32807");
    }
    // Every command of the main window and whether it is enabled now.
    static std::map<int, bool> CommandStates(CMainFrame* frame)
    {
        frame->UpdateCommands();
        std::map<int, bool> states;
        for (QAction* action : frame->findChildren<QAction*>())
            if (action->objectName().startsWith(QLatin1String("command")))
                states[action->data().toInt()] = action->isEnabled();
        return states;
    }
    QByteArray Saved()
    {
        QFile file(m_label);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Where two label files part, for the failure message.
    static std::string Parting(const QByteArray& a, const QByteArray& b)
    {
        qsizetype i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        return QStringLiteral("at byte %1: %2 | %3")
            .arg(i)
            .arg(QString::fromLatin1(a.mid(std::max<qsizetype>(i - 16, 0), 48).toHex(' ')),
                QString::fromLatin1(b.mid(std::max<qsizetype>(i - 16, 0), 48).toHex(' ')))
            .toStdString();
    }

    QString m_csv;
    QString m_label;
    std::unique_ptr<CQuorvaneApp> m_app;
};

TEST_F(PrintSessionTest, NoDesignCommandRunsInPrintModeWhateverRanBeforeAndLeavingRestoresTheDesignStates)
{
    MessageRecorder messages;
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(g_ElementList.GetCount(), 3);
    // The box's form was shown once, nothing is selected now.
    CDesignView* canvas = frame->GetDesignView();
    canvas->GetSelection().Select(canvas, g_ElementList.GetAt(2));
    canvas->DeselectAll();
    const std::map<int, bool> design = CommandStates(frame);
    ASSERT_TRUE(design.at(32877)) << "rotate label";
    ASSERT_FALSE(design.at(57635)) << "cut, with nothing selected";
    // The box is selected when print mode begins.
    canvas->GetSelection().Select(canvas, g_ElementList.GetAt(2));
    ASSERT_TRUE(CommandStates(frame).at(57635));
    const int undoRecords = g_UndoCtrl.GetCount();

    ASSERT_TRUE(frame->SendCommand(32847));
    ASSERT_NE(Pane(), nullptr);
    EXPECT_EQ(SharedKeys(frame), std::vector<std::string> {}) << "the print pane's keys among the frame's";
    // One label per record, with the question and the progress window, which
    // disables the main window while it shows.
    messages.Answer(IDYES);
    Click("1752");
    const std::vector<QByteArray> printed = Received(2);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_TRUE(printed[0].contains("Rope 5m"));
    EXPECT_TRUE(printed[1].contains("Chain 2m"));
    EXPECT_TRUE(frame->isEnabled());

    for (const auto& [id, enabled] : CommandStates(frame))
        EXPECT_EQ(enabled, id == 32809 || id == 57665) << "command " << id;
    for (QAction* title : frame->menuBar()->actions()) {
        EXPECT_FALSE(title->isEnabled()) << title->text().toStdString();
        EXPECT_FALSE(title->menu()->isEnabled()) << title->text().toStdString();
    }
    EXPECT_FALSE(frame->AlignToolBar()->isHidden()) << "the alignment toolbar keeps its state";
    // However a command is asked for, it does not run: the label stays as it
    // was, and the history as it was.
    const int orientation = g_Printer.GetOrientation();
    for (int id : { 32877, 32813, 57643, 32784, 57603 }) {
        EXPECT_FALSE(frame->SendCommand(id)) << "command " << id;
        frame->Command(id)->trigger();
    }
    EXPECT_EQ(g_Printer.GetOrientation(), orientation);
    EXPECT_EQ(g_ElementList.GetCount(), 3);
    EXPECT_EQ(g_UndoCtrl.GetCount(), undoRecords);
    EXPECT_EQ(frame->GetRightTemplate(), 434);

    ASSERT_TRUE(frame->SendCommand(32809));
    EXPECT_EQ(canvas->GetSelection().GetCount(), 0);
    // The states of design mode with nothing selected.
    const std::map<int, bool> after = CommandStates(frame);
    for (const auto& [id, enabled] : design)
        EXPECT_EQ(after.at(id), enabled) << "command " << id;
    for (QAction* title : frame->menuBar()->actions())
        EXPECT_TRUE(title->isEnabled()) << title->text().toStdString();
}

// In print mode a click on the label beside the pane, or on a caption of the
// pane, leaves the keys in the search box, where the next code is scanned:
// neither the canvas nor the area the pane scrolls in takes them. Back in the
// design a click gives the canvas the keys again.
TEST_F(PrintSessionTest, InPrintModeAClickBesideTheFieldsLeavesTheKeysInTheSearchBox)
{
    MessageRecorder messages;
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CDesignView* canvas = frame->GetDesignView();
    ASSERT_TRUE(frame->SendCommand(32847));
    ASSERT_NE(Pane(), nullptr);
    QMetaObject::invokeMethod(Pane()->FocusTimer(), "timeout");
    QWidget* search = Pane()->GetNavigator()->findChild<QComboBox*>(QStringLiteral("1312"));
    ASSERT_EQ(frame->focusWidget(), search);
    const auto keysAt = [frame] {
        const QWidget* keys = frame->focusWidget();
        return keys ? keys->objectName().toStdString() + " (" + keys->metaObject()->className() + ")"
                    : std::string("nothing");
    };
    QWidget* caption = Pane()->GetPrintCtrl()->findChild<QLabel*>(QStringLiteral("1314"));
    ASSERT_NE(caption, nullptr);
    for (QWidget* at : { canvas->viewport(), caption }) {
        ClickThroughWindow(at);
        EXPECT_EQ(frame->focusWidget(), search)
            << "a click on " << at->metaObject()->className() << " moved the keys to " << keysAt();
    }
    EXPECT_TRUE(messages.Empty());

    ASSERT_TRUE(frame->SendCommand(32809));
    QCoreApplication::sendPostedEvents();
    ClickThroughWindow(canvas->viewport());
    EXPECT_EQ(frame->focusWidget(), canvas) << keysAt();
}

TEST_F(PrintSessionTest, SavingAfterAPrintSessionWritesTheDesignBytesAndUndoStaysInTheDesign)
{
    MessageRecorder messages;
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // The label as opened, saved twice: the save leaves the open label as it
    // was (the internal variable that reading adds, BATCHQTY, included), so the
    // bytes are the same.
    ASSERT_TRUE(frame->SendCommand(57603));
    const QByteArray opened = Saved();
    ASSERT_FALSE(opened.isEmpty());
    ASSERT_TRUE(frame->SendCommand(57603));
    EXPECT_TRUE(Saved() == opened) << Parting(Saved(), opened);
    // One design edit, saved.
    CDesignView* canvas = frame->GetDesignView();
    canvas->GetSelection().Select(canvas, g_ElementList.GetAt(2));
    ASSERT_TRUE(frame->SendCommand(32813));
    ASSERT_TRUE(frame->SendCommand(57603));
    const QByteArray edited = Saved();
    ASSERT_NE(edited, opened);

    // The session prints the record's name and the number, tries to turn the
    // label, prints every record and ends.
    ASSERT_TRUE(frame->SendCommand(32847));
    Click("32807");
    messages.Answer(IDYES);
    Click("1752");
    const std::vector<QByteArray> printed = Received(3);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_TRUE(printed[0].contains("Rope 5m"));
    EXPECT_TRUE(printed[0].contains("1011"));
    EXPECT_FALSE(frame->SendCommand(32877));
    ASSERT_TRUE(frame->SendCommand(32809));

    ASSERT_TRUE(frame->SendCommand(57603));
    EXPECT_TRUE(Saved() == edited) << Parting(Saved(), edited);
    ASSERT_TRUE(frame->SendCommand(57643));
    ASSERT_TRUE(frame->SendCommand(57603));
    EXPECT_TRUE(Saved() == opened) << "the undo brought back the design, not a printed value: "
                                   << Parting(Saved(), opened);
    ASSERT_TRUE(frame->SendCommand(57644));
    ASSERT_TRUE(frame->SendCommand(57603));
    EXPECT_TRUE(Saved() == edited) << Parting(Saved(), edited);
}

TEST_F(PrintSessionTest, ARowFixedInTheTextSourcePrintsOnTheNextPrintModeAndAfterReset)
{
    MessageRecorder messages;
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->SendCommand(32847));
    Click("32807");
    ASSERT_TRUE(frame->SendCommand(32809));

    // The operator fixes the row and prints again.
    ASSERT_TRUE(WriteItems("Rope 6m", "Chain 2m"));
    ASSERT_TRUE(frame->SendCommand(32847));
    Click("32807");
    // Fixed again while the pane shows: Reset reads it afresh.
    ASSERT_TRUE(WriteItems("Rope 7m", "Chain 2m"));
    Click("32772");
    Click("32807");
    const std::vector<QByteArray> printed = Received(3);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_TRUE(printed[0].contains("Rope 5m"));
    EXPECT_TRUE(printed[1].contains("Rope 6m")) << printed[1].toStdString();
    EXPECT_TRUE(printed[2].contains("Rope 7m")) << printed[2].toStdString();

    // Fixed while the pane shows, and printed: the print reads it first.
    ASSERT_TRUE(WriteItems("Rope 8m", "Chain 2m"));
    ASSERT_NO_FATAL_FAILURE(PrintChangedFile(messages));
    ASSERT_EQ(Received(4).size(), 4u);

    // A source that no longer reads is reported, and nothing prints from its
    // last reading: the print says so, naming the file.
    QStringList reported;
    SetDatabaseErrorDialog([&reported](const QString& text) {
        reported << text;
        return IDOK;
    });
    QFile::remove(m_csv);
    Click("32772");
    SetDatabaseErrorDialog(nullptr);
    EXPECT_EQ(reported.size(), 1);
    ASSERT_NO_FATAL_FAILURE(PrintRefused(messages));
    // Back, and printed; a job of the last reading would have come before it.
    ASSERT_TRUE(WriteItems("Rope 9m", "Chain 2m"));
    ASSERT_NO_FATAL_FAILURE(PrintChangedFile(messages));
    const std::vector<QByteArray> again = Received(5);
    ASSERT_EQ(again.size(), 5u);
    EXPECT_TRUE(again[3].contains("Rope 8m")) << again[3].toStdString();
    EXPECT_TRUE(again[4].contains("Rope 9m")) << again[4].toStdString();
    ASSERT_TRUE(frame->SendCommand(32809));
}

// A print run started with "/p" (as the browser starts it) prints nothing
// from a source that changed while its pane showed and no longer reads, and
// says why; once the file reads again, the next print prints it, and the run
// ends as one that printed.
TEST_F(PrintSessionTest, APrintRunPrintsNothingFromASourceThatChangedAndNoLongerReads)
{
    MessageRecorder messages;
    CMainFrame* frame = Start(true);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(Pane(), nullptr);
    // More columns than a text file may have.
    QFile file(m_csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(file.write(QByteArray(300, ',').append("\r\n").repeated(3)) > 0);
    file.close();
    ASSERT_NO_FATAL_FAILURE(PrintRefused(messages));
    ASSERT_TRUE(WriteItems("Rope 6m", "Chain 2m"));
    ASSERT_NO_FATAL_FAILURE(PrintChangedFile(messages));
    const std::vector<QByteArray> printed = Received(1);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_TRUE(printed[0].contains("Rope 6m")) << printed[0].toStdString();
    ASSERT_NO_FATAL_FAILURE(ExitWithStatus(frame, CQuorvaneApp::kExitDone));
}

// A print run started with "/p" tells its starter how its last print went.
TEST_F(PrintSessionTest, APrintRunWhoseLastPrintFailedEndsWithItsOwnStatus)
{
    const struct {
        const char* name;
        bool printsFirst;
        bool queueGoes;
        int status;
        bool refused = false;
    } cases[] = {
        { "nothing printed", false, false, CQuorvaneApp::kExitNothingPrinted },
        { "a print refused", false, false, CQuorvaneApp::kExitNothingPrinted, true },
        { "printed", true, false, CQuorvaneApp::kExitDone },
        { "the queue went before the print", false, true, CQuorvaneApp::kExitPrintFailed },
        { "the queue went after a print", true, true, CQuorvaneApp::kExitPrintFailed },
    };
    size_t documents = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.queueGoes) {
            // A fresh queue for each case that deletes it.
            m_server.Stop();
            ASSERT_TRUE(m_server.Start({ { QStringLiteral("LabelQueue"), m_listener.Port() } }));
        }
        MessageRecorder messages;
        CMainFrame* frame = Start(true);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(Pane(), nullptr);
        if (c.refused) {
            Pane()->GetPrintCtrl()->SetQuantityText(QStringLiteral("2,5"));
            Click("32807");
            EXPECT_EQ(messages.Ids(), std::vector<int> { 65341 });
        }
        if (c.printsFirst) {
            Click("32807");
            ASSERT_EQ(Received(++documents).size(), documents);
        }
        if (c.queueGoes) {
            ASSERT_TRUE(m_server.DeleteQueue(QStringLiteral("LabelQueue")));
            Click("32807");
            EXPECT_EQ(messages.Ids(), std::vector<int> { 65300 });
        }
        ASSERT_NO_FATAL_FAILURE(ExitWithStatus(frame, c.status));
    }
}

// A print run whose operator cancelled its last print ends with a status of
// its own, not that of a failed print: the labels before it went out. A
// label that goes out after the Cancel makes it a run that printed, and a
// failure after it one whose last print failed.
TEST_F(PrintSessionTest, APrintRunWhoseLastPrintWasCancelledEndsWithItsOwnStatus)
{
    enum After { kNothing, kAPrint, kAFailure };
    const struct {
        const char* name;
        After after;
        int status;
    } cases[] = {
        { "cancelled", kNothing, CQuorvaneApp::kExitPrintCancelled },
        { "cancelled, then failed", kAFailure, CQuorvaneApp::kExitPrintFailed },
        // Last, so that the printer's state is that of a run that printed.
        { "cancelled, then printed", kAPrint, CQuorvaneApp::kExitDone },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh queue each time, its printer out of paper: the job waits.
        m_server.Stop();
        ASSERT_TRUE(m_server.Start({ { QStringLiteral("LabelQueue"), m_listener.Port() } }));
        ASSERT_TRUE(m_server.SetStopped(QStringLiteral("LabelQueue"), true));
        MessageRecorder messages;
        CMainFrame* frame = Start(true);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(Pane(), nullptr);
        // The operator cancels once the run's progress window shows.
        bool cancelled = false;
        QTimer operatorCancels;
        QObject::connect(&operatorCancels, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<CProgressDlgWindow*>(w);
                    window && window->isVisible() && window->CancelButton()) {
                    operatorCancels.stop();
                    cancelled = true;
                    QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
                    return;
                }
        });
        operatorCancels.start(50);
        Click("32807");
        operatorCancels.stop();
        ASSERT_TRUE(cancelled);
        ASSERT_EQ(messages.Ids(), std::vector<int> { 65300 });
        EXPECT_TRUE(messages.Messages()[0].text.startsWith(LoadResString(65301)));
        ASSERT_TRUE(m_server.CancelJobs(QStringLiteral("LabelQueue")));
        ASSERT_TRUE(m_server.SetStopped(QStringLiteral("LabelQueue"), false));
        if (c.after == kAPrint) {
            const size_t before = Received(0, 0).size();
            Click("32807");
            ASSERT_EQ(Received(before + 1).size(), before + 1);
        } else if (c.after == kAFailure) {
            // The queue refuses the next job.
            ASSERT_TRUE(m_server.SetAccepting(QStringLiteral("LabelQueue"), false));
            messages.Clear();
            Click("32807");
            EXPECT_EQ(messages.Ids(), std::vector<int> { 65300 });
        }
        ASSERT_NO_FATAL_FAILURE(ExitWithStatus(frame, c.status));
    }
}
} // namespace
