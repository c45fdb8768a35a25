// The barcode tool (32848) and the change of symbology (32909), driven through
// the main frame's commands and real clicks on the canvas.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/core/Preferences.h"
#include "barcode/Barcode.h"
#include "barcode/GS1DataBar.h"
#include "barcode/UccEanData.h"
#include "barcode/ui/BarcodeSelect.h"
#include "design/DesignView.h"
#include "design/ElementView.h"
#include "design/GS1DataBarSelect.h"
#include "design/Selection.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "model/UndoCtrl.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/LabelStock.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"
#include "variables/DataTree.h"
#include "variables/VariableList.h"

namespace
{
// Gives an empty string for a null element, so a comparison with a class name fails with a message
// instead of a crash.
QString ClassOf(const CElement* e)
{
    return e ? QString::fromLatin1(e->GetRuntimeClass()->m_className) : QString();
}

// Answers the next modal dialog of type T once it shows; a missing dialog
// fails the test.
template <class T> void WhenToolShown(std::function<void(T*)> answer)
{
    // Queued ahead of the command, because a modal dialog holds up the command until it is closed.
    // The timer then fires inside the dialog's loop and finds it as the active window.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(dialog);
    });
}

// The symbology chooser picks the id and confirms (or is cancelled with -1).
void ChooseSymbology(int id)
{
    WhenToolShown<CBarcodeSelect>([id](CBarcodeSelect* chooser) {
        if (id < 0) {
            chooser->reject();
            return;
        }
        // The row is not the id: the id is kept in the item's data, so the rows are searched for
        // it.
        for (int i = 0; i < chooser->m_list->count(); ++i)
            if (chooser->m_list->item(i)->data(Qt::UserRole).toInt() == id)
                chooser->m_list->setCurrentRow(i);
        EXPECT_EQ(chooser->GetSelectedId(), id);
        // If the id is not in the list, the check above has failed already. Rejecting the chooser
        // still ends its loop, so the test goes on instead of hanging.
        if (chooser->GetSelectedId() == id)
            chooser->accept();
        else
            chooser->reject();
    });
}

void PickVariant(int index)
{
    // The index counts the picker's buttons from 0, while the element numbers its variants from 1:
    // index 5 becomes variant 6. A negative index cancels.
    WhenToolShown<CGS1DataBarSelect>([index](CGS1DataBarSelect* picker) {
        if (index < 0) {
            picker->reject();
            return;
        }
        picker->Button(index)->click();
        picker->accept();
    });
}

// Each test starts with a shown frame on an empty document and a prepared answer for the GS1 data
// editor. The barcode preferences are global, so they are saved before the test and put back after
// it.
class BarcodeToolTest : public BarcodeTest
{
protected:
    void SetUp() override
    {
        BarcodeTest::SetUp();
        // Sets the flag of every symbology in the test model, so that the tests are free to use
        // any id.
        std::fill(std::begin(m_model.symbologyFlags), std::end(m_model.symbologyFlags), 1);
        InstallDesignForms();
        m_savedType = g_BarcodeType;
        m_savedHeight = g_BarcodeHeight;
        m_savedText = g_BarcodeShowHuman;
        m_savedCheck = g_BarcodeCalcChecksum;
        // The preference page keeps the settings of the symbology it names.
        g_BarcodeHeight = 150;
        g_BarcodeShowHuman = 1;
        g_BarcodeCalcChecksum = 0;
        SelectTestStock();
        // Opened only after the forms, the preferences and the stock are in place, so that the
        // frame starts out with them.
        m_frame = ShowFrame(m_document, 1000, 700);
        Canvas()->ZoomActualSize();
        // The GS1 data editor answers with one GTIN unless a test says otherwise.
        AnswerGS1(true, { { 1, QStringLiteral("09501101530003") } });
    }
    void TearDown() override
    {
        CUccEanData::SetDialog(nullptr);
        g_BarcodeType = m_savedType;
        g_BarcodeHeight = m_savedHeight;
        g_BarcodeShowHuman = m_savedText;
        g_BarcodeCalcChecksum = m_savedCheck;
        // The selection refers to elements and belongs to the canvas, so it is emptied while both
        // still exist. The frame goes next, and the label's state is reset after that.
        Canvas()->GetSelection().Clear();
        m_frame.reset();
        ResetLabelState();
        BarcodeTest::TearDown();
    }

