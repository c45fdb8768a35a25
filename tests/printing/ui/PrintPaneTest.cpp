#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/core/Quorvane.h"
#include "app/ui/ProgressWindow.h"
#include "database/DatabaseLink.h"
#include "platform/StringTable.h"
#include "printing/ui/LabelWarningCtrl.h"
#include "printing/ui/PrintCtrl.h"
#include "printing/ui/PrintView.h"
#include "tests/printing/ui/PrintPaneFixture.h"
#include "variables/DataTree.h"
#include "variables/IncNumber.h"
#include "variables/Internal.h"
#include "variables/SerialNumStore.h"
#include "variables/VariableList.h"

namespace
{

// Panels of the data-entry and record-navigator issues as the pane sees them:
// a fixed size, and a count of what the pane asks of them.
template <class Base> class FakePanel : public Base
{
public:
    FakePanel(int templateId, QWidget* parent, int height) : Base(templateId, parent), m_height(height) { }
    bool Create(CPrintView* pane) override
    {
        this->AttachPane(pane);
        this->setFixedSize(300, m_height);
        this->FinishCreate(pane);
        return true;
    }
    int focus = 0;

private:
    int m_height;
};

class FakeDataPanel : public FakePanel<CDataPanel>
{
public:
    explicit FakeDataPanel(QWidget* parent) : FakePanel(148, parent, 120) { }
    void SetPlacement(const QRect& rect) override
    {
        // Down to the pane's bottom, whatever its own height.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        CDataPanel::SetPlacement(rect);
    }
    void LoadLines() override { ++loads; }
    void AdvanceLabel() override { ++advanced; }
    bool FocusFirstLine() override
    {
        ++focus;
        return takesFocus;
    }
    void ShowRecord(bool) override { }
    int loads = 0;
    int advanced = 0;
    bool takesFocus = true;
};

class FakeNavigator : public FakePanel<CRecordPanel>
{
public:
    explicit FakeNavigator(QWidget* parent) : FakePanel(227, parent, 80) { }
    void Refresh() override { }
    void ShowRecordNumber() override { }
    void ShowFieldValue() override { }
    void FocusValueEdit() override { ++focus; }
};

template <class T> T* Child(QWidget* parent, int id)
{
    return parent->findChild<T*>(QString::number(id));
}

class PrintPaneTest : public PrintPaneFixture
{
protected:
    void SetUp() override
    {
        PrintPaneFixture::SetUp();
        if (IsSkipped())
            return;
        ResetSerialNumbers();
        CQuorvane::SetHelpViewer([this](int id) { m_help.push_back(id); });
    }
    void TearDown() override
    {
        ReleasePane();
        CQuorvane::SetHelpViewer(nullptr);
        CPrinterBase::SetOutputFileDialog(nullptr);
        PrintPaneFixture::TearDown();
        g_DatabaseLink.m_mode = -1;
        ResetSerialNumbers();
    }

    CPrintView* Open() { return OpenPane(400, 700); }
    void InstallPanels()
    {
        CPrintView::SetDataPanelMaker([this](CPrintView* pane) { return m_data = new FakeDataPanel(pane); });
        CPrintView::SetNavigatorMaker([this](CPrintView* pane) { return m_navigator = new FakeNavigator(pane); });
    }
    // A text named after its place.
    static CText* AddText(int y, int sourceKind, const QString& source = QString())
    {
        return AddPrinterText(y, sourceKind, QStringLiteral("Text%1").arg(y), source);
    }
    static void AddNumber()
    {
        auto* number = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
        number->m_startValue = QStringLiteral("1");
        AddText(100, kSourceIncNumber, QStringLiteral("N"));
    }
    static void ThreeAcross()
    {
        tagPAPERINFO& stock = g_Paper.m_current;
        stock.width = 300;
        stock.columns = 3;
        stock.horizontalPitch = 320;
    }
    // Runs the posted events (the close command is posted).
    static void Settle() { QTest::qWait(20); }

