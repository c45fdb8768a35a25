// A packing station: the whole program in print mode over a text file of 20
// parcels keyed by their SSCC, printing on the private queue, on a desktop of
// its own (an X server and a window manager), where messages and the file
// chooser show as the operator meets them. A keyboard-wedge scanner types each
// parcel's code and its Return into whatever widget has the keys. Between the
// scans the operator picks in the output and quantity lists with the mouse
// (a click on the list, a click on the popup's item), with the keys (Tab to
// the list, arrows, Return) and with the wheel, opens a list and closes it
// with nothing chosen, clicks on the label beside the pane, types a quantity,
// opens the print list's dialog with the mouse and with the space bar, and
// answers late the message about a code that is not in the file, the question
// about many copies and the file chooser of a printer file; once the print
// list's dialog is cancelled before the program hears that the window system
// gave it the keys, as happens on a busy machine. Every parcel
// prints exactly once, with the copies picked for it, in a C and in a German
// session.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "app/Application.h"
#include "app/MainFrame.h"
#include "app/ui/ProgressWindow.h"
#include "database/DatabaseLink.h"
#include "database/ui/DbaseCtrl.h"
#include "database/ui/FilterDialog.h"
#include "design/DesignView.h"
#include "printing/ui/PrintCtrl.h"
#include "printing/ui/PrintView.h"
#include "tests/app/DesktopRun.h"
#include "tests/common/TextSource.h"
#include "tests/printing/PrintJobFixture.h"
#include "variables/DataTree.h"

namespace
{
// A wait for a state ends when the state comes; its deadline is for a loaded machine.
constexpr int kWaitMs = 60000;
constexpr int kParcels = 20;

// The SSCC of parcel n: extension digit 3, company prefix 4012345, the serial
// n and the check digit of the standard (weights 3 and 1 from the right).
QString Sscc(int n)
{
    const QString digits = QStringLiteral("34012345%1").arg(n, 9, 10, QLatin1Char('0'));
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i)
        sum += digits[digits.size() - 1 - i].digitValue() * (i % 2 == 0 ? 3 : 1);
    return digits + QString::number((10 - sum % 10) % 10);
}

const char* const kTowns[] = { "Aachen", "Bremen", "Celle", "Dresden", "Essen", "Fulda", "Goslar", "Hamm", "Jena",
    "Kiel", "Lahr", "Mainz", "Neuss", "Oldenburg", "Passau", "Rostock", "Soest", "Trier", "Ulm", "Worms" };

// What xdotool says of the screen.
QString XTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(kWaitMs);
    return QString::fromLatin1(tool.readAllStandardOutput().trimmed());
}

// Whether the window has the window system's keys. The toolkit may have
// missed the window manager's giving them back after a dialog closed (it
// then names no window active), yet it hands the keys to the window's focus
// widget all the same: that is where a scanner's keys go.
bool HasKeys(QWidget* window)
{
    return window->isActiveWindow()
        || XTool({ QStringLiteral("getwindowfocus") }) == QString::number(window->winId());
}

// Answers the dialogs the program asks with as the operator does: late, once
// the dialog shows, has the keys and the pane has nothing left to run, with
// the dialog's own keys. Each expected dialog is answered in turn; another
// one is named and closed.
class LateAnswers
{
public:
    struct Answer {
        // Whether the dialog in front is the one expected.
        std::function<bool(QWidget*)> is;
        // The keys the operator answers it with.
        std::function<void(QWidget*)> keys;
    };
    explicit LateAnswers(std::function<bool()> idle)
        : m_idle(std::move(idle))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start();
    }
    void Expect(Answer answer) { m_expected.push_back(std::move(answer)); }
    bool AllAnswered() const { return m_expected.empty(); }
    const QStringList& Unexpected() const { return m_unexpected; }