    CDesignView* Canvas() const { return m_frame->GetDesignView(); }
    CSelection& Sel() const { return Canvas()->GetSelection(); }

    // Fields are pairs of a GS1 application identifier and its value, so { 10, "AB12" } stands for
    // 10AB12. With ok false the editor behaves as if cancelled. A later call replaces the answer
    // that SetUp gave.
    void AnswerGS1(bool ok, std::vector<std::pair<int, QString>> fields)
    {
        AnswerGS1Editor(m_gs1Modes, ok, std::move(fields));
    }

    void Click(QPoint logical)
    {
        // The mouse event needs pixels of the viewport, so the label position is converted with
        // the canvas's current zoom.
        QTest::mouseClick(Canvas()->viewport(), Qt::LeftButton, Qt::NoModifier, Canvas()->LogicalToDevice(logical));
    }

    int CountRecords(int type) const
    {
        int n = 0;
        for (int i = 0; i < g_UndoCtrl.GetCount(); ++i)
            n += g_UndoCtrl.GetRecord(i).type == type;
        return n;
    }

    // A fixed-text barcode of the label, selected as the anchor.
    CBarcode* SelectedBarcode(int id, const QString& data, const QString& name = QStringLiteral("Part"))
    {
        // Takes the operator's way, tool first and then a click, so the barcode is placed like any
        // other. Name and data are filled in afterwards.
        g_BarcodeType = id;
        EXPECT_TRUE(m_frame->SendCommand(32848));
        // The click places this very object, so the pointer stays good for the steps below.
        auto* barcode = dynamic_cast<CBarcode*>(Canvas()->GetPendingElement());
        EXPECT_NE(barcode, nullptr);
        Click(QPoint(120, 160));
        barcode->SetName(name);
        barcode->m_designValue = data;
        barcode->m_checkDigit = false;
        barcode->ApplyProperties();
        // Selecting afresh, after the fields have changed, makes the selection and the right pane
        // start from the finished barcode.
        Sel().DeselectAll(Canvas());
        Sel().Select(Canvas(), barcode);
        // Placing the barcode has left undo records. With them gone, a test sees only what its own
        // command adds.
        g_UndoCtrl.Clear();
        return barcode;
    }

    // The graph keeps nodes for elements with a source only: the node of a
    // barcode that took its data from the keyboard before it became fixed.
    static void GiveNode(CBarcode* barcode)
    {
        // The kind is the keyboard only while the node is added. Setting the field back directly
        // does not tell the graph, so the node stays although the barcode is fixed text again.
        barcode->m_sourceKind = kSourceKeyboard;
        g_DataTree.AddElement(barcode, true);
        barcode->m_sourceKind = kSourceFixed;
    }

    CSignData m_document;
    std::unique_ptr<CMainFrame> m_frame;
    // One entry for each call of the GS1 editor, holding the mode it was opened in. Comparing the
    // whole vector thus also shows that it opened exactly once.
    std::vector<int> m_gs1Modes;
    int m_savedType = -1;
    int m_savedHeight = -1;
    int m_savedText = -1;
    int m_savedCheck = -1;
};
}