    FakeDataPanel* m_data = nullptr;
    FakeNavigator* m_navigator = nullptr;
    std::vector<int> m_help;
};

} // namespace

TEST_F(PrintPaneTest, PanelsOnlyAsTheLabelNeedsThemStackedFromTheTop)
{
    InstallPanels();
    MessageRecorder messages;
    // A fixed label: the print control alone, whatever makers are installed.
    AddBox(100, 100);
    Open();
    ASSERT_NE(m_view->GetPrintCtrl(), nullptr);
    EXPECT_EQ(m_view->GetLabelWarning(), nullptr);
    EXPECT_EQ(m_view->GetNavigator(), nullptr);
    EXPECT_EQ(m_view->GetDataPanel(), nullptr);
    EXPECT_EQ(m_view->GetPrintCtrl()->geometry().topLeft(), QPoint(0, 0));
    delete m_view;
    m_view = nullptr;

    // Keyed ingredient text on a label that keeps its values in the element
    // store, which has no recordset open yet: every panel, and no error box.
    CText* ingredients = AddText(300, kSourceKeyboard);
    ingredients->m_textTransform = 5;
    g_DatabaseLink.m_mode = 1;
    ASSERT_FALSE(g_DatabaseLink.HasRecordset());
    Open();
    EXPECT_TRUE(messages.Empty());
    const QWidget* panels[] = { m_view->GetPrintCtrl(), m_view->GetLabelWarning(), m_view->GetNavigator(),
                                m_view->GetDataPanel() };
    for (const QWidget* panel : panels)
        ASSERT_NE(panel, nullptr);
    for (size_t i = 1; i < std::size(panels); ++i)
        EXPECT_GT(panels[i]->y(), panels[i - 1]->y() + panels[i - 1]->height() - 1) << i;
    EXPECT_EQ(m_data->geometry().bottom(), m_view->height() - 1) << "the data-entry panel takes the rest";
    EXPECT_EQ(m_view->GetLabelWarning()->Text()->text(), LoadResString(65302));
    EXPECT_TRUE(m_view->GetLabelWarning()->Text()->font().bold());
    EXPECT_EQ(m_data->loads, 1);
    EXPECT_TRUE(m_view->GetRun().IsInPrintMode());
    delete m_view;
    m_view = nullptr;

    // Not linked: no navigator.
    g_DatabaseLink.m_mode = -1;
    Open();
    EXPECT_EQ(m_view->GetNavigator(), nullptr);
    EXPECT_NE(m_view->GetDataPanel(), nullptr);
    EXPECT_TRUE(messages.Empty());
}

TEST_F(PrintPaneTest, FirstFocusAfterAShortWait)
{
    InstallPanels();
    AddText(300, kSourceKeyboard);
    g_DatabaseLink.m_mode = 0;
    Open();
    EXPECT_TRUE(m_view->FocusTimer()->isActive());
    EXPECT_EQ(m_view->FocusTimer()->interval(), CPrintView::kFocusDelay);
    EXPECT_EQ(m_navigator->focus, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_navigator->focus, 1, 60000);
    EXPECT_EQ(m_data->focus, 0) << "the navigator's search box comes first";
    delete m_view;
    m_view = nullptr;

    g_DatabaseLink.m_mode = -1;
    Open();
    const int before = m_data->focus;
    QTRY_COMPARE_WITH_TIMEOUT(m_data->focus, before + 1, 60000);
}

