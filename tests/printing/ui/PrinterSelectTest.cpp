/*
 * Exercises the printer selection dialog and the fillers of the model list and combo box on real
 * widgets, without printing. The dialog tests start a private CUPS scheduler with named queues, or
 * leave none answering, then build the dialog and compare its rows, Ok button, chosen name and
 * notice with that state. Clicks go to the list's viewport as mouse events, since selecting a row
 * from code is not the same to the dialog as clicking it. The model test needs no scheduler, only
 * the installed printer definitions.
 */
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/core/Quorvane.h"
#include "model/Helpers.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "printing/ui/ModelList.h"
#include "printing/ui/PrinterSelect.h"
#include "tests/common/TestSupport.h"
#include "tests/printing/CupsTestServer.h"

namespace {

// Delivers press and release synchronously, so the caller can check the result on its next line.
// The position is in viewport coordinates, the same ones visualItemRect() returns.
void Click(QWidget* viewport, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    // The button that changed is the left one, but none is held any longer, hence Qt::NoButton as
    // the state.
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

class PrinterSelect : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CupsTestServer::Installed())
            GTEST_SKIP() << "the CUPS scheduler is not installed";
        // One port serves all three queues, as these tests choose a queue and send it nothing.
        const int off = UnusedPort();
        // A fatal failure or a skip in SetUp() keeps the test body from running, so the tests can
        // rely on the three queues.
        ASSERT_TRUE(m_server.Start({{QStringLiteral("Alpha"), off}, {QStringLiteral("Beta"), off}, {QStringLiteral("Gamma"), off}}))
            << m_server.Error().toStdString();
    }
    CupsTestServer m_server;
};

} // namespace

TEST_F(PrinterSelect, OkOnlyAfterAClickOnARow)
{
    CPrinterSelect dialog;
    dialog.resize(300, 300);
    dialog.show();
    QListWidget* list = dialog.List();
    QPushButton* ok = dialog.Buttons()->button(QDialogButtonBox::Ok);
    // Fatal, because item() returns null for a row that does not exist and the lines below
    // dereference it.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Gamma")) << "the reverse of the scheduler's order";
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Alpha"));
    EXPECT_TRUE(list->selectedItems().isEmpty()) << "nothing is preselected";
    EXPECT_FALSE(ok->isEnabled());

    Click(list->viewport(), list->visualItemRect(list->item(1)).center());
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.m_printerName, QStringLiteral("Beta"));

    // The keyboard alone does not choose.
    list->setCurrentRow(2);
    // Row 2 is Alpha, so a name that followed the current row would have changed here.
    EXPECT_EQ(dialog.m_printerName, QStringLiteral("Beta"));

    // A point 40 pixels under the last row lies on no item; the dialog's height of 300 leaves room
    // for it.
    const QRect last = list->visualItemRect(list->item(2));
    Click(list->viewport(), QPoint(last.center().x(), last.bottom() + 40));
    EXPECT_FALSE(ok->isEnabled()) << "a click below the rows";
    EXPECT_EQ(dialog.m_printerName, QStringLiteral("Beta")) << "the name keeps its last value";
}

TEST_F(PrinterSelect, SelectDriverTakesTheChoiceOnlyOnOk)
{
    InstallPrinterDialogs();
    CPrinter printer;
    printer.SetPrinterName(QStringLiteral("Before"));
    auto answer = [](bool accept) {
        // SelectDriver() blocks in the dialog's own event loop, so the answer is queued before the
        // call and runs once that loop is spinning.
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<CPrinterSelect*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (accept) {
                // Row 0 is Gamma. The click must come first: Ok is disabled until then, and
                // click() on a disabled button does nothing.
                Click(dialog->List()->viewport(), dialog->List()->visualItemRect(dialog->List()->item(0)).center());
                dialog->Buttons()->button(QDialogButtonBox::Ok)->click();
            } else {
                dialog->reject();
            }
        });
    };
    answer(false);
    EXPECT_FALSE(printer.SelectDriver());
    EXPECT_EQ(printer.GetPrinterName(), QStringLiteral("Before"));
    answer(true);
    EXPECT_TRUE(printer.SelectDriver());
    EXPECT_EQ(printer.GetPrinterName(), QStringLiteral("Gamma"));
    // The dialog hooks are static and would otherwise outlast this test.
    CPrinterBase::SetSelectDriverDialog(nullptr);
    CPrinterBase::SetOutputFileDialog(nullptr);
}

