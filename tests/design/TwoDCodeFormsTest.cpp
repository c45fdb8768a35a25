/*
 * Drives the property forms of the Data Matrix, GS1 Data Matrix, PDF417 and QR Code elements the
 * way an operator would, by keys, list choices and button clicks. A test adds an element to the
 * global element list, opens a form on it and finds the form's widgets by their control number. It
 * then checks what reached the element, which messages came up and, in many tests, what ZXing or
 * ZBar reads back from the drawn symbol. Elements, variables, the data graph, the display unit and
 * the dialog hooks are global state, so the fixture and some tests reset them at the end. A form
 * is destroyed before the element it was opened on.
 */
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/MainFrame.h"
#include "barcode/DataMatrix.h"
#include "barcode/GS1DMatrix.h"
#include "barcode/PDF417.h"
#include "barcode/QRCode.h"
#include "barcode/UccEanData.h"
#include "database/DatabaseLink.h"
#include "design/DataMatrixView.h"
#include "design/DataSourcePanel.h"
#include "design/DesignView.h"
#include "design/EditDialog.h"
#include "design/PDF417View.h"
#include "design/QRCodeView.h"
#include "design/core/GuideCtrl.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/SignData.h"
#include "model/UndoCtrl.h"
#include "platform/Clock.h"
#include "platform/DbConnection.h"
#include "platform/Help.h"
#include "platform/StringTable.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"
#include "variables/DataTree.h"
#include "variables/DateTime.h"
#include "variables/VariableList.h"