TEST_F(BarcodeToolTest, EachIdOfTheTableMakesItsClassAndTheClickPlacesIt)
{
    // Ids left out of the table, such as 1, 13 and 23, make no element; the test of the cancelled
    // choices checks those.
    const std::pair<int, const char*> table[] = { { 0, "CCode39" }, { 2, "CCode93" }, { 3, "CInterleaved2of5" },
        { 4, "CCode128A" }, { 5, "CCode128B" }, { 6, "CCode128C" }, { 7, "CCode128Auto" }, { 8, "CEan8" },
        { 9, "CEan13" }, { 10, "CUpcA" }, { 11, "CUpcE" }, { 12, "CPostnet" }, { 14, "CCodabar" },
        { 15, "CEan128" }, { 16, "CEan128A" }, { 17, "CEan128B" }, { 18, "CEan128C" }, { 19, "CPlessey" },
        { 20, "CMsi" }, { 21, "CTelepen" }, { 24, "CPDF417" }, { 27, "CDataMatrix" }, { 28, "CUccEan128" },
        { 29, "CITF14" }, { 30, "CGS1DMatrix" }, { 31, "CGS1DataBar" }, { 32, "CQRCode" } };
    for (const auto& [id, className] : table) {
        SCOPED_TRACE(id);
        // Cleared for each id, so that the check after the click shows this barcode marking the
        // document, not an earlier one.
        m_document.SetModifiedFlag(false);
        g_BarcodeType = id;
        // Of these ids only DataBar asks for a variant before the element is made, so only here is
        // an answer for the picker queued.
        if (id == 31)
            PickVariant(0);
        ASSERT_TRUE(m_frame->SendCommand(32848));
        CElement* pending = Canvas()->GetPendingElement();
        EXPECT_EQ(ClassOf(pending), QLatin1String(className));
        EXPECT_EQ(Canvas()->GetMouseMode(), CDesignView::kModePlaceBarcode);
        EXPECT_TRUE(m_frame->Command(32848)->isChecked());
        // The armed barcode is in the element list already, though still empty. The click gives it
        // its place and does not add a second one.
        EXPECT_EQ(g_ElementList.GetCount(), 1);

        EXPECT_TRUE(pending->IsEmpty()) << "nothing shows before the click";
        Click(QPoint(200, 300));
        // The point travels from label units to whole pixels and back, which can shift it
        // slightly. The expected value makes the same trip.
        EXPECT_EQ(static_cast<CBarcode*>(pending)->m_barOrigin,
            Canvas()->DeviceToLogical(Canvas()->LogicalToDevice(QPoint(200, 300))));
        EXPECT_FALSE(pending->IsEmpty());
        EXPECT_EQ(Canvas()->GetMouseMode(), CDesignView::kModeSelect);
        ASSERT_EQ(g_ElementList.GetCount(), 1);
        EXPECT_EQ(Sel().GetAnchor(), pending);
        EXPECT_EQ(g_UndoCtrl.GetRecord(g_UndoCtrl.GetCount() - 1).type, kEventAdded);
        EXPECT_TRUE(m_document.IsModified());
        // These three get their data from a GS1 variable made along with them. The others start
        // with fixed text and no variable.
        const bool gs1 = id == 28 || id == 30 || id == 31;
        EXPECT_EQ(pending->GetSourceKind(), gs1 ? kSourceGS1Data : kSourceFixed);
        EXPECT_EQ(g_VariableList.GetCount(), gs1 ? 1 : 0);
        Sel().DeselectAll(Canvas());
        // Empties the lists, so that the counts of the next id start from nothing again.
        ResetLabelState();
    }
}

