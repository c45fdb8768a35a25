#include "barcode/ui/BarcodeStyleDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "barcode/BarcodeStyle.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"

namespace {

using BarcodeStyleDlgTest = BarcodeTest;

TEST_F(BarcodeStyleDlgTest, ShowsTheStyleInPrinterDots)
{
    tagBARCODESTYLE style = *g_BarcodeStyleList.Find("Standard", kStyleTwoWidth);
    CBarcodeStyleDlg dlg;
    dlg.SetStyle(&style);
    ASSERT_EQ(dlg.m_xDimension->count(), 20);
    EXPECT_EQ(dlg.m_xDimension->itemText(0), "4.93");
    EXPECT_EQ(dlg.m_xDimension->itemText(1), "9.85");
    EXPECT_EQ(dlg.m_xDimension->itemText(19), "98.52");
    EXPECT_EQ(dlg.m_xDimension->currentIndex(), 2);
    EXPECT_EQ(dlg.m_ratio->text(), "3.00");
    EXPECT_TRUE(dlg.m_ratio->isEnabled());
    EXPECT_FALSE(dlg.m_name->isEnabled());
    EXPECT_EQ(dlg.m_description->text(), "15 mil X Dimension, Nominal 3:1 ratio");

    tagBARCODESTYLE module = *g_BarcodeStyleList.Find("Standard", kStyleModule);
    dlg.SetStyle(&module);
    EXPECT_FALSE(dlg.m_ratio->isEnabled());
}

TEST_F(BarcodeStyleDlgTest, RatioIsRoundedToTheNearestHundredth)
{
    struct Case {
        QString text;
        int ratio;
    } cases[] = {{"2.55", 255}, {"2.5", 250}, {"3.00", 300}, {"2.29", 229}, {"x", -1}, {"0", -1}, {"", -1},
                 {"10", 1000}, {"10.01", -1}, {"1e300", -1}, {"inf", -1}, {"nan", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(CBarcodeStyleDlg::RatioFromText(c.text), c.ratio) << c.text.toStdString();

    tagBARCODESTYLE style = *g_BarcodeStyleList.Find("Standard", kStyleTwoWidth);
    CBarcodeStyleDlg dlg;
    dlg.SetStyle(&style);
    dlg.m_ratio->setText("2.55");
    dlg.m_xDimension->setCurrentIndex(3);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(style.ratio, 255);
    EXPECT_EQ(style.name, "Standard");
    EXPECT_FLOAT_EQ(style.xDimension, 0.01970f);
    EXPECT_EQ(style.userDefined, 1);
    EXPECT_EQ(style.adjustment, 0.0f);
}

TEST_F(BarcodeStyleDlgTest, NewStyleNeedsAFreeName)
{
    tagBARCODESTYLE style = *g_BarcodeStyleList.Find("Standard", kStyleTwoWidth);
    style.name.clear();
    style.description.clear();
    CBarcodeStyleDlg dlg;
    dlg.SetStyle(&style);
    EXPECT_TRUE(dlg.m_name->isEnabled());

    MessageRecorder messages;
    for (const QString& taken : {QString(), QStringLiteral("High density")}) {
        dlg.m_name->setText(taken);
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(messages.Ids(), (std::vector<int>{63158, 63158}));
    EXPECT_TRUE(style.name.isEmpty());

    // A name used only by another kind is free for this one.
    dlg.m_name->setText("EAN 100%");
    dlg.m_description->setText("Mine");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(style.name, "EAN 100%");
    EXPECT_EQ(style.description, "Mine");

    CBarcodeStyleDlg bad;
    tagBARCODESTYLE other = *g_BarcodeStyleList.Find("Standard", kStyleTwoWidth);
    bad.SetStyle(&other);
    bad.m_ratio->setText("wide");
    messages.Clear();
    bad.accept();
    EXPECT_EQ(messages.Ids(), std::vector<int>{63163});
    EXPECT_EQ(other.ratio, 300);
    EXPECT_EQ(other.userDefined, 0);
}

} // namespace

namespace {

TEST_F(BarcodeStyleDlgTest, WidthOutsideTheListIsKept)
{
    SetResolution(600);
    tagBARCODESTYLE style = *g_BarcodeStyleList.Find("ITF-14 120%", kStyleTwoWidth);
    CBarcodeStyleDlg dlg;
    dlg.SetStyle(&style);
    EXPECT_EQ(dlg.m_xDimension->currentIndex(), -1);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(style.xDimension, 0.0481889f);
    EXPECT_EQ(style.ratio, 250);
}

} // namespace
