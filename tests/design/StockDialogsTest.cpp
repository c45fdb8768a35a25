/*
 * Tests the dialogs that design and choose label stocks, and the drawing of the stock preview. The
 * design dialog is driven through DesignOk(), which loads m_info into the controls, lets the test
 * edit them and presses OK; the results are then read from m_info or g_Paper. Where the canvas
 * opens a dialog itself, SetModalDialogRunner() swaps the modal loop for a function that operates
 * it and returns its result. A MessageRecorder stands in for message boxes, keeping their ids and
 * supplying the answers. The preview is painted into an image and judged by its pixels.
 */
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "app/ui/PaperDialogs.h"
#include "app/ui/StockPreview.h"
#include "design/DesignView.h"
#include "design/core/GuideCtrl.h"
#include "model/Paper.h"
#include "platform/Help.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"

namespace
{
// Two stocks share the category "Shipping": a factory one, which is selected, and a user one named
// "Mine". The dialogs treat the two kinds differently when it comes to overwriting and deleting.
class StockDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        m_oldModel = g_Printer.GetModel();
        // No model means no limits on width and length; a test that wants them sets its own model.
        g_Printer.SetModel(nullptr);
        Add(QStringLiteral("Shipping"), QStringLiteral("100 x 150"), 1000, 1500, 1);
        Add(QStringLiteral("Shipping"), QStringLiteral("Mine"), 600, 400, 0);
        g_Paper.Select(QStringLiteral("100 x 150"));
        ShowCanvas(m_view, 600, 400);
    }
    // The runner and the picture chooser are process-wide hooks that may refer to a test's locals,
    // so they are cleared before the next test.
    void TearDown() override
    {
        SetModalDialogRunner({});
        CPaperDesign::SetPictureChooser({});
        g_Printer.SetModel(m_oldModel);
        ResetLabelState();
    }
    // Returns a copy of the record, so a test can fill in more fields and add it again under the
    // same name.
    static tagPAPERINFO Add(const QString& category, const QString& name, int width, int height, int factory)
    {
        tagPAPERINFO info;
        info.category = category;
        info.name = name;
        info.width = width;
        info.height = height;
        info.factory = factory;
        g_Paper.Add(info);
        return info;
    }
    template <typename T = QLineEdit>
    static T* Control(QWidget& dialog, int id)
    {
        return dialog.findChild<T*>(QString::number(id));
    }
    // Selecting the old text first makes the keys replace it. Real key events also pass through
    // the field's validator, which setText() would bypass.
    static void Type(QWidget& dialog, int id, const QString& text)
    {
        QLineEdit* edit = Control(dialog, id);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // The 100 x 50 mm stock with two columns at 103 mm pitch, 1.5 mm margin, 3 mm gaps.
    static tagPAPERINFO TwoColumns()
    {
        tagPAPERINFO info;
        info.category = QStringLiteral("Retail");
        info.name = QStringLiteral("100 x 50 two across");
        info.width = 1000;
        info.height = 500;
        info.columns = 2;
        info.horizontalPitch = 1030;
        info.leftMargin = 15;
        info.gapSize = 30;
        return info;
    }
    // Runs the design dialog on the record and presses OK.
    static bool DesignOk(CPaperDesign& dialog, const std::function<void(CPaperDesign&)>& edit = {})
    {
        // Open() fills the controls from m_info, so edits to the controls have to come after it
        // and edits to m_info before it.
        dialog.Open();
        dialog.show();
        if (edit)
            edit(dialog);
        dialog.findChild<QPushButton*>(QString::number(IDOK))->click();
        // A refused OK leaves the dialog visible, and the result alone could stem from an earlier
        // run. After a false return the caller hides the dialog before using it again.
        return !dialog.isVisible() && dialog.result() == IDOK;
    }

    CDesignView m_view;
    const tagPRINTERDATA* m_oldModel = nullptr;
};

