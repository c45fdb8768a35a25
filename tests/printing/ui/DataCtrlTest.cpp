#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "printing/ui/DataCtrl.h"
#include "printing/ui/PrintCtrl.h"
#include "printing/ui/PrintView.h"
#include "tests/printing/PrintJobFixture.h"
#include "model/Symbol.h"
#include "variables/DataTree.h"
#include "variables/IncNumber.h"
#include "variables/Internal.h"
#include "variables/OptionList.h"
#include "variables/SerialNumStore.h"
#include "variables/VariableList.h"

namespace
{

class DataCtrlTest : public PrintJobTest
{
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        if (IsSkipped())
            return;
        g_SerialNumStore.RemoveAll();
        QFile::remove(CSerialNumStore::GetFilePath());
        g_BatchQuantity = 1;
        SetMainWindowCommandSender([this](int command) {
            m_commands.push_back(command);
            return true;
        });
        InstallDataEntryPanel();
    }
    void TearDown() override
    {
        {
            MessageRecorder quiet;
            delete m_view;
            m_view = nullptr;
        }
        CPrintView::SetDataPanelMaker(nullptr);
        SetMainWindowCommandSender(nullptr);
        CQuorvane::m_printMode = false;
        PrintJobTest::TearDown();
        g_VariableList.DeleteAll();
        g_DataTree.RemoveAll();
        g_DatabaseLink.m_mode = -1;
        g_SerialNumStore.RemoveAll();
        QFile::remove(CSerialNumStore::GetFilePath());
        g_BatchQuantity = 1;
    }
    CDataCtrl* Open()
    {
        g_DataTree.Rebuild();
        m_view = new CPrintView(nullptr, &m_doc);
        m_view->resize(400, 700);
        m_view->OnInitialUpdate();
        m_view->OnInitialUpdate();
        return dynamic_cast<CDataCtrl*>(m_view->GetDataPanel());
    }
    static CText* AddText(int y, int sourceKind, const QString& name, const QString& source = QString())
    {
        auto* text = new CText;
        CLogFont font;
        font.SetPrinterFont(QStringLiteral("0 : CG Triumvirate"), 120, -1);
        text->SetFont(nullptr, font);
        text->m_sourceKind = sourceKind;
        text->m_sourceName = source;
        text->m_origin = { 100, y };
        text->SetName(name);
        text->SetPrompt(name + QStringLiteral("?"));
        g_ElementList.AddElement(text);
        return text;
    }
    void Print(const char* quantity)
    {
        m_view->GetPrintCtrl()->SetQuantityText(QLatin1String(quantity));
        m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("32807"))->click();
    }

    CPrintView* m_view = nullptr;
    std::vector<int> m_commands;
};

TEST_F(DataCtrlTest, LinesOfUsedInputsInEntryOrderWithTheirControlIds)
{
    CText* text = AddText(100, kSourceKeyboard, QStringLiteral("Name"));
    text->m_entryOrder = 2;
    auto* number = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
    number->m_startSourceKind = 1;
    number->m_startPrompt = QStringLiteral("Start at");
    number->SetEntryOrder(1);
    AddText(200, kSourceIncNumber, QStringLiteral("Counter"), QStringLiteral("N"));
    // Nothing uses this counter: no line.
    auto* unused = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("U")));
    unused->m_startSourceKind = 1;
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetLineCount(), 2);
    EXPECT_EQ(panel->GetLine(0)->m_variable, number);
    EXPECT_EQ(panel->GetLine(0)->m_part, QStringLiteral("start"));
    EXPECT_EQ(panel->GetLine(1)->m_element, text);
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("1000"))->text(), QStringLiteral("Start at"));
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("1001"))->text(), QStringLiteral("Name?"));
    ASSERT_NE(panel->findChild<QLineEdit*>(QStringLiteral("2001")), nullptr);
    // Geometry in units of the input font.
    const int s = panel->UnitS(), t = panel->UnitT();
    const int g = int(t / 2.0 + 0.5), e = int(1.5 * t + 0.5);
    EXPECT_EQ(panel->GetLine(0)->m_rect.top(), g);
    EXPECT_EQ(panel->GetLine(0)->m_rect.left(), 2 * s);
    EXPECT_EQ(panel->GetLine(0)->m_rect.right() + 1, 108 * s);
    EXPECT_EQ(panel->GetLine(1)->m_rect.top(), g + std::max(e, int(t / 4.0 + 0.5) + t) + g);
    EXPECT_EQ(panel->ContentExtent(), QSize(108 * s, panel->GetLine(1)->m_rect.bottom() + 1 + 2 * g));
}