TEST_F(BarcodeToolTest, ChooserPicksTheSymbologyAndEveryCancelLeavesNothing)
{
    // With -1 no symbology is preset, so the command asks the chooser.
    g_BarcodeType = -1;
    ChooseSymbology(9);
    ASSERT_TRUE(m_frame->SendCommand(32848));
    EXPECT_EQ(ClassOf(Canvas()->GetPendingElement()), QStringLiteral("CEan13"));
    Click(QPoint(100, 100));
    Sel().DeselectAll(Canvas());
    ResetLabelState();

    struct Case {
        const char* what;
        int type; // the preference; -1 opens the chooser
        std::function<void()> answers;
    };
    const Case cases[] = {
        { "chooser cancelled", -1, [] { ChooseSymbology(-1); } },
        { "DataBar picker cancelled", 31, [] { PickVariant(-1); } },
        { "GS1-128 data cancelled", 28, [this] { AnswerGS1(false, {}); } },
        { "GS1 DataMatrix data cancelled", 30, [this] { AnswerGS1(false, {}); } },
        { "DataBar data cancelled", 31, [this] { PickVariant(2); AnswerGS1(false, {}); } },
        { "chosen GS1-128, data cancelled", -1, [this] { ChooseSymbology(28); AnswerGS1(false, {}); } },
        // Ids without a class of their own make nothing.
        { "Code 39 ASCII", 1, [] {} },
        { "id 13", 13, [] {} },
        { "Royal Mail", 23, [] {} },
        { "UPC-E system 1", 26, [] {} },
        { "beyond the table", 33, [] {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_BarcodeType = c.type;
        // Answers for the chooser and the picker are queued on a timer, the one for the GS1 editor
        // is a hook. They must be in place before the command runs, because it goes through all
        // its dialogs in one call.
        c.answers();
        ASSERT_TRUE(m_frame->SendCommand(32848));
        // An answer that found no dialog is still waiting; it fires here and fails inside its own
        // case, not in the next one.
        QApplication::processEvents();
        // Giving up at any point has to clear away what was made up to then: the armed element,
        // its variable, its node and the selection.
        EXPECT_EQ(Canvas()->GetPendingElement(), nullptr);
        EXPECT_EQ(Canvas()->GetMouseMode(), CDesignView::kModeSelect);
        EXPECT_EQ(g_ElementList.GetCount(), 0);
        EXPECT_EQ(g_VariableList.GetCount(), 0);
        EXPECT_EQ(g_DataTree.GetCount(), 0);
        EXPECT_TRUE(Sel().IsEmpty());
    }
}

TEST_F(BarcodeToolTest, PlacedGS1128TakesItsVariableAndItsSymbolReadsBack)
{
    AnswerGS1(true, { { 1, QStringLiteral("09501101530003") }, { 10, QStringLiteral("AB12") } });
    g_BarcodeType = 28;
    ASSERT_TRUE(m_frame->SendCommand(32848));
    // GS1-128 opens the editor once, in mode -1.
    EXPECT_EQ(m_gs1Modes, std::vector<int> { -1 });
    Click(QPoint(150, 200));
    auto* barcode = dynamic_cast<CBarcode*>(Sel().GetAnchor());
    ASSERT_NE(barcode, nullptr);
    ASSERT_EQ(g_VariableList.GetCount(), 1);
    const CVariable* variable = g_VariableList.GetAt(0);
    EXPECT_EQ(variable->GetType(), kTypeUccEan);
    EXPECT_EQ(barcode->GetSourceKind(), kSourceGS1Data);
    EXPECT_EQ(barcode->GetSourceName(), variable->GetName());
    EXPECT_TRUE(variable->GetName().startsWith(QLatin1String("UCCEAN")));
    ASSERT_NE(g_DataTree.FindElementNode(barcode), nullptr);
    // In the graph the barcode lies below its variable, which is how it depends on the variable's
    // data.
    EXPECT_TRUE(g_DataTree.FindVariableNode(variable)->HasDescendant(g_DataTree.FindElementNode(barcode)));
    // The right pane is the GS1-128 form.
    EXPECT_EQ(m_frame->GetRightPane()->objectName(), QStringLiteral("pane451"));

    bool gs1 = false;
    // The identifiers are read with two digits in front of their values and without brackets: 01,
    // the 14 digits of the GTIN, then 10 and AB12.
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*barcode), nullptr, &gs1), QStringLiteral("0109501101530003" "10AB12"));
    EXPECT_TRUE(gs1);
}