TEST_F(StockDialogsTest, DesignDialogStoresPitchGapsAndInches)
{
    CPaperDesign dialog;
    dialog.m_info = TwoColumns();
    dialog.m_mode = 1;
    EXPECT_TRUE(DesignOk(dialog, [](CPaperDesign& d) {
        // The field shows the gap between columns, not the pitch: 1030 - 1000 = 30 units, or 3 mm.
        // On OK the width is added back, giving the 1030 expected below.
        EXPECT_EQ(Control(d, 1142)->text(), QStringLiteral("3"));
        EXPECT_EQ(Control(d, 1140)->text(), QStringLiteral("1.5"));
    }));
    EXPECT_EQ(dialog.m_info.horizontalPitch, 1030);
    EXPECT_EQ(dialog.m_info.leftMargin, 15);

    // With a single column there is no distance to a neighbour, so the pitch is stored as 0.
    EXPECT_TRUE(DesignOk(dialog, [](CPaperDesign& d) { Type(d, 1143, QStringLiteral("1")); }));
    EXPECT_EQ(dialog.m_info.horizontalPitch, 0) << "one column, whatever the gap says";

    dialog.m_info.gapOffset = 20;
    EXPECT_TRUE(DesignOk(dialog, [](CPaperDesign& d) {
        auto* type = Control<QComboBox>(d, 1507);
        type->setCurrentIndex(2);
        // setCurrentIndex() does not emit activated, which Qt reserves for a choice by the user,
        // so the signal is sent by hand.
        emit type->activated(2);
        EXPECT_EQ(Control(d, 1146)->text(), QStringLiteral("0"));
        EXPECT_FALSE(Control(d, 1146)->isEnabled());
    }));
    // Type 2 is continuous stock: it has neither gap nor offset, and the 30 and 20 set before must
    // both be stored as 0.
    EXPECT_EQ(dialog.m_info.gapType, 2);
    EXPECT_EQ(dialog.m_info.gapSize, 0);
    EXPECT_EQ(dialog.m_info.gapOffset, 0);

    g_GuideCtrl.m_displayUnit = 1;
    dialog.m_info = TwoColumns();
    EXPECT_TRUE(DesignOk(dialog, [](CPaperDesign& d) {
        EXPECT_EQ(Control(d, 1144)->text(), QStringLiteral("3.94"));
        EXPECT_EQ(Control<QLabel>(d, 1150)->text(), LoadResString(64726));
    }));
    // The field holds two decimals, so the round trip is not exact: 100 mm shows as 3.94, and 3.94
    // x 254 = 1000.76 rounds to 1001 tenths.
    EXPECT_EQ(dialog.m_info.width, 1001) << "3.94 in is 100.1 mm";
}

TEST_F(StockDialogsTest, DesignDialogNamesAndChecks)
{
    MessageRecorder messages;
    CPaperDesign dialog;
    g_Paper.GetInfo(QString(), dialog.m_info);
    dialog.m_mode = 0;
    dialog.Open();
    EXPECT_EQ(Control(dialog, 1050)->text(), LoadResString(63025));
    EXPECT_EQ(Control<QComboBox>(dialog, 1498)->currentText(), LoadResString(63193));
    // A factory stock's name is refused; the dialog stays.
    EXPECT_FALSE(DesignOk(dialog, [](CPaperDesign& d) {
        Control(d, 1050)->setText(QStringLiteral("100 x 150"));
    }));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63194 });
    dialog.hide();
    // Under another name: a user stock beside the factory one.
    dialog.m_mode = 1;
    EXPECT_TRUE(DesignOk(dialog, [](CPaperDesign& d) {
        Control(d, 1050)->setText(QStringLiteral("100 x 150 mine"));
        // An emptied category is not stored as such; the text of string 63193 takes its place.
        Control<QComboBox>(d, 1498)->setCurrentText(QString());
    }));
    EXPECT_EQ(dialog.m_info.factory, 0);
    EXPECT_EQ(dialog.m_info.category, LoadResString(63193));

    // A user stock's name asks; No keeps the dialog.
    messages.Clear();
    // The answer has to be queued before OK is pressed, since the recorder replies in the middle
    // of the click.
    messages.Answer(IDNO);
    dialog.m_info.name = QStringLiteral("Mine");
    EXPECT_FALSE(DesignOk(dialog));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63026 });
    dialog.hide();

    // Wider than the model prints: 63427, No keeps the dialog; the height is held to the print length.
    tagPRINTERDATA model;
    model.maxPrintWidth = 800;
    model.maxPrintLength = 1000;
    g_Printer.SetModel(&model);
    messages.Clear();
    messages.Answer(IDNO);
    dialog.m_info = TwoColumns();
    dialog.m_info.name = QStringLiteral("wide");
    EXPECT_FALSE(DesignOk(dialog));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63427 });
    dialog.hide();
    messages.Clear();
    EXPECT_FALSE(DesignOk(dialog, [](CPaperDesign& d) {
        // A width of 50 mm keeps the question about the print width out of the way, so the single
        // message comes from the height: 101 mm is 1010 units against a limit of 1000.
        Type(d, 1144, QStringLiteral("50"));
        Type(d, 1145, QStringLiteral("101"));
    }));
    EXPECT_EQ(messages.Messages().size(), 1u) << "the range prompt";
    dialog.hide();
    g_Printer.SetModel(nullptr);
}