// A print before the pane's first focus leaves the keys where the print put
// them: the first focus does not come late to take them away. After a print
// the keys go to the search box over records (never to a typed line, where
// the next code scanned would become its value), else to the first line,
// else to the quantity.
TEST_F(PrintPaneTest, AfterAPrintTheKeysStayWhereThePrintPutThem)
{
    InstallPanels();
    AddText(300, kSourceKeyboard);
    g_DatabaseLink.m_mode = 0;
    Open();
    MessageRecorder messages;
    ASSERT_TRUE(m_view->FocusTimer()->isActive());
    m_view->SendPrintCommand(32807);
    ASSERT_EQ(Received(1).size(), 1u);
    EXPECT_FALSE(m_view->FocusTimer()->isActive()) << "the first focus would take the keys from the search box";
    EXPECT_GT(m_navigator->focus, 0);
    EXPECT_EQ(m_data->focus, 0) << "no line takes the keys over records";
    DeletePane();

    // No records: the first line.
    g_DatabaseLink.m_mode = -1;
    Open();
    m_view->SendPrintCommand(32807);
    ASSERT_EQ(Received(2).size(), 2u);
    EXPECT_GT(m_data->focus, 0);
    DeletePane();

    // Neither a line nor a navigator: the quantity, its text selected, at
    // first and after a print.
    g_DatabaseLink.m_mode = -1;
    Open();
    m_data->takesFocus = false;
    m_view->show();
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view));
    auto* quantity = Child<QComboBox>(m_view->GetPrintCtrl(), 1751);
    QTRY_VERIFY_WITH_TIMEOUT(quantity->hasFocus(), 60000);
    EXPECT_EQ(quantity->lineEdit()->selectedText(), QStringLiteral("1"));
    quantity->lineEdit()->setText(QStringLiteral("2"));
    m_view->GetPrintCtrl()->setFocus();
    m_view->SendPrintCommand(32807);
    ASSERT_EQ(Received(3).size(), 3u);
    EXPECT_TRUE(quantity->hasFocus());
    EXPECT_EQ(quantity->lineEdit()->selectedText(), QStringLiteral("2"));
    EXPECT_TRUE(messages.Empty());
}

TEST_F(PrintPaneTest, BusyCounterHoldsThePaneOpenAndNeverGoesBelowZero)
{
    AddBox(100, 100);
    Open();
    m_view->UpdateBusyCount(false);
    m_view->CloseIfIdle();
    Settle();
    EXPECT_TRUE(m_commands.empty()) << "no 32809 while a run is in progress";
    m_view->UpdateBusyCount(true);
    m_view->UpdateBusyCount(true);
    EXPECT_EQ(m_view->GetBusyCount(), 0);
    m_view->UpdateBusyCount(false);
    EXPECT_EQ(m_view->GetBusyCount(), 1);
    m_view->UpdateBusyCount(true);
    // Close without an open row leaves print mode.
    Child<QPushButton>(m_view->GetPrintCtrl(), 32771)->click();
    Settle();
    EXPECT_EQ(m_commands, std::vector<int>{ 32809 });
}

