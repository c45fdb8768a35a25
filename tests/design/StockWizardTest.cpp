/*
 * Runs the stock wizard and the printer wizard of the design view without an operator, then checks
 * which pages came up, what their fields held and what reached the paper list and the printer. A
 * test queues one step per page with Steps and starts a wizard; the dialog runner set in SetUp
 * shows each page, gives it the next step and hands the page's result back to the wizard. The
 * queue has to match the page sequence one for one: a missing step is a failure, and a left-over
 * step would be served to the next run of the same test.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "app/ui/StockPreview.h"
#include "app/ui/WizardPages.h"
#include "design/DesignView.h"
#include "design/core/GuideCtrl.h"
#include "model/Paper.h"
#include "platform/Archive.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"

namespace
{
// Drives the wizard's pages offscreen: each page shown gets the next step,
// which types and clicks; the page's end code goes back to the flow.
class StockWizardTest : public ::testing::Test
{
protected:
    using Step = std::function<void(CWizardBase&)>;

    // The printer is global, so its settings, name and model are saved here before a test changes
    // them. The wizard starts without a printer model and with one selected factory stock, the
    // "100 x 150" that the name page later has to protect.
    void SetUp() override
    {
        ResetLabelState();
        m_settings = g_Printer.GetSettings();
        m_printerName = g_Printer.GetPrinterName();
        m_oldModel = g_Printer.GetModel();
        g_Printer.SetModel(nullptr);
        tagPAPERINFO factory;
        factory.category = QStringLiteral("Shipping");
        factory.name = QStringLiteral("100 x 150");
        factory.width = 1000;
        factory.height = 1500;
        factory.factory = 1;
        g_Paper.Add(factory);
        g_Paper.Select(factory.name);
        // Takes the place of a modal event loop: the page is only shown, the step clicks on it,
        // and the result code is returned directly. The lambda holds this, so it must not stay
        // installed after the fixture is gone.
        SetModalDialogRunner([this](QDialog& dialog) {
            auto* page = qobject_cast<CWizardBase*>(&dialog);
            if (!page || m_steps.empty()) {
                // Returning IDCANCEL as well as failing lets the wizard come to an end; no other
                // input would ever reach the page.
                ADD_FAILURE() << "no step for " << dialog.objectName().toStdString();
                return int(IDCANCEL);
            }
            // Recorded before the step runs, so the page appears in the list even when its step
            // fails.
            m_visited << page->TemplateId();
            dialog.show();
            // The step is copied out first, because pop_front destroys the queued element and the
            // step must outlive its own run.
            const Step step = m_steps.front();
            m_steps.pop_front();
            step(*page);
            // A page that refuses its input stays visible after Next. It is hidden and cancelled
            // here, so that one wrong step ends the wizard with a clear message.
            if (dialog.isVisible()) {
                ADD_FAILURE() << "page " << page->TemplateId() << " did not end";
                dialog.hide();
                return int(IDCANCEL);
            }
            return dialog.result();
        });
        ShowCanvas(m_view, 800, 600);
    }
    void TearDown() override
    {
        // The runner goes first because it refers to this fixture; the printer state saved in
        // SetUp follows.
        SetModalDialogRunner({});
        g_Printer.SetModel(m_oldModel);
        g_Printer.GetSettings() = m_settings;
        g_Printer.SetPrinterName(m_printerName);
        ResetLabelState();
    }

    static void Next(CWizardBase& page) { page.NextButton()->click(); }
    static void Back(CWizardBase& page) { page.BackButton()->click(); }
    static void Cancel(CWizardBase& page) { page.CancelButton()->click(); }
    static QLineEdit* Edit(CWizardBase& page, int id) { return page.findChild<QLineEdit*>(QString::number(id)); }
    // Selecting the old text first makes the keystrokes replace it. The fatal assertion leaves
    // only this helper, so a step that calls it with an unknown id still goes on to its next
    // statement.
    static void Type(CWizardBase& page, int id, const QString& text)
    {
        QLineEdit* edit = Edit(page, id);
        ASSERT_NE(edit, nullptr) << id;
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void Click(CWizardBase& page, int id)
    {
        auto* radio = page.findChild<QAbstractButton*>(QString::number(id));
        ASSERT_NE(radio, nullptr) << id;
        radio->click();
    }
    // Appends to the queue, so several calls before one run build a single sequence.
    void Steps(std::initializer_list<Step> steps) { m_steps.insert(m_steps.end(), steps); }
    // The stock part of the label, the printer part and the catalogue, as stored.
    static QByteArray SavedBytes()
    {
        // The archive gives the current stock and printer; each catalogue record is added as text,
        // for example "100 x 150|1000|1". An added, renamed or widened stock therefore changes the
        // result even if the selected stock is the same.
        CArchive ar;
        g_Paper.Serialize(ar);
        g_Printer.Serialize(ar);
        QByteArray bytes = ar.Buffer();
        for (const tagPAPERINFO& info : g_Paper.TakeSnapshot().records)
            bytes += (info.name + QLatin1Char('|') + QString::number(info.width) + QLatin1Char('|')
                      + QString::number(info.factory))
                         .toUtf8();
        return bytes;
    }

    CDesignView m_view;
    std::deque<Step> m_steps;
    QList<int> m_visited;
    tagPRINTERSETTINGS m_settings;
    QString m_printerName;
    const tagPRINTERDATA* m_oldModel = nullptr;
};

// The media radio decides whether page 500, page 502 or neither follows the margin page 498, and
// page 504 comes only with more than one column. The third case has neither gap page but three
// columns, so it goes from 498 straight to 504.
TEST_F(StockWizardTest, FlowSkipsGapAndColumnPages)
{
    struct Case {
        int media; // radio of page 2
        QString columns;
        QList<int> pages;
    } cases[] = {
        { 1507, QStringLiteral("1"), { 490, 497, 498, 500, 505, 510, 511 } },
        { 1508, QStringLiteral("2"), { 490, 497, 498, 502, 504, 505, 510, 511 } },
        { 1509, QStringLiteral("3"), { 490, 497, 498, 504, 505, 510, 511 } },
    };
    for (const Case& c : cases) {
        m_visited.clear();
        Steps({ [&](CWizardBase& p) { Click(p, c.media); Next(p); },
                [&](CWizardBase& p) { Type(p, 1143, c.columns); Next(p); } });
        // The first two pages have their own steps above, so Next is queued for the rest: five
        // times for the seven pages of the first case. The lambdas refer to c, which is valid
        // because the wizard runs inside the same pass of the loop.
        for (int i = 2; i < c.pages.size(); ++i)
            Steps({ Next });
        EXPECT_TRUE(m_view.RunStockWizard());
        EXPECT_EQ(m_visited, c.pages) << c.media;
    }

    // Continuous media with one column: back from the orientation page goes to the margin page.
    m_visited.clear();
    // Eight steps give eight visits: 490, 497 and 498 go forward, 505 goes back to 498, 498
    // forward to 505 again, then two Backs lead over 498 to 497, where Cancel ends it.
    Steps({ [](CWizardBase& p) { Click(p, 1509); Next(p); }, Next, Next, Back, Next, Back, Back, Cancel });
    EXPECT_FALSE(m_view.RunStockWizard());
    EXPECT_EQ(m_visited, (QList<int> { 490, 497, 498, 505, 498, 505, 498, 497 }));
}

// Every page of both wizards tells the operator what to do on it; the media
// page's pictures choose as their names do.
TEST_F(StockWizardTest, EveryPageSaysWhatToDo)
{
    const auto says = [](CWizardBase& p) {
        bool found = false;
        // An instruction is taken to be a visible, word-wrapped label of more than 30 characters,
        // which leaves out short captions beside the fields.
        for (QLabel* text : p.findChildren<QLabel*>())
            found = found || (text->wordWrap() && text->isVisible() && text->text().size() > 30);
        EXPECT_TRUE(found) << p.TemplateId();
    };
    const auto next = [says](CWizardBase& p) {
        says(p);
        Next(p);
    };
    Steps({ [says](CWizardBase& p) {
               says(p);
               // The point is in the page's own coordinates and lies on a picture, not on the
               // radio button. If the page layout moves, this point has to move with it.
               QTest::mouseClick(&p, Qt::LeftButton, {}, QPoint(330, 300));
               EXPECT_TRUE(p.findChild<QRadioButton*>(QStringLiteral("1508"))->isChecked());
               Next(p);
           },
        [says](CWizardBase& p) {
            says(p);
            // With medium 1508 two columns give the longest path in these tests, eight pages, so
            // both the gap page 502 and the column page 504 are checked for their text.
            Type(p, 1143, QStringLiteral("2"));
            Next(p);
        },
        next, next, next, next, next, next });
    EXPECT_TRUE(m_view.RunStockWizard());
    EXPECT_EQ(m_visited, (QList<int> { 490, 497, 498, 502, 504, 505, 510, 511 }));
    m_visited.clear();
    Steps({ next, next, next, next });
    m_view.RunPrinterWizard();
    EXPECT_EQ(m_visited, (QList<int> { 512, 513, 514, 518 }));
}

// The fields show millimetres while the stock keeps tenths, so the untouched 102 and 74 must
// arrive as 1020 and 740. The eight steps match the path with a second column, which brings in the
// page with field 1142.
TEST_F(StockWizardTest, StartingValuesAndLiveUpdatesMakeTheStock)
{
    tagPAPERINFO seen;
    Steps({ Next,
            [&](CWizardBase& p) {
                EXPECT_EQ(Edit(p, 1144)->text(), QStringLiteral("102"));
                EXPECT_EQ(Edit(p, 1145)->text(), QStringLiteral("74"));
                EXPECT_EQ(Edit(p, 1110)->text(), QStringLiteral("2"));
                EXPECT_EQ(Edit(p, 1143)->text(), QStringLiteral("1"));
                Type(p, 1143, QStringLiteral("2"));
                Next(p);
            },
            Next, Next,
            [&](CWizardBase& p) {
                // The field shows the space between columns, not the pitch itself. It is 0 while
                // the pitch equals the width; typing 3 adds 30 tenths, which gives 1020 + 30 =
                // 1050.
                EXPECT_EQ(Edit(p, 1142)->text(), QStringLiteral("0")) << "two columns set the pitch to the width";
                Type(p, 1142, QStringLiteral("3"));
                Next(p);
            },
            Next, Next, Cancel });
    // Although the run reports a cancel, the stock is already in the list and selected, because it
    // was made when the name page was left.
    EXPECT_FALSE(m_view.RunStockWizard()) << "cancel on the last page";
    ASSERT_TRUE(g_Paper.GetInfo(QStringLiteral("User Stock 1"), seen));
    EXPECT_EQ(seen.width, 1020);
    EXPECT_EQ(seen.height, 740);
    EXPECT_EQ(seen.gapType, 0);
    EXPECT_EQ(seen.gapSize, 30);
    EXPECT_EQ(seen.cornerRadius, 20);
    EXPECT_EQ(seen.columns, 2);
    EXPECT_EQ(seen.horizontalPitch, 1050) << "width + 30";
    EXPECT_EQ(seen.factory, 0);
    EXPECT_EQ(seen.category, LoadResString(63193));
    EXPECT_EQ(g_Paper.m_current.name, QStringLiteral("User Stock 1"));
}

// Four inches are 101.6 mm, stored as 1016 tenths. With a single column the pitch has to follow
// the typed width, so it is 1016 too.
TEST_F(StockWizardTest, InchesTypedAreStoredInTenths)
{
    // Set before the wizard runs, so that the pages are built for inches and show the matching
    // unit text.
    g_GuideCtrl.m_displayUnit = 1;
    Steps({ Next,
            [](CWizardBase& p) {
                EXPECT_EQ(p.findChild<QLabel*>(QStringLiteral("1150"))->text(), LoadResString(64726));
                Type(p, 1144, QStringLiteral("4"));
                Next(p);
            },
            Next, Next, Next, Next, Cancel });
    m_view.RunStockWizard();
    EXPECT_EQ(g_Paper.m_current.width, 1016);
    EXPECT_EQ(g_Paper.m_current.horizontalPitch, 1016);
}

// Two user stocks take the first two names, so the page has to propose number 3. The second gets a
// width of 500 so that a replacement by the wizard's 1020 can be told from the old record.
TEST_F(StockWizardTest, NamePageProposesAFreeNameAndChecksIt)
{
    tagPAPERINFO user;
    user.name = QStringLiteral("User Stock 1");
    g_Paper.Add(user);
    user.name = QStringLiteral("User Stock 2");
    user.width = 500;
    g_Paper.Add(user);
    MessageRecorder messages;
    // One answer per message, in the order they come up: the bad name, the factory name twice,
    // then No and Yes for the existing user stock.
    for (int answer : { IDOK, IDOK, IDOK, IDNO, IDYES })
        messages.Answer(answer);
    Steps({ Next, Next, Next, Next, Next,
            [&](CWizardBase& p) {
                QLineEdit* name = Edit(p, 1050);
                EXPECT_EQ(name->text(), QStringLiteral("User Stock 3"));
                EXPECT_EQ(name->selectedText(), name->text());
                // A name the stock list cannot keep is refused where it is typed.
                name->setText(QStringLiteral("Shelf, top"));
                Next(p);
                ASSERT_TRUE(p.isVisible());
                ASSERT_EQ(messages.Ids(), std::vector<int> { 63977 });
                messages.Clear();
                // A factory name stays refused, also through Enter.
                name->setText(QStringLiteral("100 x 150"));
                Next(p);
                ASSERT_TRUE(p.isVisible());
                // Sent to the page rather than to the edit field, so Enter has to pass the same
                // name check as a click on Next.
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(&p, &enter);
                ASSERT_TRUE(p.isVisible());
                EXPECT_EQ(messages.Ids(), (std::vector<int> { 63194, 63194 }));
                // A user stock's name asks; No keeps the page, Yes goes on.
                name->setText(QStringLiteral("User Stock 2"));
                Next(p);
                ASSERT_TRUE(p.isVisible());
                // This Enter meets the Yes answer and ends the page. The assertions above leave
                // only the lambda; the runner would then report the page as still open.
                QApplication::sendEvent(&p, &enter);
            },
            Cancel });
    m_view.RunStockWizard();
    EXPECT_EQ(messages.Ids(), (std::vector<int> { 63194, 63194, 63026, 63026 }));
    tagPAPERINFO replaced;
    ASSERT_TRUE(g_Paper.GetInfo(QStringLiteral("User Stock 2"), replaced));
    EXPECT_EQ(replaced.width, 1020) << "replaced after Yes";
    tagPAPERINFO factory;
    ASSERT_TRUE(g_Paper.GetInfo(QStringLiteral("100 x 150"), factory));
    EXPECT_EQ(factory.factory, 1);
}

// Without a gap or column choice the path has seven pages. The loop presses Next zero to five
// times before Cancel, so it stops once on each of the first six.
TEST_F(StockWizardTest, CancelBeforeTheLastPageChangesNothing)
{
    // Fixed at 0 before the bytes are taken, so that the later change to 1 by the 180 degree
    // choice cannot be hidden by an earlier value.
    g_Printer.GetSettings().printDirection = 0;
    const QByteArray before = SavedBytes();
    for (int pages = 0; pages < 6; ++pages) {
        for (int i = 0; i < pages; ++i)
            Steps({ Next });
        Steps({ Cancel });
        EXPECT_FALSE(m_view.RunStockWizard());
        EXPECT_EQ(Hex(SavedBytes()), Hex(before)) << "cancel on page " << pages;
    }
    // Cancel on the last page keeps the stock; the printer stays as it was.
    const tagPRINTERSETTINGS settings = g_Printer.GetSettings();
    const QString printer = g_Printer.GetPrinterName();
    Steps({ Next, Next, Next, Next,
            [](CWizardBase& p) { Click(p, 1192); Next(p); }, Next, Cancel });
    EXPECT_FALSE(m_view.RunStockWizard());
    EXPECT_EQ(g_Paper.m_current.name, QStringLiteral("User Stock 1"));
    EXPECT_EQ(g_Printer.GetOrientation(), 1);
    tagPRINTERSETTINGS expected = settings;
    expected.printDirection = 1; // 180 degrees: the one printer setting the stock sets
    EXPECT_TRUE(g_Printer.GetSettings() == expected);
    EXPECT_EQ(g_Printer.GetPrinterName(), printer);
}

// The table lists orientation and direction for choices 0 to 3: the orientation alternates between
// 1 and 2, and the direction becomes 1 from choice 2 on.
TEST_F(StockWizardTest, OrientationMap)
{
    const int table[4][2] = { { 1, 0 }, { 2, 0 }, { 1, 1 }, { 2, 1 } };
    for (int choice = 0; choice < 4; ++choice) {
        // Both start values are outside the table, so an output that is left unwritten fails the
        // check.
        int orientation = 0, direction = -1;
        CDesignView::WizardOrientation(choice, orientation, direction);
        EXPECT_EQ(orientation, table[choice][0]) << choice;
        EXPECT_EQ(direction, table[choice][1]) << choice;
    }
    // The page opens at 0 each time; a click on a picture chooses its orientation.
    Steps({ Next, Next, Next, Next,
            [](CWizardBase& p) {
                // The first click picks choice 1 and then goes back, which must not be remembered.
                // The second, lower click picks choice 3, hence orientation 2 and direction 1 at
                // the end.
                QTest::mouseClick(&p, Qt::LeftButton, {}, QPoint(550, 200));
                EXPECT_TRUE(p.findChild<QRadioButton*>(QStringLiteral("1191"))->isChecked());
                Back(p);
            },
            Next,
            [](CWizardBase& p) {
                EXPECT_TRUE(p.findChild<QRadioButton*>(QStringLiteral("1190"))->isChecked());
                QTest::mouseClick(&p, Qt::LeftButton, {}, QPoint(550, 330));
                Next(p);
            },
            Next, Cancel });
    m_view.RunStockWizard();
    EXPECT_EQ(g_Printer.GetOrientation(), 2);
    EXPECT_EQ(g_Printer.GetSettings().printDirection, 1);
}

// Colours along a vertical line through the preview, runs of equal colour.
QList<QRgb> WizardRuns(const QImage& image, int x, int top, int bottom)
{
    // The alpha byte is masked off before comparing, and a colour is added only when it differs
    // from the last one. Three rows of black followed by one of white give just two entries, so
    // line thickness does not matter.
    QList<QRgb> runs;
    for (int y = top; y <= bottom; ++y) {
        const QRgb c = image.pixel(x, y) & 0xFFFFFF;
        if (runs.isEmpty() || runs.last() != c)
            runs << c;
    }
    return runs;
}

TEST_F(StockWizardTest, PreviewShowsThreeLabelsOneAboveTheOther)
{
    Steps({ Next,
            [](CWizardBase& p) {
                // PreviewRect is used directly as pixel positions in the grabbed image, which
                // holds as long as one logical pixel is one image pixel.
                const QImage image = p.grab().toImage();
                const QRect b = p.PreviewRect();
                EXPECT_EQ(image.pixel(b.left() + 2, b.top() + 2) & 0xFFFFFF, qRgb(196, 207, 210) & 0xFFFFFF);
                const QList<QRgb> runs = WizardRuns(image, b.center().x(), b.top() + 1, b.bottom() - 1);
                const QRgb frame = qRgb(196, 207, 210) & 0xFFFFFF, media = qRgb(243, 243, 161) & 0xFFFFFF,
                           white = 0xFFFFFF, black = 0;
                // Each label is black, white, black with medium around it: frame and medium, three
                // groups of four, then the frame, 15 runs in all. A blended edge colour would add
                // a run and fail.
                EXPECT_EQ(runs, (QList<QRgb> { frame, media, black, white, black, media, black, white, black, media,
                                               black, white, black, media, frame }));
                Cancel(p);
            } });
    m_view.RunStockWizard();
}

// The model allows direct thermal only and the stored speed 9 has no entry among its five, so the
// pages have to cope with both before their values are applied.
TEST_F(StockWizardTest, PrinterWizardAppliesItsPages)
{
    tagPRINTERDATA model;
    model.name = QStringLiteral("Test 203");
    model.resolution = 203;
    model.maxPrintWidth = 832;
    model.directThermalOnly = 1;
    model.speedNames = { QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                         QStringLiteral("6") };
    model.speedCodes = model.speedNames;
    g_Printer.SetModel(&model);
    g_Printer.GetSettings().printSpeed = 9;
    g_Printer.GetSettings().issueMode = 0;
    g_Printer.GetSettings().cutInterval = 0;
    g_Printer.GetSettings().densityAbsolute = 0;
    MessageRecorder messages;

    // The cut-interval rule as a table: choice, interval before, after.
    const int rule[][3] = { { 0, 5, 0 }, { 1, 5, 0 }, { 2, 0, 1 }, { 3, 0, 1 }, { 2, 4, 4 }, { 3, 7, 7 } };
    for (const auto& r : rule)
        EXPECT_EQ(CWizardPage14::CutIntervalFor(r[0], r[1]), r[2]) << r[0] << " " << r[1];

    Steps({ Next,
        [](CWizardBase& p) {
            auto* speed = p.findChild<QComboBox*>(QStringLiteral("1504"));
            EXPECT_EQ(speed->count(), 5);
            EXPECT_EQ(speed->currentIndex(), 3) << "an unknown speed shows the fourth";
            speed->setCurrentIndex(1);
            Click(p, 1503); // thermal transfer
            // 31 is one above the range, so Next must leave the page open; 22 then ends it within
            // the same step.
            Type(p, 1505, QStringLiteral("31"));
            Next(p);
            EXPECT_TRUE(p.isVisible()) << "darkness 0 to 30";
            Type(p, 1505, QStringLiteral("22"));
            Next(p);
        },
        [](CWizardBase& p) {
            // Switching to 1704 and back shows the rule working live in the field: 1, then 0, then
            // 1 again.
            Click(p, 1706); // cutter
            EXPECT_EQ(Edit(p, 1104)->text(), QStringLiteral("1"));
            Click(p, 1704);
            EXPECT_EQ(Edit(p, 1104)->text(), QStringLiteral("0"));
            Click(p, 1706);
            Next(p);
        },
        [](CWizardBase& p) {
            // The closing page says the printer is set up and closes with Finish.
            EXPECT_EQ(p.NextButton()->text(), QStringLiteral("Finish"));
            EXPECT_FALSE(p.CancelButton()->isVisible());
            EXPECT_FALSE(p.BackButton()->isVisible());
            Next(p);
        } });
    m_view.RunPrinterWizard();
    const tagPRINTERSETTINGS& s = g_Printer.GetSettings();
    EXPECT_EQ(s.printMethod, 0) << "the model prints direct thermal only";
    // The setting holds the position in the speed list, not the code, which would be "3" at
    // position 1.
    EXPECT_EQ(s.printSpeed, 1);
    EXPECT_EQ(s.printDensity, 22);
    EXPECT_EQ(s.densityAbsolute, 1);
    EXPECT_EQ(s.issueMode, 3);
    EXPECT_EQ(s.cutInterval, 1);

    // Cancel on a printer page changes nothing.
    const tagPRINTERSETTINGS before = g_Printer.GetSettings();
    Steps({ Next, Next, [](CWizardBase& p) {
               Click(p, 1704);
               Cancel(p);
           } });
    m_view.RunPrinterWizard();
    EXPECT_TRUE(g_Printer.GetSettings() == before);
    // The model is a local of this test, so the printer must let go of it before the function
    // returns.
    g_Printer.SetModel(nullptr);
}
}