// The list cannot hold a comma in a stock's name, category or picture path. Each case puts one
// comma in a single field and names in refused the text that the message has to quote.
TEST_F(StockDialogsTest, TextsTheStockListCannotHoldAreRefusedWhereTyped)
{
    QTemporaryDir dir;
    const QString picture = BlackPictureFile(dir, QStringLiteral("shelf, top.png"), 40, 20);
    struct Case {
        QString category, name, picture, refused;
    };
    const Case cases[] = {
        { QStringLiteral("Shelves"), QStringLiteral("Shelf, top"), QString(), QStringLiteral("Shelf, top") },
        { QStringLiteral("Shelves, warehouse"), QStringLiteral("Shelf"), QString(),
            QStringLiteral("Shelves, warehouse") },
        { QStringLiteral("Shelves"), QStringLiteral("Shelf"), picture, picture },
    };
    // Counted before the loop, so a stock slipped in by any of the cases shows up.
    const int stocks = g_Paper.GetCount();
    for (const Case& c : cases) {
        // The recorder and the dialog are new for each case, so exactly one message id is expected
        // every time.
        MessageRecorder messages;
        CPaperDesign dialog;
        g_Paper.GetInfo(QString(), dialog.m_info);
        EXPECT_FALSE(DesignOk(dialog, [&c](CPaperDesign& d) {
            Control<QComboBox>(d, 1498)->setCurrentText(c.category);
            Control(d, 1050)->setText(c.name);
            if (!c.picture.isEmpty()) {
                ASSERT_TRUE(d.LoadPreviewPicture(c.picture));
            }
        })) << c.refused.toStdString();
        ASSERT_EQ(messages.Ids(), std::vector<int> { 63977 });
        EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1Char('"') + c.refused + QLatin1Char('"')));
        EXPECT_EQ(g_Paper.GetCount(), stocks);
    }
}

// Changing the name while editing does not rename the record: the old stock stays, a second one is
// added, and the label moves over to it.
TEST_F(StockDialogsTest, EditCommandRenameAddsAStock)
{
    g_Paper.Select(QStringLiteral("Mine"));
    // The runner stands in for the modal loop and has to return the dialog's result, from which
    // the command learns whether OK was pressed.
    SetModalDialogRunner([](QDialog& dialog) {
        dialog.show();
        Control(dialog, 1050)->setText(QStringLiteral("Mine too"));
        dialog.findChild<QPushButton*>(QString::number(IDOK))->click();
        return dialog.result();
    });
    m_view.EditCurrentStock();
    tagPAPERINFO info;
    EXPECT_TRUE(g_Paper.GetInfo(QStringLiteral("Mine"), info));
    EXPECT_TRUE(g_Paper.GetInfo(QStringLiteral("Mine too"), info));
    EXPECT_EQ(g_Paper.m_current.name, QStringLiteral("Mine too"));
}