TEST_F(BarcodeToolTest, PlacedGS1DataMatrixReadsAsGS1)
{
    AnswerGS1(true, { { 1, QStringLiteral("09501101530003") }, { 10, QStringLiteral("LOT7") } });
    g_BarcodeType = 30;
    ASSERT_TRUE(m_frame->SendCommand(32848));
    EXPECT_EQ(m_gs1Modes, std::vector<int> { -1 });
    Click(QPoint(150, 200));
    auto* barcode = dynamic_cast<CBarcode*>(Sel().GetAnchor());
    ASSERT_NE(barcode, nullptr);
    EXPECT_EQ(ClassOf(barcode), QStringLiteral("CGS1DMatrix"));
    EXPECT_EQ(barcode->GetSourceName(), g_VariableList.GetAt(0)->GetName());
    QString identifier;
    // Read with ZXing, as ZBar does not decode Data Matrix.
    EXPECT_EQ(ReadWithZxing(barcode->GetSymbolImage(), ZXing::BarcodeFormat::DataMatrix, &identifier),
        QStringLiteral("0109501101530003" "10LOT7"));
    // This identifier is the one reported for a Data Matrix that starts with the FNC1 character,
    // which marks its content as GS1 data. The text alone would not show that.
    EXPECT_EQ(identifier, QStringLiteral("]d2"));
}

TEST_F(BarcodeToolTest, DataBarVariantSetsTheDialogModeAndTheSymbolReadsBack)
{
    struct Case {
        int index;
        int mode;
    };
    // The variant decides the mode of the editor: indexes 0 and 3 open it in mode 1, index 5 in
    // mode -1. The element must report the index plus one, so 1, 4 and 6.
    for (const Case c : { Case { 0, 1 }, Case { 3, 1 }, Case { 5, -1 } }) {
        SCOPED_TRACE(c.index);
        g_BarcodeType = 31;
        PickVariant(c.index);
        ASSERT_TRUE(m_frame->SendCommand(32848));
        EXPECT_EQ(m_gs1Modes, std::vector<int> { c.mode });
        auto* bar = dynamic_cast<CGS1DataBar*>(Canvas()->GetPendingElement());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetVariant(), c.index + 1);
        Click(QPoint(150, 200));
        ASSERT_EQ(Sel().GetAnchor(), bar);
        EXPECT_EQ(m_frame->GetRightPane()->objectName(), QStringLiteral("pane465"));
        EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*bar)), QStringLiteral("0109501101530003"));
        Sel().DeselectAll(Canvas());
        ResetLabelState();
        // The list of modes grows with each call, so it is emptied to let the next turn again
        // expect a single entry.
        m_gs1Modes.clear();
    }
}

// ---- Change of symbology ------------------------------------------------------------

TEST_F(BarcodeToolTest, ChangeKeepsNameOriginAndDirectionAndOneUndoRestores)
{
    CBarcode* old = SelectedBarcode(0, QStringLiteral("ABC123"));
    // Two quarter turns give 180 degrees, a direction a new barcode would not have unless it took
    // it over.
    old->Rotate(Canvas());
    old->Rotate(Canvas());
    // Noted after the turns, since this is the position the new barcode has to inherit.
    const QPoint origin = old->m_barOrigin;
    m_document.SetModifiedFlag(false);

    ChooseSymbology(9);
    ASSERT_TRUE(m_frame->SendCommand(32909));
    ASSERT_EQ(g_ElementList.GetCount(), 1);
    // The change puts a new object in the old one's place, so the old pointer is not followed from
    // here on.
    auto* fresh = dynamic_cast<CBarcode*>(g_ElementList.GetAt(0));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(ClassOf(fresh), QStringLiteral("CEan13"));
    EXPECT_EQ(fresh->GetName(), QStringLiteral("Part"));
    EXPECT_EQ(fresh->m_barOrigin, origin);
    EXPECT_EQ(fresh->GetRotation(), 180);
    EXPECT_EQ(Sel().GetAnchor(), fresh);
    EXPECT_EQ(m_frame->GetShownElement(), fresh);
    EXPECT_TRUE(m_document.IsModified());
    // The new barcode starts with its class's own sample data, which reads.
    EXPECT_FALSE(DecodeWithZbar(DrawAtPrinterDots(*fresh)).isEmpty());

    // This command takes the change back, and 57644 further down makes it again. One step has to
    // restore class, name, data and direction together.
    ASSERT_TRUE(m_frame->SendCommand(57643));
    ASSERT_EQ(g_ElementList.GetCount(), 1);
    auto* back = dynamic_cast<CBarcode*>(g_ElementList.GetAt(0));
    EXPECT_EQ(ClassOf(back), QStringLiteral("CCode39"));
    EXPECT_EQ(back->GetName(), QStringLiteral("Part"));
    EXPECT_EQ(back->m_designValue, QStringLiteral("ABC123"));
    EXPECT_EQ(back->GetRotation(), 180);
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*back)), QStringLiteral("ABC123"));

    ASSERT_TRUE(m_frame->SendCommand(57644));
    ASSERT_EQ(g_ElementList.GetCount(), 1);
    EXPECT_EQ(ClassOf(g_ElementList.GetAt(0)), QStringLiteral("CEan13"));
}

