#include "model/ElementList.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "barcode/RoyalMail.h"
#include "app/core/Preferences.h"
#include "database/DatabaseLink.h"
#include "model/Background.h"
#include "model/Paper.h"
#include "model/SerialClasses.h"
#include "model/UndoCtrl.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"
#include "tests/model/TestElements.h"

namespace {

class ElementListTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLabelState(); }
    void TearDown() override { ResetLabelState(); }

    RectElement* Add(CRect r, const char* name, int kind = kKindBox)
    {
        auto* e = new RectElement(r, kind);
        e->SetName(QLatin1String(name));
        g_ElementList.AddElement(e);
        return e;
    }
};

TEST_F(ElementListTest, HitTestPrefersTheSmallestAndThenTheEarliest)
{
    RectElement* big = Add(CRect(0, 0, 100, 100), "Big");
    RectElement* a = Add(CRect(10, 10, 30, 30), "A");
    RectElement* b = Add(CRect(20, 20, 40, 40), "B");
    EXPECT_EQ(g_ElementList.HitTest(50, 50), big);
    EXPECT_EQ(g_ElementList.HitTest(25, 25), a) << "equal areas: the one drawn underneath";
    EXPECT_EQ(g_ElementList.HitTest(35, 35), b);
    EXPECT_EQ(g_ElementList.HitTest(500, 5), nullptr);
    EXPECT_EQ(g_ElementList.GetSmallest(), a);
    CElementList empty;
    EXPECT_EQ(empty.GetSmallest(), nullptr);

    // A selected element's handles count as part of it.
    a->SetSelectState(nullptr, 1);
    EXPECT_EQ(g_ElementList.HitTest(4, 4), a);
}

TEST_F(ElementListTest, CheckElementName)
{
    RectElement* own = Add(CRect(), "Price");
    Add(CRect(), "Weight");
    struct Case {
        QString name;
        bool ok;
        int message; // 0 for the reserved-word box
    };
    const Case cases[] = {
        {"  PRICE ", true, -1},  {"Price_2", true, -1}, {" 1abc", false, 63061}, {"a-b", false, 63061},
        {"weight", false, 63061}, {"", false, 63061},   {"left", false, 0},      {"Date", false, 0},
        {"left$", false, 63061}, {"Lefty", true, -1},
    };
    for (const auto& c : cases) {
        MessageRecorder rec;
        QString name = c.name;
        EXPECT_EQ(g_ElementList.CheckElementName(own, name), c.ok) << c.name.toStdString();
        EXPECT_EQ(name, c.name.trimmed());
        if (c.message < 0) {
            EXPECT_TRUE(rec.Empty());
        } else {
            ASSERT_EQ(rec.Messages().size(), 1u);
            EXPECT_EQ(rec.Messages()[0].stringId, c.message);
            if (c.message == 0) {
                EXPECT_EQ(rec.Messages()[0].text, name + QStringLiteral(" is a reserved word."));
            }
        }
    }
}

TEST_F(ElementListTest, FixedPartAndPrintedBounds)
{
    EXPECT_EQ(g_ElementList.GetPrintedBounds(), CRect(0, 0, 1, 1));
    Add(CRect(-50, -40, -10, -5), "Neg");
    EXPECT_EQ(g_ElementList.GetPrintedBounds(), CRect(-50, -40, 1, 1));

    ResetLabelState();
    Add(CRect(0, 0, 10, 10), "Fixed");
    Add(CRect(0, 0, 500, 10), "Hidden")->SetNoPrint(true);
    Add(CRect(0, 0, 10, 10), "Sourced")->SetDataSource(kSourceKeyboard, QString());
    std::vector<std::string> log;
    auto* region = new LoggedRegion(0, &log);
    region->SetBounds(CRect(0, 0, 20, 20));
    g_ElementList.AddElement(region);
    auto* auto1 = new LoggedRegion(1, &log);
    auto1->SetBounds(CRect(0, 0, 900, 900));
    g_ElementList.AddElement(auto1);
    EXPECT_EQ(g_ElementList.CountFixedElements(), 1);
    EXPECT_EQ(g_ElementList.GetPrintedBounds(), CRect(0, 0, 20, 20));

    ResetLabelState();
    Add(CRect(), "T")->SetDataSource(kSourceKeyboard, QString());
    EXPECT_EQ(g_ElementList.CountFixedElements(), 0) << "only data-sourced text: no fixed part";
}

TEST_F(ElementListTest, PrintElementsLaysRegionsOnTopAndSkipsAutomaticOnes)
{
    std::vector<std::string> log;
    auto* r0 = new LoggedRegion(0, &log);
    r0->SetName(QStringLiteral("R0"));
    r0->SetNoPrint(true); // regions print whatever their no-print flag
    g_ElementList.AddElement(r0);
    auto* r1 = new LoggedRegion(1, &log);
    r1->SetName(QStringLiteral("R1"));
    g_ElementList.AddElement(r1);
    Add(CRect(), "A")->log = &log;
    RectElement* hidden = Add(CRect(), "H");
    hidden->log = &log;
    hidden->SetNoPrint(true);
    Add(CRect(), "B")->log = &log;

    ASSERT_TRUE(g_ElementList.PrintElements(2, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"A:2", "B:2", "R0:2"}));

    log.clear();
    static_cast<RectElement*>(g_ElementList.FindByName(QStringLiteral("a")))->failPrint = true;
    EXPECT_FALSE(g_ElementList.PrintElements(1, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"A:1"})) << "the first failure ends the label";
    CElementList empty;
    EXPECT_TRUE(empty.PrintElements(1, 0));
}