// Names are ordered by number, not by character, so "4 x 6" comes before "10 x 2". Equal first
// numbers are decided by the second, as in 100 x 50 and 100 x 80, and a name without a number
// leads the list.
TEST_F(StockDialogsTest, NamesSortByTheirNumbers)
{
    QStringList names { QStringLiteral("Standard"), QStringLiteral("4 x 6"), QStringLiteral("10 x 5"),
                        QStringLiteral("10 x 2") };
    CPaperSelect::SortNames(names);
    EXPECT_EQ(names, (QStringList { QStringLiteral("Standard"), QStringLiteral("4 x 6"), QStringLiteral("10 x 2"),
                                    QStringLiteral("10 x 5") }));
    names = { QStringLiteral("102 x 74"), QStringLiteral("100 x 80"), QStringLiteral("50 x 30"),
              QStringLiteral("100 x 50") };
    CPaperSelect::SortNames(names);
    EXPECT_EQ(names, (QStringList { QStringLiteral("50 x 30"), QStringLiteral("100 x 50"), QStringLiteral("100 x 80"),
                                    QStringLiteral("102 x 74") }));
}

TEST_F(StockDialogsTest, SelectDialogButtonsFiguresAndDelete)
{
    // Added before the dialog is built, so that its category is in the list. It is the category's
    // sole stock, and deleting it must remove the category too.
    Add(QStringLiteral("Tiny"), QStringLiteral("Only"), 100, 100, 0);
    MessageRecorder messages;
    CPaperSelect dialog;
    dialog.show();
    auto* names = Control<QListWidget>(dialog, 1136);
    EXPECT_EQ(Control<QComboBox>(dialog, 1498)->currentText(), QStringLiteral("Shipping"));
    EXPECT_EQ(names->currentItem()->text(), QStringLiteral("100 x 150"));
    EXPECT_FALSE(Control<QPushButton>(dialog, 1004)->isEnabled()) << "a factory stock";
    EXPECT_FALSE(Control<QPushButton>(dialog, 1532)->isEnabled());
    EXPECT_EQ(Control<QLabel>(dialog, 1144)->text(), QStringLiteral("100.0"));
    EXPECT_EQ(Control<QLabel>(dialog, 1138)->text(), QStringLiteral("1"));
    EXPECT_EQ(names->item(0)->text(), QStringLiteral("Mine")) << "names without a number first";
    // Row 0 is "Mine", a user stock, so the button disabled for the factory stock becomes
    // available.
    names->setCurrentRow(0);
    EXPECT_EQ(dialog.Shown().name, QStringLiteral("Mine"));
    EXPECT_TRUE(Control<QPushButton>(dialog, 1004)->isEnabled());

    // The last stock of a category: the category goes and the current stock is shown again.
    auto* categories = Control<QComboBox>(dialog, 1498);
    categories->setCurrentIndex(categories->findText(QStringLiteral("Tiny")));
    // Qt does not emit activated for a change made by code, so the dialog would not learn of the
    // new category without this.
    emit categories->activated(categories->currentIndex());
    EXPECT_EQ(dialog.Shown().name, QStringLiteral("Only"));
    messages.Answer(IDYES);
    Control<QPushButton>(dialog, 1532)->click();
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63077 });
    EXPECT_EQ(categories->findText(QStringLiteral("Tiny")), -1);
    EXPECT_EQ(dialog.Shown().name, QStringLiteral("100 x 150"));
    tagPAPERINFO gone;
    EXPECT_FALSE(g_Paper.GetInfo(QStringLiteral("Only"), gone));

    // The label's current stock cannot go.
    int topic = 0;
    // The handler refers to the local topic and is taken out again straight after the key press.
    SetHelpHandler([&topic](int context) { topic = context; });
    QTest::keyClick(&dialog, Qt::Key_F1);
    SetHelpHandler({});
    EXPECT_EQ(topic, 98378);

    // The current stock is changed behind the open dialog. The delete button then has to refuse
    // "Mine" with message 63076 and leave the record in place, instead of asking as it did for
    // "Only".
    g_Paper.Select(QStringLiteral("Mine"));
    names->setCurrentRow(0);
    messages.Clear();
    Control<QPushButton>(dialog, 1532)->click();
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63076 });
    EXPECT_TRUE(g_Paper.GetInfo(QStringLiteral("Mine"), gone));
}