TEST_F(PrintPaneTest, PrintControlShowsTheLabelsChoices)
{
    AddBox(100, 100);
    Open();
    CPrintCtrl* ctrl = m_view->GetPrintCtrl();
    auto* output = Child<QComboBox>(ctrl, 1195);
    ASSERT_EQ(output->count(), 2);
    EXPECT_EQ(output->itemText(0), QStringLiteral("LabelQueue"));
    EXPECT_EQ(output->itemText(1), QStringLiteral("Printer file"));
    // No incrementing numbers: no batch.
    EXPECT_TRUE(Child<QComboBox>(ctrl, 1753)->isHidden());
    EXPECT_TRUE(Child<QPushButton>(ctrl, 32772)->isHidden());
    EXPECT_EQ(Child<QComboBox>(ctrl, 1751)->count(), 9999);
    EXPECT_EQ(Child<QComboBox>(ctrl, 1751)->currentText(), QStringLiteral("1"));
    EXPECT_EQ(Child<QPushButton>(ctrl, 1752)->text(), LoadResString(63438));
    EXPECT_FALSE(Child<QPushButton>(ctrl, 1752)->isEnabled()) << "no record source";
    EXPECT_EQ(Child<QPushButton>(ctrl, 32771)->text(), LoadResString(63336));
    EXPECT_TRUE(Child<QLabel>(ctrl, 1625)->isHidden()) << "no row counter on one column";
    // Tool tips: the text after the string's first line break, at most 80 characters.
    EXPECT_EQ(Child<QComboBox>(ctrl, 1751)->toolTip(), QStringLiteral("Copies of each label, 1 to 9999; type any number"));
    for (QWidget* child : ctrl->findChildren<QWidget*>())
        EXPECT_LE(child->toolTip().size(), 80);
    ctrl->SetPrintButtonText(false);
    EXPECT_EQ(Child<QPushButton>(ctrl, 1752)->text(), LoadResString(63439));
    delete m_view;
    m_view = nullptr;

    // A run of the program with "/p", no printer chosen, incrementing numbers.
    CQuorvane::m_printMode = true;
    g_Printer.ClosePrinter();
    const QString printer = g_Printer.GetPrinterName();
    ASSERT_TRUE(g_Printer.SetPrinterName(QString()) || g_Printer.GetPrinterName().isEmpty());
    AddNumber();
    Open();
    ctrl = m_view->GetPrintCtrl();
    // None chosen: the scheduler's default, here its only queue, prints.
    EXPECT_EQ(Child<QComboBox>(ctrl, 1195)->currentText(), QStringLiteral("LabelQueue"));
    EXPECT_EQ(g_Printer.GetPrinterName(), QStringLiteral("LabelQueue"));
    EXPECT_EQ(Child<QPushButton>(ctrl, 32771)->text(), LoadResString(63337));
    EXPECT_FALSE(Child<QComboBox>(ctrl, 1753)->isHidden());
    EXPECT_EQ(Child<QComboBox>(ctrl, 1753)->currentText(), QStringLiteral("1"));
    g_Printer.SetPrinterName(printer);
}

TEST_F(PrintPaneTest, OpenRowBlinksUntilItIsFullOrFinished)
{
    ThreeAcross();
    AddBox(0, 0, 100, 50);
    AddNumber();
    MessageRecorder messages;
    Open();
    CPrintCtrl* ctrl = m_view->GetPrintCtrl();
    auto* placed = Child<QLabel>(ctrl, 1625);
    auto* close = Child<QPushButton>(ctrl, 32771);
    EXPECT_FALSE(placed->isHidden());
    EXPECT_EQ(Child<QLabel>(ctrl, 1626)->text(), QStringLiteral("3"));

    Print("2");
    EXPECT_EQ(placed->text(), QStringLiteral("2"));
    EXPECT_TRUE(ctrl->IsBlinking());
    EXPECT_EQ(ctrl->BlinkTimer()->interval(), CPrintCtrl::kBlinkInterval);
    EXPECT_EQ(close->text(), LoadResString(63338));
    ctrl->OnTimer();
    EXPECT_TRUE(close->text().isEmpty());
    ctrl->OnTimer();
    EXPECT_EQ(close->text(), LoadResString(63338));

    Print("1");
    EXPECT_EQ(placed->text(), QStringLiteral("0"));
    EXPECT_FALSE(ctrl->IsBlinking());
    EXPECT_EQ(close->text(), LoadResString(63336));

    // Close with an open row finishes the row and stays in print mode.
    Print("2");
    EXPECT_TRUE(ctrl->IsBlinking());
    close->click();
    Settle();
    EXPECT_TRUE(m_commands.empty());
    EXPECT_FALSE(ctrl->IsBlinking());
    EXPECT_FALSE(g_Printer.IsJobOpen());
    EXPECT_EQ(placed->text(), QStringLiteral("0"));
    EXPECT_EQ(ctrl->GetQuantityText(), QStringLiteral("1"));

    const auto documents = Received(2);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[1].count("^GB"), 3) << "the rest of the row carries the fixed part";
    close->click();
    Settle();
    EXPECT_EQ(m_commands, std::vector<int>{ 32809 });
    EXPECT_TRUE(messages.Empty());
}