TEST_F(BarcodeToolTest, ChangeToGS1128MakesItsVariableAndReads)
{
    // Starts as fixed text without a variable, so the one counted below can only come from the
    // change.
    SelectedBarcode(7, QStringLiteral("XYZ"));
    AnswerGS1(true, { { 1, QStringLiteral("09501101530003") } });
    ChooseSymbology(28);
    ASSERT_TRUE(m_frame->SendCommand(32909));
    EXPECT_EQ(m_gs1Modes, std::vector<int> { -1 });
    auto* fresh = dynamic_cast<CBarcode*>(Sel().GetAnchor());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(ClassOf(fresh), QStringLiteral("CUccEan128"));
    ASSERT_EQ(g_VariableList.GetCount(), 1);
    EXPECT_EQ(fresh->GetSourceKind(), kSourceGS1Data);
    EXPECT_EQ(fresh->GetSourceName(), g_VariableList.GetAt(0)->GetName());
    ASSERT_NE(g_DataTree.FindElementNode(fresh), nullptr);
    // The node has to lead to the new object, not to the barcode it replaced.
    EXPECT_EQ(g_DataTree.FindElementNode(fresh)->GetElement(), fresh);
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*fresh)), QStringLiteral("0109501101530003"));
}

TEST_F(BarcodeToolTest, ChangeIsRefusedOrEndsWithoutAChange)
{
    struct Case {
        const char* what;
        std::function<void(CBarcode*)> prepare;
        // The message ids expected, in order; empty where the command ends without a word.
        std::vector<int> messages;
    };
    // The first two cases are turned down before the chooser opens, so they queue no answer. The
    // barcode under test has symbology 7, which makes choosing 7 a choice of the same one. The QR
    // code, 32, also ends without a change or a message.
    const Case cases[] = {
        { "keyboard source", [](CBarcode* b) { b->SetDataSource(kSourceKeyboard, QString()); }, { 63174 } },
        { "feeds a text",
            [](CBarcode* b) {
                auto* text = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
                // The node has to exist before the text names the barcode as its source, since a
                // fixed-text barcode has none of its own.
                GiveNode(b);
                text->SetDataSource(kSourceElement, b->GetName());
                g_DataTree.UpdateElement(text, text->GetName());
            },
            { 63093 } },
        { "chooser cancelled", [](CBarcode*) { ChooseSymbology(-1); }, {} },
        { "same symbology", [](CBarcode*) { ChooseSymbology(7); }, {} },
        { "QR code", [](CBarcode*) { ChooseSymbology(32); }, {} },
        { "GS1 data cancelled",
            [this](CBarcode*) {
                ChooseSymbology(31);
                AnswerGS1(false, {});
            },
            {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBarcode* barcode = SelectedBarcode(7, QStringLiteral("XYZ"));
        c.prepare(barcode);
        // Counted after the preparation, because one case adds a text. The modified flag is
        // cleared afterwards for the same reason.
        const int elements = g_ElementList.GetCount();
        m_document.SetModifiedFlag(false);
        MessageRecorder messages;
        // A chooser that should not have opened is closed, and the test fails.
        // The guard is the case's own, so that it never meets a dialog of a
        // later case, and long enough for a loaded machine to show and answer
        // the dialogs the case expects.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "a dialog stayed open";
                dialog->reject();
            }
        });
        guard.start(30000);
        ASSERT_TRUE(m_frame->SendCommand(32909));
        QApplication::processEvents();
        EXPECT_EQ(messages.Ids(), c.messages);
        EXPECT_EQ(g_ElementList.GetCount(), elements);
        EXPECT_TRUE(g_ElementList.Contains(barcode));
        EXPECT_EQ(Sel().GetAnchor(), barcode);
        EXPECT_EQ(g_VariableList.GetCount(), 0);
        // SelectedBarcode emptied the undo list, so a single record here would mean that the
        // command saved a change it did not make.
        EXPECT_EQ(g_UndoCtrl.GetCount(), 0);
        EXPECT_FALSE(m_document.IsModified());
        Sel().DeselectAll(Canvas());
        ResetLabelState();
    }
}