namespace
{
QStringList Entries(const QComboBox* combo)
{
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

// A 203 dpi printer model (the barcode tests' fixture) and one form at a time.
class TwoDCodeFormsTest : public BarcodeTest
{
protected:
    void TearDown() override
    {
        // The form was opened on an element of the global list, so it goes first, before the label
        // state is reset.
        m_form.reset();
        CUccEanData::SetDialog(nullptr);
        // PositionAndRotation switches the global unit to inches; without this the next test would
        // read its positions in inches.
        g_GuideCtrl.m_displayUnit = 0;
        ResetLabelState();
        BarcodeTest::TearDown();
    }

    // Makes an element, fills in name, origin and data, and only then applies them. The list holds
    // the element afterwards, so tests that drop it early go through g_ElementList.DeleteElement.
    // The origin is in tenths of a millimetre: (100, 200) shows in a form as 10.0 and 20.0.
    template <class E> E* Add(const QString& name, const QString& data = QStringLiteral("Quorvane 2D"))
    {
        auto* e = new E;
        e->m_name = name;
        e->m_barOrigin = QPoint(100, 200);
        e->m_designValue = data;
        g_ElementList.AddElement(e);
        e->ApplyProperties();
        return e;
    }
    // Puts a form of the wanted type into m_form. Tests look controls up again after each Show
    // instead of keeping a widget pointer across it.
    template <class F> F* Show(CElement* element) { return ReopenForm<F>(m_form, element); }
    // Widgets carry their control number as object name. findChild matches both name and type and
    // gives nullptr when either differs; Type and Paste use this to tell an edit from a list, and
    // the GS1 test uses it to show that a control is absent.
    template <class W = QWidget> W* Control(int id) const { return m_form->findChild<W*>(QString::number(id)); }
    QComboBox* Combo(int id) const { return Control<QComboBox>(id); }
    // The operator chooses an entry of a list.
    void Choose(int id, int index)
    {
        QComboBox* combo = Combo(id);
        ChooseEntry(combo, index);
    }
    // The operator types into an edit (a list's own edit for a list) and
    // presses Enter.
    void Type(int id, const QString& text)
    {
        QLineEdit* edit = Control<QLineEdit>(id);
        // A list is no QLineEdit, so the lookup above gives nullptr for it and the text goes to
        // the list's inner edit. The list must be editable, as lineEdit() is null otherwise.
        if (!edit)
            edit = Combo(id)->lineEdit();
        EnterText(edit, text);
    }
    // The operator pastes a whole text over an edit's text and presses Enter.
    void Paste(int id, const QString& text)
    {
        QLineEdit* edit = Control<QLineEdit>(id);
        if (!edit)
            edit = Combo(id)->lineEdit();
        edit->setFocus();
        // With everything selected, insert() replaces the old text in one go. Typing "1501" key by
        // key would pass through "1", "15" and "150", each a valid number of its own; pasting
        // shows the form the refused text alone.
        edit->selectAll();
        edit->insert(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void TypeData(const QString& text)
    {
        // The data box is a multi-line QPlainTextEdit, which Type and Paste cannot find because
        // they look for a QLineEdit.
        auto* edit = Control<QPlainTextEdit>(1049);
        TypeOver(edit, text);
    }

    // Held through the common base class so that one member serves all the form types; the
    // controls are reached through it as children.
    std::unique_ptr<CTwoDCodeView> m_form;
};

// ---- Data Matrix settings ----------------------------------------------------------

TEST(DataMatrixSizeTableTest, TablesAreTheStandardSizes)
{
    // The argument picks the table: false for the older error correction levels, true for ECC 200.
    const auto old = CDataMatrixView::SizeTable(false);
    ASSERT_EQ(old.size(), 22u);
    EXPECT_EQ(old[0].text, "Auto (smallest)");
    // Zero rows and columns stand for the automatic size, so entry 0 has no size of its own.
    EXPECT_EQ(old[0].rows, 0);
    EXPECT_EQ(old[0].columns, 0);
    for (size_t i = 1; i < old.size(); ++i) {
        // Entry 0 is the automatic one, so the squares start at entry 1: i = 1 gives 9, and i =
        // 21, the last, gives 9 + 2 * 20 = 49.
        const int side = 9 + 2 * int(i - 1);
        EXPECT_EQ(old[i].text, QStringLiteral("%1 x %1").arg(side));
        EXPECT_EQ(old[i].rows, side);
        EXPECT_EQ(old[i].columns, side);
    }

    const auto ecc200 = CDataMatrixView::SizeTable(true);
    // Stops the test here on a wrong count, because the loops below index up to entry 29.
    ASSERT_EQ(ecc200.size(), 30u);
    EXPECT_EQ(ecc200[0].text, "Auto (smallest)");
    // The 24 square sizes fill entries 1 to 24, after the automatic entry.
    const int squares[] = { 10, 12, 14, 16, 18, 20, 22, 24, 26, 32, 36, 40, 44, 48, 52, 64, 72, 80, 88, 96, 104,
        120, 132, 144 };
    for (size_t i = 0; i < std::size(squares); ++i) {
        EXPECT_EQ(ecc200[i + 1].rows, squares[i]);
        EXPECT_EQ(ecc200[i + 1].columns, squares[i]);
    }
    const struct {
        const char* text;
        int rows, columns;
    } rectangles[] = { { "8 x 18", 8, 18 }, { "8 x 32", 8, 32 }, { "12 x 36", 12, 36 }, { "16 x 36", 16, 36 },
        { "16 x 48", 16, 48 } };
    for (size_t i = 0; i < std::size(rectangles); ++i) {
        // One automatic entry and 24 squares come first, so the rectangles sit at entries 25 to
        // 29.
        const DataMatrixSize& s = ecc200[25 + i];
        EXPECT_EQ(s.text, rectangles[i].text);
        EXPECT_EQ(s.rows, rectangles[i].rows);
        EXPECT_EQ(s.columns, rectangles[i].columns);
    }
}

TEST(DataMatrixSizeTableTest, LevelEntriesAndEccTypes)
{
    // Indexed by the entry of the level list. Entry 5 is ECC 200, stored as 26, and entry 4 is the
    // older level stored as 12; other tests choose levels by these entries.
    const int types[] = { 0, 3, 6, 8, 12, 26 };
    for (int entry = 0; entry < 6; ++entry) {
        EXPECT_EQ(CDataMatrixView::EccTypeOfEntry(entry), types[entry]);
        EXPECT_EQ(CDataMatrixView::EntryOfEccType(types[entry]), entry);
    }
    // 7 is no known level. The answer -1 is also Qt's index for a list with nothing selected.
    EXPECT_EQ(CDataMatrixView::EntryOfEccType(7), -1);
}

TEST_F(TwoDCodeFormsTest, OpeningShowsTheElementsSizeWithoutWritingIntoIt)
{
    // A size that the level's table lacks must leave the list without a selection and not be moved
    // to a neighbour. The squares of ECC 200 have even sides, so 11 x 11 is not among them; those
    // of the older levels are odd, so 10 x 10 is missing there.
    const struct {
        int ecc, rows, columns;
        QString selected; // empty: none
        int sizeEntries;
    } cases[] = {
        { 26, 10, 10, QStringLiteral("10 x 10"), 30 },
        { 26, 11, 11, QString(), 30 },
        { 26, 0, 0, QStringLiteral("Auto (smallest)"), 30 },
        { 26, 16, 48, QStringLiteral("16 x 48"), 30 },
        { 12, 49, 49, QStringLiteral("49 x 49"), 22 },
        { 0, 10, 10, QString(), 22 },
    };
    for (const auto& c : cases) {
        auto* d = Add<CDataMatrix>(QStringLiteral("DM"));
        d->SetEccKind(c.ecc);
        d->SetFormat(3);
        d->SetSize(c.rows, c.columns);
        // 777 hundredths of a mil lies between the list's entries for 203 dpi (4.93, 9.85 and so
        // on), so the box has to show the element's own 7.77. A form that snapped to an entry
        // while filling would change the value.
        d->SetModuleSize(777);
        d->ApplyProperties();
        Show<CDataMatrixView>(d);
        QComboBox* sizes = Combo(1466);
        EXPECT_EQ(sizes->count(), c.sizeEntries) << c.ecc;
        // With no selection the current text is not compared; an empty string takes its place, so
        // one table column covers both outcomes.
        EXPECT_EQ(sizes->currentIndex() < 0 ? QString() : sizes->currentText(), c.selected) << c.rows;
        // Nothing of the filling reached the element.
        EXPECT_EQ(d->GetEccKind(), c.ecc);
        EXPECT_EQ(d->GetFormat(), 3);
        EXPECT_EQ(d->GetRows(), c.rows);
        EXPECT_EQ(d->GetColumns(), c.columns);
        EXPECT_EQ(d->GetModuleSize(), 777);
        EXPECT_EQ(Combo(1126)->currentText(), "7.77");
        // The form is destroyed before its element is deleted, so it never points at a deleted
        // one.
        m_form.reset();
        g_ElementList.DeleteElement(d);
    }
}

// A level change refills the format and size lists and resets the element's format and size with
// them. The test goes from an older level to ECC 200, back again, and then between two older
// levels, where the lists must stay.
TEST_F(TwoDCodeFormsTest, SwitchingToEcc200AndBackChangesFormatAndSizes)
{
    auto* d = Add<CDataMatrix>(QStringLiteral("DM"), QStringLiteral("LEVEL"));
    d->SetEccKind(12);
    d->SetFormat(2);
    d->SetSize(21, 21);
    d->ApplyProperties();
    Show<CDataMatrixView>(d);
    QComboBox* format = Combo(1162);
    EXPECT_EQ(format->count(), 6);
    // For the older levels the format is the list index plus one: format 2 is entry 1.
    EXPECT_EQ(format->currentIndex(), 1);
    EXPECT_TRUE(format->isEnabled());
    EXPECT_EQ(Combo(1466)->currentText(), "21 x 21");

    // Entry 5 is ECC 200. Its format list gains "Auto" in front, is fixed to that entry and
    // disabled, and the 21 x 21 of the older table falls back to the automatic size, since ECC 200
    // has no such square.
    Choose(1465, 5);
    EXPECT_EQ(format->count(), 7);
    EXPECT_EQ(format->itemText(0), "Auto");
    EXPECT_EQ(format->currentIndex(), 0);
    EXPECT_FALSE(format->isEnabled());
    QComboBox* sizes = Combo(1466);
    EXPECT_EQ(sizes->count(), 30);
    EXPECT_EQ(sizes->itemText(0), "Auto (smallest)");
    EXPECT_EQ(sizes->itemText(1), "10 x 10");
    EXPECT_EQ(sizes->currentIndex(), 0);
    EXPECT_EQ(d->GetEccKind(), 26);
    EXPECT_EQ(d->GetFormat(), 1);
    EXPECT_EQ(d->GetRows(), 0);
    EXPECT_EQ(d->GetColumns(), 0);
    // Now drawn here: the symbol reads back as the data.
    EXPECT_EQ(ReadWithZxing(d->GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix), "LEVEL");

    // Going back does not restore the earlier format 2: the last entry of the format list, index 4
    // for format 5, is selected and the list opens again.
    Choose(1465, 4);
    EXPECT_EQ(format->count(), 6);
    EXPECT_EQ(format->itemText(0), Entries(format).first());
    EXPECT_NE(format->itemText(0), "Auto");
    EXPECT_EQ(format->currentIndex(), 4);
    EXPECT_TRUE(format->isEnabled());
    EXPECT_EQ(sizes->count(), 22);
    EXPECT_EQ(sizes->itemText(1), "9 x 9");
    EXPECT_EQ(sizes->itemText(21), "49 x 49");
    EXPECT_EQ(d->GetEccKind(), 12);
    EXPECT_EQ(d->GetFormat(), 5);
    // The older level is drawn too: the smallest square of ECC 140 for the data.
    EXPECT_FALSE(d->IsInvalid());
    // The image is exactly the modules wide, with no margin counted: 21 modules times the dots of
    // one module.
    EXPECT_EQ(d->GetSymbolImage().width(), 21 * d->GetModuleDots());

    // Between two older levels the lists stay as they are.
    Choose(1466, 3);
    // The size entry chosen just above is 3, which is 9 + 2 * 2 = 13. Format entry 2 is format 3
    // and level entry 1 is type 3, and the level change that comes last must leave both of the
    // others alone.
    Choose(1162, 2);
    Choose(1465, 1);
    EXPECT_EQ(d->GetEccKind(), 3);
    EXPECT_EQ(d->GetFormat(), 3);
    EXPECT_EQ(d->GetRows(), 13);
    EXPECT_EQ(sizes->currentText(), "13 x 13");
    EXPECT_EQ(format->currentIndex(), 2);
    EXPECT_FALSE(d->IsInvalid());
    EXPECT_EQ(d->GetSymbolImage().width(), 13 * d->GetModuleDots());
}

TEST_F(TwoDCodeFormsTest, ChosenSizeIsTheSymbolsSize)
{
    auto* d = Add<CDataMatrix>(QStringLiteral("DM"), QStringLiteral("SIZED"));
    Show<CDataMatrixView>(d);
    // The element was given no level, and this rectangle exists in the ECC 200 table alone, so
    // finding it relies on a new element starting with ECC 200.
    const int index = Combo(1466)->findText(QStringLiteral("16 x 48"));
    ASSERT_GE(index, 0);
    Choose(1466, index);
    EXPECT_EQ(d->GetRows(), 16);
    EXPECT_EQ(d->GetColumns(), 48);
    EXPECT_EQ(ReadWithZxing(d->GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix), "SIZED");
    // 16 rows by 48 columns of modules, each module of the element's dots.
    const QImage& image = d->GetSymbolImage();
    // Multiplied crosswise to compare width / 48 with height / 16 without losing a remainder.
    EXPECT_EQ(image.width() * 16, image.height() * 48);

    // Data too long for the chosen size are kept: the element shows that it
    // cannot encode them.
    Choose(1466, 1);
    // Entry 1 is 10 x 10, which holds at most 6 digits, so 40 digits cannot fit. The automatic
    // size chosen afterwards finds room for the same data without their being typed again.
    const QString longer(40, QLatin1Char('7'));
    TypeData(longer);
    EXPECT_EQ(d->m_designValue, longer);
    EXPECT_TRUE(d->IsInvalid());
    Choose(1466, 0);
    EXPECT_FALSE(d->IsInvalid());
    EXPECT_EQ(ReadWithZxing(d->GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix), longer);
}

// ---- Module sizes ---------------------------------------------------------------------

TEST_F(TwoDCodeFormsTest, ModuleSizeListsFollowThePrintersResolution)
{
    const struct {
        int dpi; // 0: no printer model
        QStringList start;
        // The texts are mils for whole numbers of dots, dots * 1000 / dpi. The general lists start
        // at 1, 2 and 3 dots. The GS1 list has four entries: 2, 3, 4 and 6 dots at 203 dpi, 2, 4,
        // 6 and 9 at 300, and 5, 8, 12 and 18 at 600.
        QStringList gs1;
    } cases[] = {
        { 203, { "4.93", "9.85", "14.78" }, { "9.85", "14.78", "19.70", "29.56" } },
        { 300, { "3.33", "6.67", "10.00" }, { "6.67", "13.33", "20.00", "30.00" } },
        { 600, { "1.67", "3.33", "5.00" }, { "8.33", "13.33", "20.00", "30.00" } },
        { 0, { "4.93", "9.85", "14.78" }, { "9.85", "14.78", "19.70", "29.56" } },
    };
    for (const auto& c : cases) {
        SetResolution(c.dpi);
        // Without a model the lists are those of 203 dpi, which the last row of the table expects.
        g_Printer.SetModel(c.dpi ? &m_model : nullptr);
        auto* d = Add<CDataMatrix>(QStringLiteral("DM"));
        auto* p = Add<CPDF417>(QStringLiteral("PDF"));
        auto* q = Add<CQRCode>(QStringLiteral("QR"));
        auto* g = Add<CGS1DMatrix>(QStringLiteral("GS1"));
        // The three pointers have different types, so the list type is spelled out to bring them
        // to the common base.
        for (CElement* e : std::initializer_list<CElement*>{ d, p, q }) {
            if (e == d)
                Show<CDataMatrixView>(e);
            else if (e == p)
                Show<CPDF417View>(e);
            else
                Show<CQRCodeView>(e);
            const QStringList entries = Entries(Combo(1126));
            ASSERT_EQ(entries.size(), 20) << c.dpi;
            EXPECT_EQ(entries.mid(0, 3), c.start) << c.dpi << " " << e->m_name.toStdString();
            // The twentieth entry is 20 dots, or 20 * 1000 / dpi mils: 98.52 at 203 dpi and 66.67
            // at 300.
            EXPECT_EQ(entries.last(), QString::asprintf("%.2f", 20000.0 / (c.dpi ? c.dpi : 203)));
        }
        Show<CGS1DMatrixView>(g);
        EXPECT_EQ(Entries(Combo(1126)), c.gs1) << c.dpi;
        m_form.reset();
        ResetLabelState();
    }
}

TEST_F(TwoDCodeFormsTest, DataMatrixModuleSizeTypedOrChosen)
{
    auto* d = Add<CDataMatrix>(QStringLiteral("DM"), QStringLiteral("MODULES"));
    Show<CDataMatrixView>(d);
    MessageRecorder messages;
    Type(1126, QStringLiteral("10"));
    // The size is kept as typed, in hundredths of a mil, and only the dots are whole: 10 mils at
    // 203 dpi are 2.03 dots, drawn as 2.
    EXPECT_EQ(d->GetModuleSize(), 1000);
    EXPECT_EQ(d->GetModuleDots(), 2);
    Type(1126, QStringLiteral("14.785"));
    // 14.785 mils are 1478.5 hundredths, rounded up to 1479.
    EXPECT_EQ(d->GetModuleSize(), 1479);

    Choose(1126, 3);
    // Entry 3 is four dots, shown as 19.70. Since 19.70 mils come to 3.999 dots, the dot count
    // must be rounded; cutting it off would give 3.
    EXPECT_EQ(d->GetModuleSize(), 1970);
    EXPECT_EQ(d->GetModuleDots(), 4);
    EXPECT_EQ(ReadWithZxing(d->GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix), "MODULES");
    EXPECT_TRUE(messages.Empty());

    // Out of range or no number: the message, and the element keeps its size.
    for (const char* text : { "0", "1000.5", "abc" }) {
        messages.Clear();
        // Pasted, because typing "1000.5" would pass through "1" and "10", which are valid sizes
        // and could be taken on the way.
        Paste(1126, QString::fromLatin1(text));
        EXPECT_EQ(d->GetModuleSize(), 1970) << text;
        EXPECT_FALSE(messages.Empty()) << text;
    }
}

TEST_F(TwoDCodeFormsTest, QrModuleSizeGoesToWholeDots)
{
    auto* q = Add<CQRCode>(QStringLiteral("QR"), QStringLiteral("Quorvane QR"));
    q->SetModuleWidth(15);
    Show<CQRCodeView>(q);
    // The QR element keeps its module width in mils as a floating-point number, unlike the Data
    // Matrix with its whole hundredths.
    EXPECT_EQ(Combo(1126)->currentText(), QString::asprintf("%.2f", double(q->GetModuleWidth())));

    MessageRecorder messages;
    Type(1126, QStringLiteral("10"));
    // Here the stored width itself goes to whole dots: 10 mils are 2.03 dots, so it becomes 2
    // dots, or 9.85 mils.
    EXPECT_NEAR(q->GetModuleWidth(), 2 * 1000.0 / 203, 1e-4);
    EXPECT_EQ(QString::asprintf("%.2f", double(q->GetModuleWidth())), "9.85");
    // Below one dot is one dot.
    Type(1126, QStringLiteral("0.5"));
    // 0.5 mils are about a tenth of a dot and would round to none, so the smallest width of one
    // dot, 4.93 mils, is taken.
    EXPECT_NEAR(q->GetModuleWidth(), 1000.0 / 203, 1e-4);

    // Any other text is kept in the box and changes nothing.
    for (const char* text : { "0", "-3", "abc" }) {
        Type(1126, QString::fromLatin1(text));
        EXPECT_NEAR(q->GetModuleWidth(), 1000.0 / 203, 1e-4) << text;
    }
    // The QR form ignores unusable sizes silently, where the Data Matrix form shows a message for
    // them.
    EXPECT_TRUE(messages.Empty());

    // A listed size is taken as it stands.
    Choose(1126, 2);
    // Entry 2 is three dots. The width is the two-decimal text of the list, 14.78, and not the
    // exact 3 * 1000 / 203 = 14.7783; the float comparison is tight enough to tell them apart.
    EXPECT_FLOAT_EQ(q->GetModuleWidth(), 14.78f);
    EXPECT_EQ(DecodeWithZbar(q->GetSymbolImage()), "Quorvane QR");
}

// ---- QR Code and PDF417 settings -------------------------------------------------------

TEST_F(TwoDCodeFormsTest, QrLevelAndMaskReachTheSymbol)
{
    auto* q = Add<CQRCode>(QStringLiteral("QR"), QStringLiteral("levels and masks"));
    q->SetLevel(2);
    q->SetMask(5);
    q->ApplyProperties();
    Show<CQRCodeView>(q);
    EXPECT_EQ(Combo(1465)->currentIndex(), 2);
    // The mask list has one entry ahead of mask 0, which stands for -1, so the entry is the mask
    // plus one: mask 5 is entry 6.
    EXPECT_EQ(Combo(1162)->currentIndex(), 6);

    const struct {
        int level, maskEntry, mask;
    } cases[] = { { 0, 0, -1 }, { 3, 1, 0 }, { 1, 8, 7 }, { 2, 4, 3 } };
    for (const auto& c : cases) {
        Choose(1465, c.level);
        Choose(1162, c.maskEntry);
        EXPECT_EQ(q->GetLevel(), c.level);
        EXPECT_EQ(q->GetMask(), c.mask);
        EXPECT_EQ(DecodeWithZbar(q->GetSymbolImage()), "levels and masks") << c.level << " " << c.mask;
    }
}

TEST_F(TwoDCodeFormsTest, Pdf417SettingsWithTheirRanges)
{
    auto* p = Add<CPDF417>(QStringLiteral("PDF"), QStringLiteral("PDF417 of the form"));
    // Rows and mode have no visible control here. They are set to known values so that the checks
    // further down can show that applying the other fields leaves them alone.
    p->SetRows(12);
    p->SetMode(2);
    p->ApplyProperties();
    Show<CPDF417View>(p);
    // Rows and truncation are the element's own and stay hidden.
    for (int id : { 1408, 1409, 1412, 1661 })
        EXPECT_FALSE(Control(id)->isVisible()) << id;
    EXPECT_TRUE(Control(1398)->isVisible());

    MessageRecorder messages;
    Type(1398, QStringLiteral("9"));
    // The message is indexed next, so the test must stop if there is none.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, FormatResString(61714, { QStringLiteral("0"), QStringLiteral("8") }));
    // The refused 9 leaves the level the element had before, 3.
    EXPECT_EQ(p->GetSecurityLevel(), 3);

    messages.Clear();
    Type(1398, QStringLiteral("5"));
    Type(1400, QStringLiteral("4"));
    Type(1410, QStringLiteral("6"));
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(p->GetSecurityLevel(), 5);
    EXPECT_EQ(p->GetRowHeight(), 4);
    EXPECT_EQ(p->GetColumns(), 6);
    EXPECT_EQ(p->GetRows(), 12);
    EXPECT_EQ(p->GetMode(), 2);

    // Each text breaks one rule: 21 is too large for the row height and 2.5 is no whole number,
    // while 0 and 31 lie just outside the 1 to 30 columns. Each must give exactly one message,
    // which is why they are pasted whole.
    for (const auto& [id, text] : { std::pair{ 1400, "21" }, std::pair{ 1410, "0" }, std::pair{ 1410, "31" },
             std::pair{ 1400, "2.5" } }) {
        messages.Clear();
        Paste(id, QString::fromLatin1(text));
        EXPECT_EQ(messages.Messages().size(), 1u) << id << " " << text;
    }
    EXPECT_EQ(p->GetRowHeight(), 4);
    EXPECT_EQ(p->GetColumns(), 6);

    // The spin steps the number and applies it (once every field reads again).
    Paste(1400, QStringLiteral("4"));
    // The loop left "2.5" and "31" in the two edits. Both have to be readable again before the
    // spin can apply anything, as the form reads all its fields together.
    Paste(1410, QStringLiteral("6"));
    auto* spin = Control<QSpinBox>(1411);
    EXPECT_EQ(spin->maximum(), 30);
    // The spin box is a control of its own beside edit 1410. A step from 6 must reach both the
    // edit and the element.
    spin->stepUp();
    EXPECT_EQ(Control<QLineEdit>(1410)->text(), "7");
    EXPECT_EQ(p->GetColumns(), 7);

    Choose(1126, 1);
    // Entry 1 is two dots, 9.85 mils, kept in hundredths of a mil as in the Data Matrix.
    EXPECT_EQ(p->GetModuleWidth(), 985);
    EXPECT_EQ(ReadWithZxing(p->GetSymbolImage(), ZXing::BarcodeFormat::PDF417), "PDF417 of the form");
}

// ---- Data, editor, position, name ------------------------------------------------------

TEST_F(TwoDCodeFormsTest, TypedDataIsTheSymbolsData)
{
    // Starts with empty data, so whatever the reader returns can only come from the typing.
    auto* d = Add<CDataMatrix>(QStringLiteral("DM"), QString());
    Show<CDataMatrixView>(d);
    TypeData(QStringLiteral("Lot 42/B"));
    EXPECT_EQ(d->m_designValue, "Lot 42/B");
    EXPECT_EQ(ReadWithZxing(d->GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix), "Lot 42/B");

    auto* q = Add<CQRCode>(QStringLiteral("QR"), QString());
    Show<CQRCodeView>(q);
    TypeData(QStringLiteral("https://example.org/a?b=1"));
    EXPECT_EQ(DecodeWithZbar(q->GetSymbolImage()), "https://example.org/a?b=1");
}

TEST_F(TwoDCodeFormsTest, LongTextEditorKeepsTheDataOnCancel)
{
    auto* p = Add<CPDF417>(QStringLiteral("PDF"), QStringLiteral("before"));
    Show<CPDF417View>(p);
    auto* data = Control<QPlainTextEdit>(1049);
    // Moves the focus away from the data box, so that the focus check after the cancel shows that
    // the form puts it there.
    Control<QLineEdit>(1002)->setFocus();

    // Set up before the click, because the click runs the editor as a modal dialog and returns
    // only when that has closed. The lambda works inside the open dialog and closes it.
    WhenOpen([](QWidget* w) {
        auto* dialog = qobject_cast<CEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // The editor's text box has the same number, 1049, as the form's own data box, so it is
        // looked up within the dialog.
        auto* edit = dialog->findChild<QPlainTextEdit*>(QStringLiteral("1049"));
        EXPECT_EQ(edit->toPlainText(), "before");
        edit->setPlainText(QStringLiteral("thrown away"));
        dialog->reject();
    });
    Control<QPushButton>(1687)->click();
    EXPECT_EQ(data->toPlainText(), "before");
    EXPECT_EQ(p->m_designValue, "before");
    EXPECT_EQ(m_form->focusWidget(), data);

    WhenOpen([](QWidget* w) {
        auto* dialog = qobject_cast<CEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("1049"))->setPlainText(QStringLiteral("first\nsecond"));
        dialog->accept();
    });
    Control<QPushButton>(1687)->click();
    EXPECT_EQ(data->toPlainText(), "first\nsecond");
    EXPECT_EQ(p->m_designValue, "first\nsecond");
    // The line break has to survive the way from the editor through the form and the element into
    // the symbol.
    EXPECT_EQ(ReadWithZxing(p->GetSymbolImage(), ZXing::BarcodeFormat::PDF417), "first\nsecond");
}

TEST_F(TwoDCodeFormsTest, PositionAndRotation)
{
    auto* q = Add<CQRCode>(QStringLiteral("QR"), QStringLiteral("turned"));
    Show<CQRCodeView>(q);
    EXPECT_EQ(Control<QLineEdit>(1002)->text(), "10.0");
    EXPECT_EQ(Control<QLineEdit>(1005)->text(), "20.0");
    // Kept for the quarter turn below, which must swap width and height.
    const QSize upright = q->GetSymbolImage().size();

    // A leading "." stays as typed and reads as a fraction.
    Type(1002, QStringLiteral(".5"));
    EXPECT_EQ(Control<QLineEdit>(1002)->text(), ".5");
    // Half a millimetre is 5 tenths; y was not touched and stays at 200.
    EXPECT_EQ(q->m_barOrigin, QPoint(5, 200));
    Type(1005, QStringLiteral("-12.34"));
    // -12.34 mm are -123.4 tenths, rounded to -123.
    EXPECT_EQ(q->m_barOrigin, QPoint(5, -123));

    Choose(1012, 1);
    EXPECT_EQ(q->m_rotation, 90);
    EXPECT_EQ(q->GetSymbolImage().size(), upright.transposed());
    EXPECT_EQ(DecodeWithZbar(q->GetSymbolImage()), "turned");

    MessageRecorder messages;
    // The limits in the message are millimetres, so 1501 is one past the end, and the element
    // keeps its last good position.
    Paste(1002, QStringLiteral("1501"));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text,
        FormatResString(61715, { QStringLiteral("-1500"), QStringLiteral("1500") }));
    EXPECT_EQ(q->m_barOrigin, QPoint(5, -123));

    // The canvas moved it: the form shows where it is now.
    q->m_barOrigin = QPoint(254, 0);
    q->m_rotation = 180;
    // The two assignments above bypass the form, which learns of them only through this call. 254
    // tenths are 25.4 mm, and the rotation list goes in quarter turns, so 180 degrees is entry 2.
    m_form->UpdatePosition();
    EXPECT_EQ(Control<QLineEdit>(1002)->text(), "25.4");
    EXPECT_EQ(Combo(1012)->currentIndex(), 2);

    // In inches.
    g_GuideCtrl.m_displayUnit = 1;
    // The form is opened again to take up the new unit. The 254 tenths of a millimetre are one
    // inch, shown with two decimals.
    Show<CQRCodeView>(q);
    EXPECT_EQ(Control<QLineEdit>(1002)->text(), "1.00");
    EXPECT_EQ(Control<QLabel>(1019)->text(), "inches");
}

TEST_F(TwoDCodeFormsTest, RenamingReKeysTheElementInTheGraph)
{
    auto* d = Add<CDataMatrix>(QStringLiteral("Source"), QStringLiteral("fed"));
    d->m_sourceKind = kSourceKeyboard;
    auto* q = Add<CQRCode>(QStringLiteral("Reader"), QString());
    q->m_sourceKind = kSourceElement;
    q->m_sourceName = QStringLiteral("Source");
    // Both elements are entered only after their source fields are set, so that the graph gets the
    // link from Source to Reader.
    g_DataTree.UpdateElement(d, d->m_name);
    g_DataTree.UpdateElement(q, q->m_name);
    Show<CDataMatrixView>(d);
    Type(1050, QStringLiteral("Renamed"));
    EXPECT_EQ(d->m_name, "Renamed");
    // The graph knows the element by its new name, and its reader follows.
    EXPECT_NE(g_DataTree.FindElementNode(d), nullptr);
    // Asking with the old name must find nothing; a leftover entry would keep the element in the
    // graph twice.
    EXPECT_EQ(g_DataTree.FindElementNode(d, QStringLiteral("Source")), nullptr);
    EXPECT_EQ(q->m_sourceName, "Renamed");
    // Catches what the refused deletion may report; it is cleared before the next check so that
    // only the refused name counts there.
    MessageRecorder messages;
    // Reader still takes its data from this element, so deletion must be refused. This shows that
    // the link survived the renaming.
    EXPECT_FALSE(g_DataTree.CanDeleteElement(d));

    // A refused name leaves the element as it was.
    messages.Clear();
    // "Reader" is the other element's name. It is pasted because typing it would pass through "R"
    // and "Re", which are free names.
    Paste(1050, QStringLiteral("Reader"));
    EXPECT_EQ(d->m_name, "Renamed");
    EXPECT_FALSE(messages.Empty());
}

// ---- Data source -------------------------------------------------------------------

TEST_F(TwoDCodeFormsTest, PanelOffersTheBarcodeKinds)
{
    auto* d = Add<CDataMatrix>(QStringLiteral("DM"));
    Show<CDataMatrixView>(d);
    QComboBox* kinds = Combo(1000);
    std::vector<int> listed;
    for (int i = 0; i < kinds->count(); ++i)
        listed.push_back(kinds->itemData(i).toInt());
    // The kind is the entry's item data, not its position: entry 6 is kind 10 and entry 8 is kind
    // 11. Tests that need a particular kind therefore look it up with findData.
    EXPECT_EQ(listed, (std::vector<int>{ 0, 1, 2, 3, 4, 5, 10, 7, 11 }));
    EXPECT_EQ(Control<QLineEdit>(1072)->maxLength(), 20);

    // Keyboard entry takes the required and design-value flags.
    kinds->setCurrentIndex(1);
    // setCurrentIndex does not send activated, which Qt keeps for choices made by the user, so the
    // test sends it itself.
    emit kinds->activated(1);
    EXPECT_EQ(d->m_sourceKind, kSourceKeyboard);
    EXPECT_TRUE(Control(1263)->isEnabled());
}

TEST_F(TwoDCodeFormsTest, DatabaseFieldShowsItsNameButKeepsThePrompt)
{
    if (!DbBackendsAvailable())
        GTEST_SKIP() << "no SQLite back end";
    QTemporaryDir dir;
    ASSERT_TRUE(OpenTextTable(dir, "Art,Qty\nA-1,3\n"));

    auto* d = Add<CDataMatrix>(QStringLiteral("DM"));
    d->m_sourceKind = kSourceKeyboard;
    d->m_prompt = QStringLiteral("Article number");
    Show<CDataMatrixView>(d);
    QComboBox* kinds = Combo(1000);
    const int index = kinds->findData(kSourceDatabase);
    ChooseEntry(kinds, index);
    EXPECT_EQ(d->m_sourceKind, kSourceDatabase);
    // Choosing the database kind takes the first field of the open table, "Art", as the source.
    EXPECT_EQ(d->m_sourceName, "Art");
    EXPECT_EQ(Control<QLineEdit>(1072)->text(), "Art");
    // Edit 1072 now shows the field name, but the prompt entered for the keyboard must not be
    // overwritten by it.
    EXPECT_EQ(d->m_prompt, "Article number");
    // Closed while dir still exists, since QTemporaryDir deletes the table's files when it goes
    // out of scope.
    g_DatabaseLink.Close();
}

TEST_F(TwoDCodeFormsTest, LengthRuleServesKeyboardEntryAlone)
{
    // Expected state for each source kind. The length rule and the length itself need keyboard
    // entry, the cut and pad sides need any of these kinds but fixed data.
    const struct {
        int kind;
        bool ruleEnabled, sidesEnabled, lengthShown;
    } cases[] = {
        { kSourceFixed, false, false, false },
        { kSourceKeyboard, true, true, true },
        { kSourceOptionList, false, true, false },
        { kSourceIncNumber, false, true, false },
        { kSourceMacroScript, false, true, false },
    };
    for (const auto& c : cases) {
        auto* d = Add<CDataMatrix>(QStringLiteral("DM"));
        d->m_sourceKind = c.kind;
        // Values other than zero, so that a form writing its defaults back while it is being
        // filled would be noticed below.
        d->m_lengthRule = 1;
        d->m_length = 6;
        d->m_cutSide = 1;
        d->m_padSide = 2;
        Show<CDataMatrixView>(d);
        EXPECT_EQ(Control(1277)->isEnabled(), c.ruleEnabled) << c.kind;
        EXPECT_EQ(Control(1279)->isEnabled(), c.sidesEnabled) << c.kind;
        EXPECT_EQ(Control(1280)->isEnabled(), c.sidesEnabled) << c.kind;
        EXPECT_EQ(Control(1278)->isVisible(), c.lengthShown) << c.kind;
        EXPECT_EQ(Control(1281)->isVisible(), c.lengthShown) << c.kind;
        EXPECT_EQ(Control(1076)->isEnabled(), c.kind != kSourceFixed) << c.kind;
        // Showing the form changed none of the element's rules.
        EXPECT_EQ(d->m_lengthRule, 1);
        EXPECT_EQ(d->m_cutSide, 1);
        EXPECT_EQ(d->m_padSide, 2);
        m_form.reset();
        g_ElementList.DeleteElement(d);
    }
}

TEST_F(TwoDCodeFormsTest, RulesShapeTheEncodedData)
{
    auto* q = Add<CQRCode>(QStringLiteral("QR"), QStringLiteral("ab12cd34"));
    Show<CQRCodeView>(q);
    // Fixed data take no rules.
    EXPECT_FALSE(Control(1076)->isEnabled());
    QComboBox* kinds = Combo(1000);
    // The kind is changed with the data left in place; the rules then work on the same "ab12cd34".
    const int keyboard = kinds->findData(kSourceKeyboard);
    kinds->setCurrentIndex(keyboard);
    emit kinds->activated(keyboard);
    EXPECT_TRUE(Control(1076)->isEnabled());
    EXPECT_TRUE(Control(1277)->isEnabled());

    // Entry 2 keeps the digits only, so "ab12cd34" becomes "1234".
    Choose(1076, 2);
    EXPECT_EQ(DecodeWithZbar(q->GetSymbolImage()), "1234");
    // The prefix is added after the filter: its "N-" holds no digit and still reaches the symbol.
    Type(1214, QStringLiteral("N-"));
    EXPECT_EQ(DecodeWithZbar(q->GetSymbolImage()), "N-1234");
    // Entry 0 lifts the filter, and entry 1 of list 1078 turns letters into capitals, so the whole
    // text comes back with the prefix still in front.
    Choose(1076, 0);
    Choose(1078, 1);
    EXPECT_EQ(DecodeWithZbar(q->GetSymbolImage()), "N-AB12CD34");
}

TEST_F(TwoDCodeFormsTest, DateAndTimeSourcePutsTheDateIntoTheData)
{
    SetClockSource([] { return qint64(1700000000); }); // 14 November 2023
    // Stands in for the date dialog: it sets a format and returns true for OK. It must be in place
    // before the kind is chosen, since that choice opens the dialog.
    CDateTime::SetPropertySheet([](QWidget*, CDateTime& v, const QString&) {
        v.m_format = QStringLiteral("%Y-%m-%d");
        return true;
    });
    auto* d = Add<CDataMatrix>(QStringLiteral("Packed"));
    Show<CDataMatrixView>(d);
    QComboBox* kinds = Combo(1000);
    const int index = kinds->findData(kSourceDateTime);
    ChooseEntry(kinds, index);
    EXPECT_EQ(d->m_sourceKind, kSourceDateTime);
    EXPECT_EQ(Control<QPlainTextEdit>(1049)->toPlainText(), "2023-11-14");
    EXPECT_EQ(d->m_designValue, "2023-11-14");
    EXPECT_EQ(ReadWithZxing(d->GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix), "2023-11-14");
    // The date dialog and the clock are global hooks, so both are put back for the tests that
    // follow.
    CDateTime::SetPropertySheet({});
    SetClockSource({});
}

TEST_F(TwoDCodeFormsTest, F1OpensTheFormsHelp)
{
    int topic = 0;
    // The handler holds a reference to the local topic, so it has to be removed before the test
    // returns.
    SetHelpHandler([&topic](int context) { topic = context; });
    auto* p = Add<CPDF417>(QStringLiteral("PDF"));
    Show<CPDF417View>(p);
    QTest::keyClick(m_form.get(), Qt::Key_F1);
    // The help context is 0x10000 plus the template number of the form; 441 is the PDF417 form's
    // number in EachSymbologyHasItsForm.
    EXPECT_EQ(topic, 0x10000 + 441);
    SetHelpHandler({});
}

// ---- GS1 Data Matrix ----------------------------------------------------------------

TEST_F(TwoDCodeFormsTest, Gs1FormHasNoDataOrSourceOfItsOwn)
{
    auto* g = Add<CGS1DMatrix>(QStringLiteral("GS1"));
    Show<CGS1DMatrixView>(g);
    // The data box, the long text button and the source list must not exist at all, not merely be
    // hidden, as findChild would still find a hidden one.
    EXPECT_EQ(Control(1049), nullptr);
    EXPECT_EQ(Control(1687), nullptr);
    EXPECT_EQ(Control(1000), nullptr);
    EXPECT_NE(Control(1465), nullptr);
    EXPECT_NE(Control(1137), nullptr);
    EXPECT_NE(Control(1004), nullptr);
}

TEST_F(TwoDCodeFormsTest, Gs1DataMadeEditedAndCancelled)
{
    auto* g = Add<CGS1DMatrix>(QStringLiteral("GS1"), QString());
    Show<CGS1DMatrixView>(g);
    // The later checks count from here, so they hold whatever variables the list has already.
    const int before = int(g_VariableList.CountByType(kTypeUccEan));

    // Cancel leaves no variable and the element as it was.
    int modes = 0;
    // Stands in for the GS1 data dialog; returning false is Cancel. New data come with mode -1,
    // and as modes starts at 0 the check below also shows that the dialog was called.
    CUccEanData::SetDialog([&modes](QWidget*, CUccSubStringArray&, int mode) {
        modes = mode;
        return false;
    });
    Control<QPushButton>(1137)->click();
    EXPECT_EQ(modes, -1);
    EXPECT_EQ(g_VariableList.CountByType(kTypeUccEan), before);
    EXPECT_TRUE(g->m_sourceName.isEmpty());

    // Builds a dialog that answers OK with a single field of application identifier 1. It empties
    // the list first, so it serves for new data and for editing, where the old field is already
    // there.
    auto gtin = [](const char* value) {
        return [value](QWidget*, CUccSubStringArray& list, int) {
            list.RemoveAll();
            auto* s = new tagUCCSUBSTRING;
            s->appId = 1;
            s->value = QString::fromLatin1(value);
            list.Add(s);
            return true;
        };
    };
    CUccEanData::SetDialog(gtin("09501101530003"));
    Control<QPushButton>(1137)->click();
    ASSERT_EQ(g_VariableList.CountByType(kTypeUccEan), before + 1);
    auto* data = DynamicDowncast<CUccEanData>(g_VariableList.FindVariable(kTypeUccEan, g->m_sourceName));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(g->m_sourceKind, kSourceGS1Data);
    EXPECT_EQ(Control<QLabel>(1001)->text(), data->GetName());
    EXPECT_EQ(g->m_designValue, data->BuildPreviewData());
    QString identifier;
    // The symbol holds the two-digit identifier "01" followed by the 14 digits, without brackets.
    EXPECT_EQ(ReadWithZxing(g->GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix, &identifier),
        "0109501101530003");
    // "]d2" is what a reader reports for an ECC 200 symbol with FNC1 in first position, the mark
    // of GS1 data. A plain Data Matrix with the same digits would give "]d1".
    EXPECT_EQ(identifier, "]d2");

    // Edit: the symbol takes the edited data.
    CUccEanData::SetDialog(gtin("04012345123456"));
    Control<QPushButton>(1004)->click();
    EXPECT_EQ(ReadWithZxing(g->GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix), "0104012345123456");

    // Another new variable replaces the one only this element used.
    const QString first = g->m_sourceName;
    CUccEanData::SetDialog(gtin("09501101530010"));
    // The old name was copied beforehand, because this click changes m_sourceName. The former
    // variable has no other user and must go, so the count stays at one more than at the start.
    Control<QPushButton>(1137)->click();
    EXPECT_NE(g->m_sourceName, first);
    EXPECT_EQ(g_VariableList.FindVariable(kTypeUccEan, first), nullptr);
    EXPECT_EQ(g_VariableList.CountByType(kTypeUccEan), before + 1);
    EXPECT_EQ(ReadWithZxing(g->GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix), "0109501101530010");

    // A new name re-keys the element in the graph.
    Paste(1050, QStringLiteral("Pallet"));
    EXPECT_EQ(g->m_name, "Pallet");
    EXPECT_NE(g_DataTree.FindElementNode(g), nullptr);
    EXPECT_EQ(g_DataTree.FindElementNode(g, QStringLiteral("GS1")), nullptr);
}

TEST_F(TwoDCodeFormsTest, Gs1DataFromTheElementItselfAreRefused)
{
    auto* g = Add<CGS1DMatrix>(QStringLiteral("GS1"), QString());
    Show<CGS1DMatrixView>(g);
    CUccEanData::SetDialog([](QWidget*, CUccSubStringArray& list, int) {
        auto* s = new tagUCCSUBSTRING;
        s->appId = 1;
        s->value = QStringLiteral("09501101530003");
        list.Add(s);
        return true;
    });
    Control<QPushButton>(1137)->click();
    const QString first = g->m_sourceName;
    ASSERT_FALSE(first.isEmpty());

    // New data with a field taken from this very element would feed it from itself.
    CUccEanData::SetDialog([](QWidget*, CUccSubStringArray& list, int) {
        auto* s = new tagUCCSUBSTRING;
        s->appId = 10;
        s->sourceKind = kSourceElement;
        // "GS1" is the name of the element being edited, which closes the loop from the element
        // through the variable back to itself.
        s->elementName = QStringLiteral("GS1");
        list.Add(s);
        return true;
    });
    MessageRecorder messages;
    Control<QPushButton>(1137)->click();
    EXPECT_EQ(messages.Ids(), std::vector<int>{ 63087 });
    // The refused variable must not stay in the list; only the one from the first dialog remains.
    EXPECT_EQ(g_VariableList.CountByType(kTypeUccEan), 1);
    EXPECT_EQ(g->m_sourceKind, kSourceGS1Data);
    EXPECT_EQ(g->m_sourceName, first);
    EXPECT_EQ(Control<QLabel>(1001)->text(), first);
    // Label, source name and symbol all still belong to the first data, so the refusal leaves
    // nothing half changed.
    EXPECT_EQ(ReadWithZxing(g->GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix), "0109501101530003");
}

TEST_F(TwoDCodeFormsTest, Gs1ModuleSizeAndLevelApply)
{
    // The brackets only set off the application identifier in the design value; the symbol read
    // back below does not contain them.
    auto* g = Add<CGS1DMatrix>(QStringLiteral("GS1"), QStringLiteral("(01)09501101530003"));
    Show<CGS1DMatrixView>(g);
    Choose(1126, 2);
    // Entry 2 of the GS1 list is four dots, 19.70 mils, where the same entry of the other lists is
    // three.
    EXPECT_EQ(g->GetModuleSize(), 1970);
    EXPECT_EQ(g->GetModuleDots(), 4);
    EXPECT_EQ(ReadWithZxing(g->GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix), "0109501101530003");
}

TEST_F(TwoDCodeFormsTest, FrameShowsTheFormAndOneUndoTakesBackItsEdits)
{
    CSignData document;
    // Registers the forms that the frame creates for its right pane; this is undone at the end of
    // the test.
    InstallDesignForms();
    auto frame = ShowFrame(document, 1000, 700);
    auto* d = Add<CDataMatrix>(QStringLiteral("Undone"), QStringLiteral("before"));

    ASSERT_TRUE(frame->ShowElementView(d));
    auto* form = qobject_cast<CDataMatrixView*>(frame->GetRightPane());
    ASSERT_NE(form, nullptr);
    auto* x = form->findChild<QLineEdit*>(QStringLiteral("1002"));
    // The form belongs to the frame and m_form is empty, so the fixture's Type and Choose cannot
    // be used and the keys are sent directly.
    x->setFocus();
    x->selectAll();
    QTest::keyClicks(x, QStringLiteral("25"));
    QTest::keyClick(x, Qt::Key_Return);
    auto* data = form->m_dataEdit;
    data->setFocus();
    data->selectAll();
    QTest::keyClicks(data, QStringLiteral("after"));
    form->m_levelList->setCurrentIndex(4);
    emit form->m_levelList->activated(4);
    // No Enter was pressed in the data box: its text reaches the element as it is typed.
    EXPECT_EQ(d->m_designValue, "after");
    EXPECT_EQ(d->m_barOrigin.x(), 250);
    EXPECT_EQ(d->GetEccKind(), 12);

    // Position, data and level were changed through one opened form, and a single undo must take
    // back all three.
    ASSERT_TRUE(g_UndoCtrl.Undo(frame->GetDesignView()));
    // Fetched from the list again instead of using d, because an undo may put another object in
    // its place. Index 0 is the only element.
    const auto* undone = dynamic_cast<CDataMatrix*>(g_ElementList.GetAt(0));
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->m_designValue, "before");
    EXPECT_EQ(undone->m_barOrigin, QPoint(100, 200));
    EXPECT_EQ(undone->GetEccKind(), 26);
    EXPECT_EQ(ReadWithZxing(undone->GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix), "before");
    // Nothing may be left to undo, which shows that the edits made one step and not several.
    EXPECT_FALSE(g_UndoCtrl.Undo(frame->GetDesignView()));

    // The frame goes first, before the factory for its panes is removed and before the document,
    // declared ahead of it, is destroyed.
    frame.reset();
    SetRightPaneFactory(nullptr);
}

// ---- Registry ------------------------------------------------------------------------

TEST_F(TwoDCodeFormsTest, EachSymbologyHasItsForm)
{
    InstallDesignForms();
    const struct {
        int templateId;
        const char* className;
    } cases[] = { { 441, "CPDF417View" }, { 442, "CDataMatrixView" }, { 463, "CGS1DMatrixView" },
        { 536, "CQRCodeView" } };
    auto* q = Add<CQRCode>(QStringLiteral("QR"));
    for (const auto& c : cases) {
        // A form can be created without an element. It has no parent either, so the test owns it
        // and the unique_ptr deletes it.
        std::unique_ptr<QWidget> pane(CreateRightPane(c.templateId, nullptr, nullptr));
        ASSERT_NE(pane, nullptr);
        EXPECT_STREQ(pane->metaObject()->className(), c.className);
        EXPECT_EQ(pane->objectName(), QStringLiteral("pane%1").arg(c.templateId));
    }
    std::unique_ptr<QWidget> pane(CreateRightPane(536, q, nullptr));
    // Given an element, the factory returns a filled form: the module size list already has its 20
    // entries.
    EXPECT_EQ(pane->findChild<QComboBox*>(QStringLiteral("1126"))->count(), 20);
}
}