TEST_F(ElementListTest, FactoryCreatesOnlyItsOwnClasses)
{
    MessageRecorder rec;
    EXPECT_EQ(g_ElementList.CreateElement(QStringLiteral("CBackground")), nullptr);
    EXPECT_EQ(g_ElementList.CreateElement(QStringLiteral("CRoyalMail")), nullptr);
    EXPECT_EQ(g_ElementList.CreateElement(QStringLiteral("CNothing")), nullptr);
    EXPECT_TRUE(rec.Empty());
    EXPECT_EQ(g_ElementList.GetCount(), 0);
    const char* factory[] = {"CLine", "CBox", "CText", "CImage", "CCode39", "CQRCode", "CSymbol", "CRegion",
                             "CArcText", "CUccEan128", "CGS1DataBar"};
    for (const char* name : factory) {
        CElement* e = g_ElementList.CreateElement(QLatin1String(name));
        ASSERT_TRUE(e) << name;
        EXPECT_STREQ(e->GetRuntimeClass()->m_className, name);
    }
    EXPECT_EQ(g_ElementList.GetCount(), 11);
}

TEST_F(ElementListTest, EveryElementClassCanBeDuplicated)
{
    for (const CRuntimeClass* cls : SerialClasses()) {
        if (!cls->IsDerivedFrom(CElement::Class()))
            continue;
        std::unique_ptr<CElement> original(static_cast<CElement*>(cls->CreateObject()));
        original->SetName(QStringLiteral("Orig"));
        original->SetDataSource(kSourceDatabase, QStringLiteral("Field"));
        std::unique_ptr<CElement> copy(DuplicateElement(original.get()));
        ASSERT_TRUE(copy) << cls->m_className;
        const char* expected = cls == CBackground::Class() ? "CImage" : cls->m_className;
        EXPECT_STREQ(copy->GetRuntimeClass()->m_className, expected);
        EXPECT_EQ(copy->GetName(), QStringLiteral("Orig"));
        EXPECT_EQ(copy->GetSourceName(), QStringLiteral("Field"));
    }
}

TEST_F(ElementListTest, ACopyThatRunsOutOfMemoryIsReported)
{
    UncopyableElement element(CRect(0, 0, 10, 10));
    MessageRecorder messages;
    EXPECT_EQ(DuplicateElement(&element), nullptr);
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63000 });
}

TEST_F(ElementListTest, DatabaseInputsFollowTheTable)
{
    // A real data source whose table has no column "Price".
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("items.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("itemsfixture"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Items (Code TEXT PRIMARY KEY, Name TEXT)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("itemsfixture"));
    MessageRecorder messages;
    g_DatabaseLink.SetKind(0);
    ASSERT_TRUE(g_DatabaseLink.Connect(file, true));
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("Items")));
    Add(CRect(), "A")->SetDataSource(kSourceDatabase, QStringLiteral("code"));
    Add(CRect(), "B")->SetDataSource(kSourceDatabase, QStringLiteral("Price"));
    const QString field = QStringLiteral("PRICE");
    EXPECT_TRUE(g_ElementList.HasDatabaseInput(&field));
    EXPECT_FALSE(g_ElementList.CheckDatabaseInputs());
    EXPECT_EQ(g_ElementList.FindByName(QStringLiteral("B"))->GetSourceKind(), kSourceKeyboard);
    EXPECT_EQ(g_ElementList.FindByName(QStringLiteral("A"))->GetSourceKind(), kSourceDatabase);
    EXPECT_TRUE(g_ElementList.CheckDatabaseInputs());
    EXPECT_FALSE(g_ElementList.HasDatabaseInput(&field));
    g_ElementList.DropDatabaseInputs();
    EXPECT_FALSE(g_ElementList.HasDatabaseInput(nullptr));
    EXPECT_TRUE(g_ElementList.HasKeyboardInput());
}

TEST_F(ElementListTest, RotateAllTurnsTheLabelAndUndoesInOneStep)
{
    g_Paper.m_current.width = 1000;
    g_Paper.m_current.height = 600;
    RectElement* e = Add(CRect(100, 50, 300, 150), "A");
    g_Printer.SetOrientation(2); // the caller flips the orientation first
    g_ElementList.RotateAll(nullptr);
    // Turned a quarter and moved so that it keeps its place on the turned label;
    // the shift is measured on the selected bounds, handles included.
    EXPECT_EQ(e->m_rect.Width(), 100);
    EXPECT_EQ(e->m_rect.Height(), 200);
    EXPECT_EQ(e->m_rect, CRect(50, 698, 150, 898));
    EXPECT_EQ(e->GetStateFlags(), 0);
    EXPECT_EQ(g_RotationAngle, 90) << "the preference gets its value back";

    ASSERT_TRUE(g_UndoCtrl.Undo(nullptr));
    EXPECT_EQ(g_Printer.GetOrientation(), 1);
    ASSERT_EQ(g_ElementList.GetCount(), 1);
    EXPECT_EQ(static_cast<RectElement*>(g_ElementList.GetAt(0))->m_rect, CRect(100, 50, 300, 150));
    EXPECT_FALSE(g_UndoCtrl.Undo(nullptr));
}

} // namespace
