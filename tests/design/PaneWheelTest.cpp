// The wheel over an element's pane scrolls the pane; a list or a number field
// under the pointer changes by the wheel only while it has the focus. The
// wheel is the window system's, as the operator's is: the test runs itself
// again on an X display of its own and turns the wheel there with xdotool.
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/MainFrame.h"
#include "design/Tab.h"
#include "model/ElementList.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "tests/common/LabelStock.h"
#include "tests/common/TestSupport.h"
#include "tests/common/XServer.h"
#include "tests/design/DesignTestSupport.h"

namespace
{
// A wait for a state ends when the state comes; its deadline is for a loaded machine.
constexpr int kWheelWaitMs = 60000;

class PaneWheelOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (ScreenChildDisplay().isEmpty())
            GTEST_SKIP() << "started only by PaneWheelTest.TheWheelScrollsThePane";
        ResetLabelState();
        SelectTestStock();
        InstallDesignForms();
        // A window lower than the text form's formatting page: the pane scrolls.
        m_frame = ShowFrame(m_document, 900, 480);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get(), kWheelWaitMs));
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get(), kWheelWaitMs));
    }
    void TearDown() override
    {
        m_frame.reset();
        SetRightPaneFactory(nullptr);
        ResetLabelState();
    }

    // How far the scroll areas around the widget are scrolled down.
    static int Scrolled(const QWidget* widget)
    {
        int sum = 0;
        for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
            if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w))
                sum += area->verticalScrollBar()->value();
        return sum;
    }
    // Whether some scroll area around the widget can still go down.
    static bool CanScrollDown(const QWidget* widget)
    {
        for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
            if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w))
                if (area->verticalScrollBar()->value() < area->verticalScrollBar()->maximum())
                    return true;
        return false;
    }
    // Turns the wheel one notch over the middle of the widget: down while the
    // pane can go down, else up.
    static void Wheel(QWidget* over)
    {
        const QPoint at = over->mapToGlobal(over->rect().center());
        QProcess tool;
        tool.start(QStringLiteral("xdotool"),
            { QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), CanScrollDown(over) ? QStringLiteral("5") : QStringLiteral("4") });
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    }

    CSignData m_document;
    std::unique_ptr<CMainFrame> m_frame;
};
}

TEST(PaneWheelTest, TheWheelScrollsThePane)
{
    if (!XServer::Installed() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "no X server (Xvfb) or no xdotool to turn the wheel on it";
    XServer server;
    ASSERT_TRUE(server.Start()) << "Xvfb did not start on a free display";
    EXPECT_TRUE(PassOnScreen(server.Display(), QStringLiteral("PaneWheelOnScreen.DISABLED_*")));
}

// A price's number format and decimals on the text form's formatting page:
// the wheel over them scrolls the pane and leaves them, and the price, as they
// were; once the operator is in the field, the wheel changes it.
TEST_F(PaneWheelOnScreen, DISABLED_AListOrNumberTakesTheWheelOnlyWithTheFocus)
{
    auto* price = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
    price->m_name = QStringLiteral("Price");
    price->m_origin = QPoint(100, 100);
    price->m_sourceKind = kSourceKeyboard;
    price->m_designText = QStringLiteral("5.81");
    price->m_numberFormat = 1;
    price->m_decimals = 2;
    price->ApplyProperties();
    ASSERT_TRUE(m_frame->ShowElementView(price));
    QWidget* pane = m_frame->GetRightPane();
    pane->findChild<CTab*>()->setCurrentIndex(1);
    auto* format = pane->findChild<QComboBox*>(QStringLiteral("1162"));
    auto* decimals = pane->findChild<QSpinBox*>(QStringLiteral("1646"));
    ASSERT_TRUE(format && decimals);
    ASSERT_TRUE(format->isEnabled() && decimals->isEnabled());

    const struct {
        QWidget* field;
        std::function<int()> value;
    } fields[] = {
        { format, [price] { return price->m_numberFormat; } },
        { decimals, [price] { return price->m_decimals; } },
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field->objectName().toStdString());
        for (QWidget* w = f.field->parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w))
                area->ensureWidgetVisible(f.field);
        const int value = f.value();
        const QByteArray text = price->m_text.toUtf8();
        const int scrolled = Scrolled(f.field);
        Wheel(f.field);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Scrolled(f.field) != scrolled; }, kWheelWaitMs)) << "the pane scrolls";
        EXPECT_EQ(f.value(), value);
        EXPECT_EQ(price->m_text.toUtf8(), text);
        EXPECT_FALSE(f.field->hasFocus()) << "the wheel gives no focus";

        f.field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.field->hasFocus(); }, kWheelWaitMs));
        Wheel(f.field);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.value() != value; }, kWheelWaitMs)) << "the field takes the wheel";
    }
}