private:
    void Poll()
    {
        QWidget* dialog = QApplication::activeModalWidget();
        if (m_answering || !dialog || !dialog->isVisible() || !dialog->windowHandle()->isExposed() || !m_idle())
            return;
        // The print's progress asks nothing: the operator waits for it to
        // close, as it does once the labels are out. On a busy machine it
        // stays long enough to be seen.
        if (qobject_cast<CProgressDlgWindow*>(dialog))
            return;
        QWidget* keys = dialog->focusWidget();
        if (!keys || !HasKeys(dialog))
            return;
        m_answering = true;
        if (!m_expected.empty() && m_expected.front().is(dialog)) {
            const Answer answer = m_expected.front();
            m_expected.pop_front();
            answer.keys(keys);
        } else {
            const auto* box = qobject_cast<QMessageBox*>(dialog);
            m_unexpected << (box ? box->text() : QString::fromLatin1(dialog->metaObject()->className()));
            QTest::keyClick(keys, Qt::Key_Escape);
        }
        m_answering = false;
    }

    std::function<bool()> m_idle;
    std::deque<Answer> m_expected;
    QStringList m_unexpected;
    QTimer m_poll;
    bool m_answering = false;
};

class ParcelScanOnScreen : public PrintJobTest
{
protected:
    void SetUp() override
    {
        if (ScreenChildDisplay().isEmpty())
            GTEST_SKIP() << "started only by ParcelScanDesktopTest.EveryParcelPrintsOnceInACAndAGermanSession";
        PrintJobTest::SetUp();
        if (IsSkipped())
            return;
        QByteArray parcels = "SSCC,Town\r\n";
        for (int n = 1; n <= kParcels; ++n)
            parcels += Sscc(n).toLatin1() + ',' + kTowns[n - 1] + "\r\n";
        const QString source = WriteFileBytes(m_dir.path(), QStringLiteral("parcels.csv"), parcels);
        AddPrinterText(100, kSourceDatabase, QStringLiteral("Code"), QStringLiteral("SSCC"))
            ->SetText(nullptr, QStringLiteral("Code"));
        AddPrinterText(300, kSourceDatabase, QStringLiteral("Town"), QStringLiteral("Town"))
            ->SetText(nullptr, QStringLiteral("Town"));
        ASSERT_NO_FATAL_FAILURE(LinkTextSource(source, true));
        g_DataTree.Rebuild();
        m_label = m_dir.filePath(QStringLiteral("parcel.labz"));
        ASSERT_TRUE(m_doc.DoSave(m_label));
        m_doc.OnNewDocument();
        g_DatabaseLink.Close();
    }
    void TearDown() override
    {
        if (m_app) {
            MessageRecorder quiet;
            m_app->ExitInstance();
            m_app.reset();
        }
        SetMessageHandler(nullptr);
        PrintJobTest::TearDown();
        g_DataTree.RemoveAll();
    }

    CPrintView* Pane() const { return qobject_cast<CPrintView*>(m_app->GetMainFrame()->GetRightPane()); }
    QComboBox* List(QWidget* panel, const char* id) const { return panel->findChild<QComboBox*>(QLatin1String(id)); }
    QComboBox* Search() const { return List(Pane()->GetNavigator(), "1312"); }
    QComboBox* Output() const { return List(Pane()->GetPrintCtrl(), "1195"); }
    QComboBox* Quantity() const { return List(Pane()->GetPrintCtrl(), "1751"); }