TEST_F(StockDialogsTest, ChoosingAStockAppliesIt)
{
    QTemporaryDir dir;
    const QString picture = BlackPictureFile(dir, QStringLiteral("back.png"), 40, 20);
    tagPAPERINFO pictured = Add(QStringLiteral("Shipping"), QStringLiteral("Pictured"), 800, 600, 0);
    pictured.backgroundImage = picture;
    // The record is added a second time to bring in the picture path, which Add() does not set.
    g_Paper.Add(pictured);
    g_Paper.Select(QStringLiteral("Pictured"));
    // The canvas has to take up the newly selected stock before its background can be drawn.
    m_view.OnInitialUpdate();

    const auto choose = [](const QString& name) {
        // The name is captured by value, because the runner is called later, when the argument
        // passed to choose is gone.
        return [name](QDialog& dialog) {
            dialog.show();
            auto* names = Control<QListWidget>(dialog, 1136);
            const auto found = names->findItems(name, Qt::MatchExactly);
            if (found.isEmpty())
                names->setCurrentRow(-1);
            else
                names->setCurrentItem(found.first());
            dialog.findChild<QPushButton*>(QString::number(IDOK))->click();
            return dialog.result();
        };
    };
    // The background as the canvas draws it, in label units.
    const auto hasBlack = [this] {
        // One pixel stands for one label unit, so the 800 x 600 stock fits inside the canvas with
        // room to spare.
        QImage canvas(1000, 1000, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            // The inner block ends the painter before the image's pixels are read.
            QPainter painter(&canvas);
            m_view.DrawBackground(painter);
        }
        // Every fifth pixel in both directions is enough to hit a black area of 5 x 5 or more, and
        // keeps the scan short.
        for (int y = 0; y < canvas.height(); y += 5)
            for (int x = 0; x < canvas.width(); x += 5)
                if ((canvas.pixel(x, y) & 0xFFFFFF) == 0)
                    return true;
        return false;
    };
    // Shows that the picture is really drawn; without this, its absence after the change of stock
    // would prove nothing.
    ASSERT_TRUE(hasBlack()) << "the stock's picture is on the label";
    m_view.GetDocument();
    SetModalDialogRunner(choose(QStringLiteral("Mine")));
    m_view.ChooseStock();
    EXPECT_EQ(g_Paper.m_current.name, QStringLiteral("Mine"));
    EXPECT_FALSE(hasBlack()) << "the previous stock's picture is gone";

    // OK without a name changes nothing.
    SetModalDialogRunner(choose(QString()));
    m_view.ChooseStock();
    EXPECT_EQ(g_Paper.m_current.name, QStringLiteral("Mine"));
}

// Colours along a vertical line, runs of equal colour.
QList<QRgb> Runs(const QImage& image, int x, int top, int bottom)
{
    QList<QRgb> runs;
    // The bottom row is included. The top byte is masked off so that colours compare by red, green
    // and blue alone.
    for (int y = top; y <= bottom; ++y) {
        const QRgb c = image.pixel(x, y) & 0xFFFFFF;
        if (runs.isEmpty() || runs.last() != c)
            runs << c;
    }
    return runs;
}