TEST_F(PrintPaneTest, BatchChoiceResetAndPrinterFile)
{
    AddNumber();
    g_VariableList.AddInternalVariable(QStringLiteral("BATCHQTY"));
    CVariable* batchQty = g_VariableList.FindVariable(kTypeInternal, QStringLiteral("BATCHQTY"));
    Open();
    CPrintCtrl* ctrl = m_view->GetPrintCtrl();
    auto* batch = Child<QComboBox>(ctrl, 1753);
    batch->setCurrentIndex(2);
    emit batch->activated(2);
    EXPECT_EQ(g_BatchQuantity, 3);
    EXPECT_EQ(batchQty->GetValue(), QStringLiteral("3"));
    ctrl->SetQuantityText(QStringLiteral("4"));
    Child<QPushButton>(ctrl, 32772)->click();
    EXPECT_EQ(batch->currentText(), QStringLiteral("1"));
    EXPECT_EQ(g_BatchQuantity, 1);
    EXPECT_EQ(batchQty->GetValue(), QStringLiteral("1"));
    EXPECT_EQ(ctrl->GetQuantityText(), QStringLiteral("1"));

    // "Printer file" with the save dialog cancelled prints nothing.
    int dialogs = 0;
    CPrinterBase::SetOutputFileDialog([&](QString&) {
        ++dialogs;
        return false;
    });
    Child<QComboBox>(ctrl, 1195)->setCurrentIndex(1);
    MessageRecorder messages;
    Print("1");
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(g_Printer.IsJobOpen());
    EXPECT_TRUE(messages.Empty());
    EXPECT_TRUE(Received(1, 300).empty());
}

TEST_F(PrintPaneTest, PrintKeyAndHelpKeyFromAnyPanel)
{
    InstallPanels();
    AddText(300, kSourceKeyboard);
    Open();
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
    MessageRecorder messages;
    for (QWidget* panel : { static_cast<QWidget*>(m_view->GetPrintCtrl()), static_cast<QWidget*>(m_data) }) {
        panel->setFocus();
        QTest::keyClick(panel, Qt::Key_F1);
    }
    EXPECT_EQ(m_help, (std::vector<int>{ 98378, 98378 }));
    // Ctrl+P is the print command of every panel.
    m_data->OnCommand(32807);
    EXPECT_EQ(Received(1).size(), 1u);
    EXPECT_EQ(m_data->advanced, 1);
    EXPECT_TRUE(messages.Empty());
}

// Ctrl+P prints whenever the pane shows, wherever the focus is in its
// window, one run per press; Enter in the quantity prints as Print does.
TEST_F(PrintPaneTest, CtrlPAndEnterInAFieldPrintFromAnywhere)
{
    AddText(300, kSourceKeyboard);
    Open();
    auto* elsewhere = new QLineEdit(m_view);
    m_view->show();
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view));
    MessageRecorder messages;
    elsewhere->setFocus();
    QTest::keyClick(elsewhere, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Received(1).size(), 1u);
    QTest::keyClick(elsewhere, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Received(2).size(), 2u);
    auto* quantity = Child<QComboBox>(m_view->GetPrintCtrl(), 1751);
    quantity->setFocus();
    QTest::keyClick(quantity, Qt::Key_Return);
    EXPECT_EQ(Received(3).size(), 3u);
    EXPECT_TRUE(messages.Empty());
}

TEST_F(PrintPaneTest, DestroyingThePaneEndsPrintModeWhateverTheFrameDid)
{
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("SN"), QStringLiteral("7")));
    ThreeAcross();
    auto* number = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
    number->m_startSourceKind = kSourceSerialCounter;
    number->m_startSourceName = QStringLiteral("SN");
    AddText(100, kSourceIncNumber, QStringLiteral("N"));
    MessageRecorder messages;
    Open();
    Print("1");
    EXPECT_TRUE(g_Printer.IsRowOpen());
    // A "/p" run closing its window with the pane up: nobody ended print mode.
    delete m_view;
    m_view = nullptr;
    EXPECT_FALSE(g_Printer.IsJobOpen());
    EXPECT_EQ(Received(1).size(), 1u);
    CSerialNumStore file;
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.Lookup(QStringLiteral("SN"))->value, QStringLiteral("8"));
    EXPECT_TRUE(messages.Empty());
}