// With no queue to choose, the dialog says why and what to do: that no queue
// is set up, and how to add one; or that the scheduler does not answer where
// it was asked, and how to get it back, which says nothing of the queues it
// holds. Either way nothing prints, not to a file either. With queues it
// says nothing of that.
TEST(PrinterSelectWithoutQueues, SaysWhetherNoQueueIsSetUpOrTheSchedulerDoesNotAnswer)
{
    if (!CupsTestServer::Installed())
        GTEST_SKIP() << "the CUPS scheduler is not installed";
    const QString noQueue = LoadResString(65311);
    ASSERT_TRUE(noQueue.contains(QLatin1String("not to a file either")));
    ASSERT_TRUE(LoadResString(65313).contains(QLatin1String("not to a file either")));
    // The dialog's notice, or nothing when it shows none.
    const auto notice = [](int queues) {
        CPrinterSelect dialog;
        dialog.show();
        EXPECT_EQ(dialog.List()->count(), queues);
        EXPECT_FALSE(dialog.Buttons()->button(QDialogButtonBox::Ok)->isEnabled());
        // isVisible() is true only when the parents are shown too, which is why the dialog is
        // shown first.
        return dialog.Notice()->isVisible() ? dialog.Notice()->text() : QString();
    };
    {
        SCOPED_TRACE("no scheduler answers");
        UseNoSpooler();
        EXPECT_EQ(notice(0), FormatResString(65313, { QStringLiteral("127.0.0.1:%1").arg(UnusedPort()) }));
    }
    {
        SCOPED_TRACE("a scheduler with a queue, stopped");
        CupsTestServer server;
        ASSERT_TRUE(server.Start({ { QStringLiteral("Alpha"), UnusedPort() } })) << server.Error().toStdString();
        EXPECT_EQ(notice(1), QString());
        // Read while the scheduler still runs, so the expected text does not depend on what
        // stopping does to the variable.
        const QString socket = qEnvironmentVariable("CUPS_SERVER");
        server.StopScheduler();
        const QString text = notice(0);
        EXPECT_EQ(text, FormatResString(65313, { socket }));
        EXPECT_FALSE(text.contains(QLatin1String("No printer queue is set up"))) << text.toStdString();
    }
    {
        SCOPED_TRACE("a scheduler without queues");
        CupsTestServer server;
        ASSERT_TRUE(server.Start({})) << server.Error().toStdString();
        EXPECT_EQ(notice(0), noQueue);
    }
}

TEST(ModelList, ListsModelsInMapOrderAndSelectsTheCurrentOne)
{
    UseNoSpooler();
    ASSERT_TRUE(CQuorvane::InstallDataFiles());
    CPrinterBase printer;
    ASSERT_GE(printer.LoadPrinterDefinitions(QString(), false), 3);
    QListWidget list;
    QComboBox combo;
    FillModelList(printer, &list);
    FillModelCombo(printer, &combo);
    ASSERT_EQ(list.count(), int(printer.GetModels().size()));
    EXPECT_EQ(combo.count(), list.count());
    EXPECT_EQ(list.currentItem(), nullptr) << "no current model";
    // A combo box selects its first item by itself when filled from empty, so -1 shows that the
    // filler clears that choice.
    EXPECT_EQ(combo.currentIndex(), -1);

    const QString second = printer.GetModels()[1].first;
    printer.SelectModel(second);
    FillModelList(printer, &list);
    FillModelCombo(printer, &combo);
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(combo.currentText(), second);
    EXPECT_EQ(list.item(0)->text(), printer.GetModels()[0].first);
}
