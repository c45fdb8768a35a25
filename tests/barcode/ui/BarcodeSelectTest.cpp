#include "barcode/ui/BarcodeSelect.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include "barcode/Barcode.h"
#include "barcode/BarcodeFactory.h"
#include "platform/Help.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"

namespace {

class BarcodeSelectTest : public BarcodeTest {
protected:
    void TearDown() override
    {
        SetHelpHandler(nullptr);
        BarcodeTest::TearDown();
    }
    void Support(std::initializer_list<int> ids)
    {
        std::fill(std::begin(m_model.symbologyFlags), std::end(m_model.symbologyFlags), 0);
        for (int id : ids)
            m_model.symbologyFlags[id] = 1;
    }
    static QList<int> Ids(const CBarcodeSelect& dlg)
    {
        QList<int> ids;
        for (int i = 0; i < dlg.m_list->count(); ++i)
            ids << dlg.m_list->item(i)->data(Qt::UserRole).toInt();
        return ids;
    }
    static void Select(CBarcodeSelect& dlg, int id)
    {
        for (int i = 0; i < dlg.m_list->count(); ++i)
            if (dlg.m_list->item(i)->data(Qt::UserRole).toInt() == id)
                dlg.m_list->setCurrentRow(i);
    }
};

TEST_F(BarcodeSelectTest, ListsWhatTheModelPrintsInIdOrder)
{
    Support({0, 7, 9, 13, 24, 29, 31, 32});
    CBarcodeSelect dlg;
    // 13 is no listed row.
    EXPECT_EQ(Ids(dlg), (QList<int>{0, 7, 9, 24, 29, 31, 32}));
    EXPECT_EQ(dlg.m_list->currentItem()->text(), "Code39");
    EXPECT_EQ(dlg.GetSelectedId(), 0);
    ASSERT_NE(dlg.GetPreview(), nullptr);
    EXPECT_EQ(dlg.GetPreview()->GetSymbologyRow(), 0);

    g_Printer.SetModel(nullptr);
    CBarcodeSelect all;
    QList<int> listed;
    for (int id = 0; id < kSymbologyCount; ++id)
        if (g_SymbologyTable[id].listed)
            listed << id;
    EXPECT_EQ(Ids(all), listed);
}

TEST_F(BarcodeSelectTest, WithoutCode39TheFirstRowIsSelectedAndPreviewed)
{
    Support({9, 27, 32});
    CBarcodeSelect dlg;
    EXPECT_EQ(dlg.m_list->currentRow(), 0);
    EXPECT_EQ(dlg.GetSelectedId(), 9);
    ASSERT_NE(dlg.GetPreview(), nullptr);
    EXPECT_EQ(dlg.GetPreview()->GetSymbologyRow(), 9);
    EXPECT_TRUE(dlg.m_ok->isEnabled());

    Support({});
    CBarcodeSelect none;
    EXPECT_EQ(none.m_list->count(), 0);
    EXPECT_EQ(none.GetPreview(), nullptr);
    EXPECT_FALSE(none.m_ok->isEnabled());
}

TEST_F(BarcodeSelectTest, EverySelectionPreviewsItsClass)
{
    g_Printer.SetModel(nullptr);
    CBarcodeSelect dlg;
    dlg.resize(600, 300);
    for (int i = 0; i < dlg.m_list->count(); ++i) {
        dlg.m_list->setCurrentRow(i);
        const int id = dlg.m_list->item(i)->data(Qt::UserRole).toInt();
        ASSERT_NE(dlg.GetPreview(), nullptr) << id;
        EXPECT_EQ(dlg.GetPreview()->GetSymbologyRow(), id);
        QImage image(dlg.m_previewFrame->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        dlg.PaintPreview(p);
        p.end();
        int dark = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                dark += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(dark, 10) << id;
    }
    for (int id : {1, 13, 22, 23, 25, 26})
        EXPECT_EQ(NewBarcodeOfSymbology(id), nullptr);
}

TEST_F(BarcodeSelectTest, Itf14DisablesOkAndADoubleClickObeysIt)
{
    g_Printer.SetModel(nullptr);
    CBarcodeSelect dlg;
    dlg.show();
    Select(dlg, 29);
    EXPECT_EQ(dlg.GetSelectedId(), 29);
    EXPECT_FALSE(dlg.m_ok->isEnabled());
    EXPECT_TRUE(dlg.m_notice->isVisible());
    emit dlg.m_list->itemDoubleClicked(dlg.m_list->currentItem());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);

    Select(dlg, 32);
    EXPECT_TRUE(dlg.m_ok->isEnabled());
    EXPECT_FALSE(dlg.m_notice->isVisible());
    emit dlg.m_list->itemDoubleClicked(dlg.m_list->currentItem());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetSelectedId(), 32);
}

TEST_F(BarcodeSelectTest, HelpGoesToTheDialogsContext)
{
    std::vector<int> asked;
    SetHelpHandler([&](int context) { asked.push_back(context); });
    CBarcodeSelect dlg;
    EXPECT_EQ(dlg.OnHelpInfo(0), 98378);
    EXPECT_EQ(dlg.OnHelpInfo(5), 5);
    EXPECT_EQ(asked, (std::vector<int>{98378, 5}));
}

} // namespace
