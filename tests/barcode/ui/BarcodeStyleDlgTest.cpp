#include "barcode/ui/BarcodeStyleDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "barcode/BarcodeStyle.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"

namespace {

using BarcodeStyleDlgTest = BarcodeTest;

// The widths and the ratio show in the operator's form; the width chosen is
// stored as the entry shows it.
TEST_F(BarcodeStyleDlgTest, ShowsTheStyleInPrinterDots)
{
    const struct {
        QLocale locale;
        const char* first;
        const char* second;
        const char* last;
        const char* ratio;
    } locales[] = {
        { QLocale::c(), "4.93", "9.85", "98.52", "3.00" },
        { QLocale(QLocale::German, QLocale::Germany), "4,93", "9,85", "98,52", "3,00" },
    };
    for (const auto& l : locales) {
        const ScopedNumberLocale shown(l.locale);
        tagBARCODESTYLE chosen = *g_BarcodeStyleList.Find("Standard", kStyleTwoWidth);
        CBarcodeStyleDlg dlg;
        dlg.SetStyle(&chosen);
        ASSERT_EQ(dlg.m_xDimension->count(), 20);
        EXPECT_EQ(dlg.m_xDimension->itemText(0), l.first);
        EXPECT_EQ(dlg.m_xDimension->itemText(1), l.second);
        EXPECT_EQ(dlg.m_xDimension->itemText(19), l.last);
        EXPECT_EQ(dlg.m_ratio->text(), l.ratio);
        dlg.m_xDimension->setCurrentIndex(0);
        dlg.accept();
        EXPECT_FLOAT_EQ(chosen.xDimension, 0.00493f);
        EXPECT_EQ(chosen.ratio, 300);
    }

    const ScopedNumberLocale shown(QLocale::c());
    tagBARCODESTYLE style = *g_BarcodeStyleList.Find("Standard", kStyleTwoWidth);
    CBarcodeStyleDlg dlg;
    dlg.SetStyle(&style);
    EXPECT_EQ(dlg.m_xDimension->currentIndex(), 2);
    EXPECT_TRUE(dlg.m_ratio->isEnabled());
    EXPECT_FALSE(dlg.m_name->isEnabled());
    EXPECT_EQ(dlg.m_description->text(), "15 mil X Dimension, Nominal 3:1 ratio");

    tagBARCODESTYLE module = *g_BarcodeStyleList.Find("Standard", kStyleModule);
    dlg.SetStyle(&module);
    EXPECT_FALSE(dlg.m_ratio->isEnabled());
}

TEST_F(BarcodeStyleDlgTest, RatioIsRoundedToTheNearestHundredth)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        QLocale locale;
        QString text;
        int ratio;
    } cases[] = { { QLocale::c(), "2.55", 255 }, { QLocale::c(), "2.5", 250 }, { QLocale::c(), "3.00", 300 },
        { QLocale::c(), "2.29", 229 }, { QLocale::c(), "x", -1 }, { QLocale::c(), "0", -1 }, { QLocale::c(), "", -1 },
        { QLocale::c(), "10", 1000 }, { QLocale::c(), "10.01", -1 }, { QLocale::c(), "1e300", -1 },
        { QLocale::c(), "inf", -1 }, { QLocale::c(), "nan", -1 }, { QLocale::c(), "2,5", 250 }, { german, "2,55", 255 },
        { german, "2.5", 250 }, { german, "3", 300 } };
    for (const Case& c : cases) {
        const ScopedNumberLocale shown(c.locale);
        EXPECT_EQ(CBarcodeStyleDlg::RatioFromText(c.text), c.ratio) << c.text.toStdString();
    }
    const ScopedNumberLocale shown(QLocale::c());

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
    for (const auto& [locale, text] :
        { std::pair { QLocale::c(), "Please enter the ratio of wide to narrow elements as a number, such as 2.50." },
            std::pair { QLocale(QLocale::German, QLocale::Germany),
                "Please enter the ratio of wide to narrow elements as a number, such as 2,50." } }) {
        const ScopedNumberLocale shown(locale);
        messages.Clear();
        bad.accept();
        EXPECT_EQ(messages.Ids(), std::vector<int> { 63163 });
        EXPECT_EQ(messages.Messages()[0].text, text);
    }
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