    // The pane has nothing left to run that could move the keys.
    bool Idle() const
    {
        CPrintView* pane = Pane();
        const auto* navigator = pane ? qobject_cast<CDbaseCtrl*>(pane->GetNavigator()) : nullptr;
        return pane && !pane->FocusTimer()->isActive() && navigator && !navigator->SearchTimer()->isActive();
    }
    // The window is in front again, no list open and no dialog: the state
    // the operator's next keys meet.
    ::testing::AssertionResult Settle() const
    {
        CMainFrame* frame = m_app->GetMainFrame();
        const auto settled = [&] {
            return !QApplication::activePopupWidget() && !QApplication::activeModalWidget() && Idle()
                && Pane()->GetBusyCount() == 0;
        };
        if (QTest::qWaitFor([&] { return settled() && HasKeys(frame) && Keys(); }, kWaitMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "the window system's keys at " << XTool({ QStringLiteral("getwindowfocus") }).toStdString()
            << ", the window " << frame->winId() << ", a list open: " << (QApplication::activePopupWidget() != nullptr)
            << ", a dialog: " << (QApplication::activeModalWidget() != nullptr) << ", the keys at " << KeysAt()
            << ", the pane idle: " << Idle() << ", busy: " << Pane()->GetBusyCount();
    }
    // The widget the window gives the keys to.
    QWidget* Keys() const { return m_app->GetMainFrame()->focusWidget(); }
    // The keys are where a scan finds its record: in the search box, its
    // text selected so that the code replaces it.
    std::string KeysAt() const
    {
        const QWidget* keys = Keys();
        return keys ? keys->objectName().toStdString() + " (" + keys->metaObject()->className() + ")" : "nothing";
    }
    void ExpectKeysInSearchBox() const
    {
        ASSERT_TRUE(Settle());
        EXPECT_EQ(Keys(), Search()) << "the keys are at " << KeysAt();
        const QLineEdit* text = Search()->lineEdit();
        EXPECT_EQ(text->selectedText(), text->text()) << "the code replaces the search text";
    }
    // A keyboard-wedge scanner: the code's characters, then Return, each to
    // the widget that has the keys as it comes.
    void Scan(const QString& code) const
    {
        for (const QChar c : code) {
            QWidget* keys = Keys();
            ASSERT_NE(keys, nullptr);
            QTest::keyClick(keys, c.toLatin1());
        }
        Key(Qt::Key_Return);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QWidget* keys = Keys();
        ASSERT_NE(keys, nullptr);
        QTest::keyClick(keys, key, modifiers);
    }
    // Tab until the widget has the keys.
    void TabTo(QWidget* widget) const
    {
        ASSERT_TRUE(Settle());
        for (int i = 0; i < 60 && Keys() != widget; ++i)
            Key(Qt::Key_Tab);
        ASSERT_EQ(Keys(), widget) << "Tab does not reach " << widget->objectName().toStdString();
    }
    // The mouse picks the item of the list, in the window in front.
    void Pick(QComboBox* list, const QString& item) const
    {
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(PickWithMouse(list, item));
    }
    // A click into the quantity's text, in the window in front.
    void ClickIntoQuantity() const
    {
        ASSERT_TRUE(Settle());
        ClickThroughWindow(Quantity(), QPoint(8, Quantity()->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([this] { return Keys() == Quantity(); }, kWaitMs));
    }
    // One notch of the window system's wheel over the widget, downwards.
    static void WheelDown(QWidget* over)
    {
        const QPoint at = over->mapToGlobal(over->rect().center());
        QProcess tool;
        tool.start(QStringLiteral("xdotool"),
            { QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QStringLiteral("5") });
        ASSERT_TRUE(tool.waitForFinished(kWaitMs));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    }

    QString m_label;
    std::unique_ptr<CQuorvaneApp> m_app;
};

// Cancels a dialog as soon as it shows, before the window system's giving
// it the keys reaches the program: a busy machine's dialog answered with the
// mouse while the window manager is still on its way.
class CancelOnShow : public QObject
{
public:
    CancelOnShow() { qApp->installEventFilter(this); }
    bool Cancelled() const { return m_cancelled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && event->type() == QEvent::Show && dialog->isModal()) {
            m_cancelled = true;
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_cancelled = false;
};

bool IsBox(QWidget* dialog, const QString& holding)
{
    const auto* box = qobject_cast<QMessageBox*>(dialog);
    return box && box->text().contains(holding);
}

} // namespace

TEST(ParcelScanDesktopTest, EveryParcelPrintsOnceInACAndAGermanSession)
{
    if (!CupsTestServer::Installed())
        GTEST_SKIP() << "the CUPS scheduler is not installed";
    const QString missing = Desktop::Missing();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    Desktop desktop;
    ASSERT_TRUE(desktop.Start()) << desktop.Why();
    for (const char* lang : { "C", "de_DE.UTF-8" })
        EXPECT_TRUE(
            PassOnScreen(desktop.Display(), QStringLiteral("ParcelScanOnScreen.DISABLED_*"), QLatin1String(lang)));
}

TEST_F(ParcelScanOnScreen, DISABLED_EveryParcelPrintsOnceWhateverWasPickedBetweenTheScans)
{
    // Messages show as the program's own main shows them.
    InstallMessageBoxHandler();
    m_app = std::make_unique<CQuorvaneApp>();
    ASSERT_TRUE(m_app->InitInstance({ m_label }, QStringLiteral(QUORVANE_TEST_RCC)));
    CMainFrame* frame = m_app->GetMainFrame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, kWaitMs));
    ASSERT_TRUE(frame->SendCommand(32847));
    ASSERT_NE(Pane(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Keys() == Search(); }, kWaitMs)) << "the pane's first focus";
    LateAnswers answers([this] { return Idle(); });
    const QString printerFile = m_dir.filePath(QStringLiteral("parcel11.prn"));

