#include "printing/ui/FontSizeCombos.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include "printing/Printer.h"
#include "printing/PrinterFont.h"
#include "tests/common/TestSupport.h"

namespace {

QStringList Items(const QComboBox& box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

TEST(FontSizeCombos, BitmapFontsOfferTheirSizesAndOtherFontsASingleOne)
{
    ResetLabelState();
    const std::vector<tagPRINTERFONT>& fonts = BuiltinPrinterFonts();
    QComboBox size, magnification;
    size.addItem(QStringLiteral("stale"));

    // Font "A" on a model of font set 0: magnifications 1 to 10 in both boxes.
    FillFontSizeCombos(&fonts[0], &size, &magnification);
    const QStringList oneToTen = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    EXPECT_EQ(Items(size), oneToTen);
    EXPECT_EQ(Items(magnification), oneToTen);
    EXPECT_TRUE(size.isEnabled());

    // A Windows font (none) and the scalable font: one disabled "1"; an absent box is left alone.
    FillFontSizeCombos(nullptr, &size, nullptr);
    EXPECT_EQ(Items(size), QStringList({"1"}));
    EXPECT_FALSE(size.isEnabled());
    EXPECT_EQ(Items(magnification), oneToTen);
    FillFontSizeCombos(&fonts[8], nullptr, &magnification);
    EXPECT_EQ(Items(magnification), QStringList({"1"}));
    EXPECT_FALSE(magnification.isEnabled());
}

} // namespace
