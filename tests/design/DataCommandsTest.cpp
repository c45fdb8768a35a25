// The canvas's data commands: the entry order (32853) and the data graph
// (32873), through the main frame's command routing.
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "design/DesignView.h"
#include "model/ElementList.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "tests/common/TestSupport.h"
#include "variables/DataTree.h"
#include "variables/ui/DataTreeDlg.h"
#include "variables/ui/EntryListDlg.h"

namespace
{
class DataCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        m_frame = std::make_unique<CMainFrame>(&m_document);
        m_frame->show();
    }
    void TearDown() override
    {
        m_frame.reset();
        ResetLabelState();
    }
    CText* Text(const QString& name, int sourceKind)
    {
        auto* text = new CText;
        text->SetName(name);
        text->SetDataSource(sourceKind, QString());
        g_ElementList.AddElement(text);
        return text;
    }

    CSignData m_document;
    std::unique_ptr<CMainFrame> m_frame;
};
}

TEST_F(DataCommandsTest, EntryOrderMarksTheLabelOnlyOnOk)
{
    Text(QStringLiteral("Fixed"), kSourceFixed);
    m_frame->UpdateCommands();
    EXPECT_FALSE(m_frame->Command(32853)->isEnabled()) << "no element has a data source";
    EXPECT_FALSE(m_frame->SendCommand(32853));

    CText* a = Text(QStringLiteral("A"), kSourceKeyboard);
    CText* b = Text(QStringLiteral("B"), kSourceKeyboard);
    a->m_entryOrder = 7;
    b->m_entryOrder = 3;
    m_frame->UpdateCommands();
    ASSERT_TRUE(m_frame->Command(32853)->isEnabled());
    for (bool ok : { false, true }) {
        QWidget* owner = nullptr;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CEntryListDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            owner = dialog->parentWidget();
            ok ? dialog->accept() : dialog->reject();
        });
        ASSERT_TRUE(m_frame->SendCommand(32853));
        EXPECT_EQ(owner, m_frame->GetDesignView());
        EXPECT_EQ(m_document.IsModified(), ok);
    }
    EXPECT_EQ(b->m_entryOrder, 0);
    EXPECT_EQ(a->m_entryOrder, 1);
}

TEST_F(DataCommandsTest, DataGraphOpensWithoutOwnerWhenTheGraphHasNodes)
{
    m_frame->UpdateCommands();
    EXPECT_FALSE(m_frame->Command(32873)->isEnabled());
    Text(QStringLiteral("Entry"), kSourceKeyboard);
    ASSERT_TRUE(g_DataTree.Rebuild());
    m_frame->UpdateCommands();
    ASSERT_TRUE(m_frame->Command(32873)->isEnabled());
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CDataTreeDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->parentWidget() == nullptr && dialog->m_tree->topLevelItemCount() == 1;
        dialog->accept();
    });
    ASSERT_TRUE(m_frame->SendCommand(32873));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(m_document.IsModified());
}