TEST_F(BarcodeToolTest, ChangeTakesTheOldNodeOutOfTheGraph)
{
    CBarcode* old = SelectedBarcode(0, QStringLiteral("ABC"));
    // Fixed text has no node by itself. Without this one there would be nothing for the change to
    // remove.
    GiveNode(old);
    ASSERT_NE(g_DataTree.FindElementNode(old), nullptr);
    ChooseSymbology(9);
    ASSERT_TRUE(m_frame->SendCommand(32909));
    // The new barcode must not be reached through the node of the old one. It starts as fixed
    // text, so the graph ends up with no nodes at all.
    const CDataNode* node = g_DataTree.FindElementNode(Sel().GetAnchor());
    EXPECT_TRUE(node == nullptr || node->GetElement() == Sel().GetAnchor());
    EXPECT_EQ(g_DataTree.GetCount(), 0);
}

TEST_F(BarcodeToolTest, AnArmedBarcodeLeavesWithItsVariableWhenAnotherToolIsTaken)
{
    for (int id : { 9, 28, 31 }) {
        SCOPED_TRACE(id);
        g_BarcodeType = id;
        if (id == 31)
            PickVariant(5);
        ASSERT_TRUE(m_frame->SendCommand(32848));
        ASSERT_NE(Canvas()->GetPendingElement(), nullptr);
        // EAN-13 brings no variable; the two GS1 kinds have made theirs already, before any click
        // has placed the barcode.
        EXPECT_EQ(g_VariableList.GetCount(), id == 9 ? 0 : 1);
        // Taking another tool drops the armed barcode. What came with it has to go too, and since
        // it was not placed, no undo record may remain.
        ASSERT_TRUE(m_frame->SendCommand(32777));
        EXPECT_EQ(Canvas()->GetPendingElement(), nullptr);
        EXPECT_EQ(g_ElementList.GetCount(), 0);
        EXPECT_EQ(g_VariableList.GetCount(), 0);
        EXPECT_EQ(g_DataTree.GetCount(), 0);
        EXPECT_EQ(g_UndoCtrl.GetCount(), 0);
        ASSERT_TRUE(m_frame->SendCommand(32775));
    }
}

TEST_F(BarcodeToolTest, TheBarcodeFormsChangeButtonChangesTheSymbology)
{
    CBarcode* old = SelectedBarcode(0, QStringLiteral("ABC"));
    // Makes sure that the pane searched for the button is the one of this barcode.
    ASSERT_EQ(m_frame->GetShownElement(), old);
    auto* button = m_frame->GetRightPane()->findChild<QPushButton*>(QStringLiteral("1241"));
    ASSERT_NE(button, nullptr);
    button->click();
    // The click only posts its command, so the chooser is not open yet and its answer can still be
    // queued after it. Running the events below then opens the chooser and lets the answer close
    // it.
    ChooseSymbology(8);
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(g_ElementList.GetCount(), 1);
    CElement* fresh = g_ElementList.GetAt(0);
    EXPECT_EQ(ClassOf(fresh), QStringLiteral("CEan8"));
    EXPECT_EQ(fresh->GetName(), QStringLiteral("Part"));
    // The frame has to move on from the replaced barcode to the new one, with the form that
    // belongs to the new symbology.
    EXPECT_EQ(m_frame->GetShownElement(), fresh);
    EXPECT_EQ(m_frame->GetRightPane()->objectName(), QStringLiteral("pane335"));
}