TEST_F(StockDialogsTest, PreviewOfTwoColumnsAndBlackMarks)
{
    // Drawn into a grab-sized picture: 206 x 162 mm of media, two labels across, three rows.
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::lightGray);
    const tagPAPERINFO s = TwoColumns();
    // The figures are in millimetres. The media is 1.5 + 100 + 3 + 100 + 1.5 = 206 wide, and three
    // labels with four gaps make 3 x 50 + 4 x 3 = 162 high.
    StockPreviewFigures f { 0, 0, 100, 50, 1.5, 2, 103, 0, 3, 0 };
    {
        QPainter painter(&image);
        DrawStockPreview(painter, QRect(0, 0, 300, 300), f, false);
    }
    // The drawing takes up at most 80 percent of the picture, and the tighter side sets the scale:
    // 240 / 206 = 1.165 against 240 / 162 = 1.481. That gives a strip of 240 x 189 pixels with its
    // corner at 30, 55.
    const double k = std::min(0.8 * 300 / 206, 0.8 * 300 / 162);
    const int mw = int(206 * k + 0.5), mh = int(162 * k + 0.5);
    const int left = (300 - mw) / 2, top = (300 - mh) / 2;
    const QRgb yellow = qRgb(255, 255, 120) & 0xFFFFFF;
    EXPECT_EQ(image.pixel(left + 1, top + 1) & 0xFFFFFF, yellow);
    EXPECT_EQ(image.pixel(left - 1, top + 1) & 0xFFFFFF, QColor(Qt::lightGray).rgb() & 0xFFFFFF);
    // Down the middle of each column: gap, label, gap, label, gap, label, gap.
    for (int column = 0; column < 2; ++column) {
        // The terms are rounded one by one: 30 + 2 + 0 + 58 = 90 for the first column and 30 + 2 +
        // 120 + 58 = 210 for the second.
        const int x = left + int(1.5 * k + 0.5) + int(column * 103 * k + 0.5) + int(50 * k);
        // The first and last rows of the strip are left out, so an outline there does not count.
        // Counting by colour also tolerates other colours between gap and label.
        const QList<QRgb> runs = Runs(image, x, top + 1, top + mh - 2);
        EXPECT_EQ(runs.count(yellow), 4) << column;
        EXPECT_EQ(runs.count(0xFFFFFF), 3) << column;
    }

    // A black mark at the bottom edge for offset 0, from the top edge for a negative one.
    f = { 0, 0, 100, 50, 0, 1, 0, 1, 5, 0 };
    for (double offset : { 0.0, -5.0 }) {
        f.gapOffset = offset;
        // The picture is wiped in each round, or the mark drawn at the bottom edge would still be
        // there when the other position is examined.
        image.fill(Qt::lightGray);
        {
            QPainter painter(&image);
            DrawStockPreview(painter, QRect(0, 0, 300, 300), f, false);
        }
        // The height decides here: 240 / 150 = 1.6, so the first label starts at row 30, is 80
        // pixels high and has a mark of 8 pixels.
        const double kk = std::min(0.8 * 300 / 100, 0.8 * 300 / 150.0);
        const int labelTop = (300 - int(150 * kk + 0.5)) / 2;
        const int labelHeight = int(50 * kk + 0.5);
        const int x = 150;
        const int markHeight = int(5 * kk + 0.5);
        if (offset == 0) {
            // Row 108 lies in the mark, which covers the last 8 rows of the label, and row 100
            // just above it is still white.
            EXPECT_EQ(image.pixel(x, labelTop + labelHeight - 2) & 0xFFFFFF, 0u);
            EXPECT_EQ(image.pixel(x, labelTop + labelHeight - markHeight - 2) & 0xFFFFFF, 0xFFFFFFu);
        } else {
            // Hangs from the top edge: its bottom 5 mm below the label's top.
            EXPECT_EQ(image.pixel(x, labelTop + 2) & 0xFFFFFF, 0u);
            EXPECT_EQ(image.pixel(x, labelTop + markHeight + 2) & 0xFFFFFF, 0xFFFFFFu);
            EXPECT_EQ(image.pixel(x, labelTop + labelHeight - 2) & 0xFFFFFF, 0xFFFFFFu);
        }
    }
    (void)s;
}
}