namespace
{

// The print pane on queues that do not take jobs: a printer switched off,
// where a job waits, and a queue stopped for want of paper. Print runs show
// their progress window as in the program.
class PrintPaneStalledTest : public PrintPaneTest
{
protected:
    void SetUp() override
    {
        PrintPaneTest::SetUp();
        if (IsSkipped())
            return;
        InstallProgressWindow();
    }
    void TearDown() override
    {
        SetProgressWindowFactory(nullptr);
        Spooler::SetDeliveryTimeout(20000);
        PrintPaneTest::TearDown();
    }
    QStringList ExtraQueues() const override { return { QStringLiteral("Stalled") }; }
    std::vector<CupsTestServer::Queue> StateQueues() const override
    {
        CupsTestServer::Queue paperOut { QStringLiteral("PaperOut"), UnusedPort() };
        paperOut.stopped = true;
        paperOut.stateMessage = QStringLiteral("Paper out");
        paperOut.stateReason = QStringLiteral("media-empty-error");
        return { paperOut };
    }
    static void UsePrinter(const QString& name)
    {
        g_Printer.ClosePrinter();
        ASSERT_TRUE(g_Printer.SetPrinterName(name));
        ASSERT_TRUE(g_Printer.OpenPrinter());
    }
    static CProgressDlgWindow* ShownProgress()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<CProgressDlgWindow*>(w); window && window->isVisible())
                return window;
        return nullptr;
    }
};

} // namespace

// While the job waits for a printer that does not answer, the program goes
// on: timers fire and the progress window shows, modal, with Cancel, which
// ends the wait, cancels the job in the scheduler and says what went out.
TEST_F(PrintPaneStalledTest, StalledPrinterLeavesThePaneAnsweringAndCancelStopsTheRun)
{
    AddBox(100, 100);
    Open();
    UsePrinter(QStringLiteral("Stalled"));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    int ticksWhenShown = -1;
    bool modal = false;
    QTimer operatorCancels;
    QObject::connect(&operatorCancels, &QTimer::timeout, [&] {
        CProgressDlgWindow* window = ShownProgress();
        if (!window || !window->CancelButton())
            return;
        operatorCancels.stop();
        ticksWhenShown = ticks;
        modal = QApplication::activeModalWidget() == window;
        QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
    });
    operatorCancels.start(50);

    MessageRecorder messages;
    Print("1");
    EXPECT_GT(ticksWhenShown, 0) << "the timer fired while the job waited";
    EXPECT_TRUE(modal) << "only the progress window takes input";
    EXPECT_EQ(ShownProgress(), nullptr);
    ASSERT_EQ(messages.Ids(), std::vector<int> { 65300 });
    const QString text = messages.Messages()[0].text;
    EXPECT_TRUE(text.startsWith(LoadResString(65301))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1String(": 0"))) << text.toStdString();
    EXPECT_EQ(m_server.ActiveJobs(QStringLiteral("Stalled")), 0) << "the job is cancelled in the scheduler";
    EXPECT_FALSE(g_Printer.IsJobOpen());
    EXPECT_EQ(m_view->GetBusyCount(), 0);
}