TEST_F(DataCtrlTest, TypedTextReachesTheGraphAtOnceAndThePrintedLabel)
{
    CText* text = AddText(100, kSourceKeyboard, QStringLiteral("Name"));
    text->m_required = true;
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
    auto* edit = panel->findChild<QLineEdit*>(QStringLiteral("2000"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Abc"));
    EXPECT_EQ(text->GetBareValue(), QStringLiteral("Abc"));
    auto* timer = panel->findChild<QTimer*>(QStringLiteral("refresh2000"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    // The print started from the keyboard does the pending refresh first.
    MessageRecorder messages;
    Print("1");
    EXPECT_FALSE(timer->isActive());
    const std::vector<QByteArray> received = Received(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].contains("Abc")) << received[0].toStdString();
    // A required line is empty after the label.
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(DataCtrlTest, LockedDatabaseLineIsHiddenAndTakesNoHeight)
{
    CText* field = AddText(100, kSourceDatabase, QStringLiteral("Field"), QStringLiteral("Col"));
    ASSERT_TRUE(field->m_hideDatabaseLine);
    AddText(200, kSourceKeyboard, QStringLiteral("Typed"));
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetLineCount(), 2);
    EXPECT_TRUE(panel->GetLine(0)->m_hidden);
    EXPECT_EQ(panel->GetLine(1)->m_rect.top(), panel->GetLine(0)->m_rect.top());
}

TEST_F(DataCtrlTest, ScrollBarWhenLinesOutgrowThePanel)
{
    for (int i = 0; i < 30; ++i)
        AddText(100 + i, kSourceKeyboard, QStringLiteral("T%1").arg(i));
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
    EXPECT_GT(panel->ContentExtent().height(), panel->height());
    EXPECT_GT(panel->ScrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(panel->ScrollArea()->verticalScrollBar()->singleStep(), 1);
    EXPECT_EQ(panel->ScrollArea()->verticalScrollBar()->pageStep(), 10);
}

} // namespace

namespace
{

TEST_F(DataCtrlTest, SymbolEntryOfItsCharacterAndFirstLabelOnlyLockedAfterTheFirstLabel)
{
    auto* symbol = new CSymbol;
    symbol->m_sourceKind = kSourceKeyboard;
    symbol->m_designValue = QStringLiteral("A");
    symbol->SetName(QStringLiteral("Sym"));
    g_ElementList.AddElement(symbol);
    CText* once = AddText(300, kSourceKeyboard, QStringLiteral("Once"));
    once->m_firstLabelOnly = true;
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetLineCount(), 2);
    auto* list = panel->findChild<QComboBox*>(QStringLiteral("5000"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 254 - 33 + 1);
    EXPECT_EQ(list->currentIndex(), 32);
    auto* edit = panel->findChild<QLineEdit*>(QStringLiteral("2001"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isEnabled());
    MessageRecorder messages;
    Print("1");
    ASSERT_EQ(Received(1).size(), 1u);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(list->isEnabled());
}

} // namespace

namespace
{

TEST_F(DataCtrlTest, SavesBareValuesAndTheQuantityIntoTheElementStore)
{
    CText* text = AddText(100, kSourceKeyboard, QStringLiteral("Name"));
    ASSERT_TRUE(g_DataTree.Rebuild());
    ASSERT_TRUE(m_doc.DoSave(m_dir.filePath(QStringLiteral("Store.labz"))));
    g_DatabaseLink.m_storeCopyQty = true;
    ASSERT_TRUE(g_DatabaseLink.OpenElementStore(m_doc, QString()));
    ASSERT_TRUE(g_DatabaseLink.AddStoreColumn(QStringLiteral("CopyQty")));
    ASSERT_TRUE(g_DatabaseLink.HasRecordset() || g_DatabaseLink.OpenRecordset() >= 0);
    ASSERT_TRUE(g_DatabaseLink.AddNew());
    CDataCtrl* panel = Open();
    ASSERT_NE(panel, nullptr);
    g_DataTree.SetInputValue(text, QStringLiteral("Kiwi"), 1, QString(), 1);
    m_view->GetPrintCtrl()->SetQuantityText(QStringLiteral("3"));
    MessageRecorder messages;
    QString key = QStringLiteral("unchanged");
    // No line is bound to the key field: the lookup succeeds without a value.
    EXPECT_TRUE(panel->GetLookupValue(key));
    EXPECT_EQ(key, QStringLiteral("unchanged"));
    ASSERT_TRUE(panel->SaveToElementStore());
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Name")), QStringLiteral("Kiwi"));
    EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("CopyQty")), QStringLiteral("3"));
    {
        MessageRecorder quiet;
        delete m_view;
        m_view = nullptr;
    }
    g_DatabaseLink.Close();
    g_DatabaseLink.m_storeCopyQty = false;
}

} // namespace