    // What each parcel's label goes out with.
    std::map<int, int> copies;
    for (int n = 1; n <= kParcels; ++n)
        copies[n] = 1;
    size_t documents = 0;
    const auto printed = [&](int n) {
        const std::vector<QByteArray> received = Received(++documents);
        ASSERT_EQ(received.size(), documents) << "parcel " << n;
        EXPECT_EQ(JobFields(received.back()), (QStringList { Sscc(n), QLatin1String(kTowns[n - 1]) }))
            << "parcel " << n << ": " << received.back().toStdString();
        EXPECT_TRUE(received.back().contains(QStringLiteral("^PQ%1,").arg(copies[n]).toLatin1()))
            << "parcel " << n << ": " << received.back().toStdString();
    };
    const auto scanned = [&](int n) {
        ExpectKeysInSearchBox();
        Scan(Sscc(n));
        if (n != 11)
            printed(n);
    };

    scanned(1);
    // The printer in use chosen again with the mouse.
    Pick(Output(), QStringLiteral("LabelQueue"));
    scanned(2);
    // Two copies, picked with the mouse.
    Pick(Quantity(), QStringLiteral("2"));
    copies[3] = 2;
    scanned(3);
    // One again, with the keys: Tab to the quantity, a step up, Return.
    TabTo(Quantity());
    Key(Qt::Key_Up);
    Key(Qt::Key_Return);
    EXPECT_EQ(Quantity()->currentText(), QStringLiteral("1"));
    scanned(4);
    // Through the output list with the keys and back to the printer.
    TabTo(Output());
    Key(Qt::Key_Down);
    Key(Qt::Key_Up);
    Key(Qt::Key_Return);
    EXPECT_EQ(Output()->currentText(), QStringLiteral("LabelQueue"));
    scanned(5);
    // The wheel, turned over the quantity that has the keys.
    TabTo(Quantity());
    WheelDown(Quantity());
    ASSERT_TRUE(QTest::qWaitFor([this] { return Quantity()->currentText() == QLatin1String("2"); }, kWaitMs));
    copies[6] = 2;
    scanned(6);
    Pick(Quantity(), QStringLiteral("1"));
    scanned(7);
    // A code that is not in the file: said, and answered late; nothing prints.
    const QString unknown = QStringLiteral("340123450000099990");
    answers.Expect({ [&](QWidget* d) { return IsBox(d, unknown); },
        [](QWidget* keys) { QTest::keyClick(keys, Qt::Key_Return); } });
    ExpectKeysInSearchBox();
    Scan(unknown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.AllAnswered(); }, kWaitMs));
    scanned(8);
    // Three copies typed over the quantity the mouse clicked into; its Return
    // prints nothing.
    ClickIntoQuantity();
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_3);
    Key(Qt::Key_Return);
    copies[9] = copies[10] = copies[11] = 3;
    scanned(9);
    // The print list's dialog, opened with the mouse and cancelled late.
    answers.Expect({ [](QWidget* d) { return qobject_cast<CFilterDialog1*>(d) != nullptr; },
        [](QWidget* keys) { QTest::keyClick(keys, Qt::Key_Escape); } });
    ASSERT_TRUE(Settle());
    ClickThroughWindow(Pane()->GetNavigator()->findChild<QPushButton*>(QStringLiteral("32773")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.AllAnswered(); }, kWaitMs));
    scanned(10);
    // A printer file picked with the keys; its chooser answered late with the
    // file's name.
    TabTo(Output());
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_EQ(Output()->currentText(), QStringLiteral("Printer file"));
    answers.Expect({ [](QWidget* d) { return qobject_cast<QFileDialog*>(d) != nullptr; },
        [&](QWidget* keys) {
            QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(keys, printerFile);
            QTest::keyClick(keys, Qt::Key_Return);
        } });
    scanned(11);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.AllAnswered(); }, kWaitMs));
    const QByteArray file = ReadFileBytes(printerFile);
    EXPECT_EQ(JobFields(file), (QStringList { Sscc(11), QLatin1String(kTowns[10]) })) << file.toStdString();
    EXPECT_TRUE(file.contains("^PQ3,")) << file.toStdString();
    // Back to the printer and to one copy, with the mouse.
    Pick(Output(), QStringLiteral("LabelQueue"));
    Pick(Quantity(), QStringLiteral("1"));
    scanned(12);
    // Twelve copies typed: the question comes with the scan, answered late.
    ClickIntoQuantity();
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_1);
    Key(Qt::Key_2);
    Key(Qt::Key_Return);
    copies[13] = 12;
    answers.Expect({ [](QWidget* d) { return IsBox(d, QStringLiteral("12")); },
        [](QWidget* keys) { QTest::keyClick(keys, Qt::Key_Return); } });
    scanned(13);
    EXPECT_TRUE(answers.AllAnswered());
    Pick(Quantity(), QStringLiteral("1"));
    // The output list opened with the mouse and closed with Escape, nothing
    // chosen; then a click on the label beside the pane.
    ASSERT_TRUE(Settle());
    ClickThroughWindow(Output(), QPoint(Output()->width() - 6, Output()->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Output()->view()->isVisible(); }, kWaitMs));
    QTest::keyClick(Output()->view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Keys() == Search(); }, kWaitMs)) << "the keys are at " << KeysAt();
    ClickThroughWindow(frame->GetDesignView()->viewport());
    scanned(14);
    // The print list's dialog, opened with the space bar and cancelled late.
    answers.Expect({ [](QWidget* d) { return qobject_cast<CFilterDialog1*>(d) != nullptr; },
        [](QWidget* keys) { QTest::keyClick(keys, Qt::Key_Escape); } });
    TabTo(Pane()->GetNavigator()->findChild<QPushButton*>(QStringLiteral("32773")));
    Key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.AllAnswered(); }, kWaitMs));
    // Again, cancelled before the program heard that it had the keys.
    {
        TabTo(Pane()->GetNavigator()->findChild<QPushButton*>(QStringLiteral("32773")));
        const CancelOnShow early;
        Key(Qt::Key_Space);
        ASSERT_TRUE(early.Cancelled());
    }
    scanned(15);
    for (int n = 16; n <= kParcels; ++n) {
        // The printer and the quantity in turn, with the mouse and the keys.
        switch (n % 3) {
        case 0:
            Pick(Output(), QStringLiteral("LabelQueue"));
            break;
        case 1:
            TabTo(Quantity());
            Key(Qt::Key_Down);
            Key(Qt::Key_Return);
            copies[n] = 2;
            break;
        default:
            Pick(Quantity(), QStringLiteral("1"));
            break;
        }
        scanned(n);
    }

    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join(QLatin1Char('\n')).toStdString();
    // The queue took one job for each parcel but the one of the file, and no other.
    EXPECT_EQ(m_server.JobTitles(QStringLiteral("LabelQueue")).size(), kParcels - 1);
    ASSERT_TRUE(frame->SendCommand(32809));
}