// A queue stopped for want of paper: the message names what the queue says,
// once and in words.
TEST_F(PrintPaneStalledTest, StoppedQueueReasonReachesTheOperator)
{
    AddBox(100, 100);
    Open();
    UsePrinter(QStringLiteral("PaperOut"));
    Spooler::SetDeliveryTimeout(1000);
    MessageRecorder messages;
    Print("1");
    ASSERT_EQ(messages.Ids(), std::vector<int> { 65300 });
    const QString text = messages.Messages()[0].text;
    EXPECT_TRUE(text.contains(QLatin1String("\nThe print queue reports: Paper out (paused)\n")))
        << text.toStdString();
    EXPECT_EQ(text.count(QLatin1String("aper out"), Qt::CaseInsensitive), 1) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("media-empty"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1String(": 0"))) << text.toStdString();
    EXPECT_EQ(m_server.ActiveJobs(QStringLiteral("PaperOut")), 0);
}

namespace
{

// A scheduler with three queues: the label's, one whose printer is off, and
// the scheduler's default, whose printer is off as well.
class PrintPaneQueuesTest : public PrintPaneTest
{
protected:
    QStringList ExtraQueues() const override { return { QStringLiteral("Aisle7") }; }
    std::vector<CupsTestServer::Queue> StateQueues() const override
    {
        CupsTestServer::Queue dock { QStringLiteral("Dock"), UnusedPort() };
        dock.isDefault = true;
        return { dock };
    }
    // Chooses an entry of the output list with the arrow keys, as the
    // operator does on the closed list.
    static void ChooseOutput(QComboBox* output, const QString& entry)
    {
        const int target = output->findText(entry);
        ASSERT_GE(target, 0) << entry.toStdString();
        output->setFocus();
        while (output->currentIndex() != target) {
            const int before = output->currentIndex();
            QTest::keyClick(output, before < target ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_NE(output->currentIndex(), before);
        }
    }
};

} // namespace

// The output lists the installed printers and "Printer file", the printer in
// use chosen; with none chosen, the scheduler's default. A printer chosen
// there prints the next labels; a row left open is finished on its printer.
TEST_F(PrintPaneQueuesTest, TheOutputListsTheInstalledPrintersAndPrintsOnTheOneChosen)
{
    AddBox(100, 100);
    ThreeAcross();
    g_Printer.ClosePrinter();
    g_Printer.SetPrinterName(QString());
    Open();
    CPrintCtrl* ctrl = m_view->GetPrintCtrl();
    auto* output = Child<QComboBox>(ctrl, 1195);
    auto* printerName = Child<QLineEdit>(ctrl, 1417);
    QStringList entries;
    for (int i = 0; i < output->count(); ++i)
        entries << output->itemText(i);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries.back(), QStringLiteral("Printer file"));
    entries.removeLast();
    entries.sort();
    EXPECT_EQ(
        entries, (QStringList { QStringLiteral("Aisle7"), QStringLiteral("Dock"), QStringLiteral("LabelQueue") }));
    EXPECT_EQ(output->currentText(), QStringLiteral("Dock"));
    EXPECT_EQ(printerName->text(), QStringLiteral("Dock"));
    EXPECT_EQ(g_Printer.GetPrinterName(), QStringLiteral("Dock"));

    MessageRecorder messages;
    ChooseOutput(output, QStringLiteral("LabelQueue"));
    EXPECT_EQ(g_Printer.GetPrinterName(), QStringLiteral("LabelQueue"));
    EXPECT_EQ(printerName->text(), QStringLiteral("LabelQueue"));
    Print("3");
    ASSERT_EQ(Received(1).size(), 1u);

    // A row left open stays on its printer until it is finished: a step
    // towards another printer comes back to it.
    Print("1");
    ASSERT_TRUE(g_Printer.IsJobOpen());
    output->setFocus();
    QTest::keyClick(
        output, output->findText(QStringLiteral("Aisle7")) < output->currentIndex() ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(output->currentText(), QStringLiteral("LabelQueue"));
    EXPECT_EQ(g_Printer.GetPrinterName(), QStringLiteral("LabelQueue"));
    Child<QPushButton>(ctrl, 32771)->click();
    ASSERT_EQ(Received(2).size(), 2u);
    EXPECT_TRUE(messages.Empty());
}
