#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QSet>

#include <gtest/gtest.h>

#include "model/LogFont.h"
#include "model/ui/FontPicker.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"

namespace
{

class FontPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_model.resolution = 203;
        for (int& flag : m_model.fontFlags)
            flag = 1;
        m_model.fontFlags[6] = 0; // no "G : 40 x 60"
        g_Printer.SetModel(&m_model);
        m_sizeBox.setEditable(true);
        m_style.addItems({ "Regular", "Italic", "Bold", "Bold Italic" });
        m_controls = { &m_list, &m_sizeBox, &m_height, &m_width, &m_style, &m_underline, &m_strike };
    }
    void TearDown() override { g_Printer.SetModel(nullptr); }

    static QStringList Items(const QListWidget& list)
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.item(i)->text();
        return out;
    }

    tagPRINTERDATA m_model;
    QListWidget m_list;
    QComboBox m_sizeBox, m_height, m_width, m_style;
    QCheckBox m_underline, m_strike;
    FontPickerControls m_controls;
};

} // namespace

// The sizes show, and are typed, in the operator's form.
TEST_F(FontPickerTest, PrinterFontsTheModelHasWithBitmapSizes)
{
    const struct {
        QLocale locale;
        const char* second;
        const char* typed;
        const char* snapped;
    } locales[] = {
        { QLocale::c(), "6.5", "13.4", "13.5" },
        { QLocale(QLocale::German, QLocale::Germany), "6,5", "13,4", "13,5" },
    };
    for (const auto& l : locales) {
        SCOPED_TRACE(l.locale.name().toStdString());
        const ScopedNumberLocale shown(l.locale);
        CLogFont font;
        font.SetPrinterFont(QStringLiteral("A :   5 x 9"), 2, 4);
        FontPicker::FillControls(font, false, m_controls);
        const QStringList names = Items(m_list);
        EXPECT_EQ(names.size(), 8);
        EXPECT_FALSE(names.contains(QStringLiteral("G : 40 x 60")));
        EXPECT_EQ(m_list.currentItem()->text(), QStringLiteral("A :   5 x 9"));
        ASSERT_EQ(m_sizeBox.count(), 10);
        EXPECT_EQ(m_sizeBox.itemText(0), QStringLiteral("3"));
        EXPECT_EQ(m_sizeBox.itemText(1), QLatin1String(l.second));
        EXPECT_EQ(m_sizeBox.currentIndex(), 2);
        EXPECT_EQ(m_height.count(), 10);
        EXPECT_TRUE(m_height.isEnabled());
        EXPECT_EQ(m_width.currentIndex(), 4);

        // A new face from the list takes the size typed in the box, snapped.
        m_list.setCurrentItem(m_list.findItems(QStringLiteral("0 : CG Triumvirate"), Qt::MatchExactly).first());
        m_sizeBox.setEditText(QLatin1String(l.typed));
        FontPicker::ApplyFaceSelection(font, m_controls);
        EXPECT_EQ(font.m_printerFont->name, QStringLiteral("0 : CG Triumvirate"));
        EXPECT_EQ(font.m_size, 135);
        EXPECT_EQ(m_sizeBox.currentText(), QLatin1String(l.snapped));
        EXPECT_FALSE(m_height.isEnabled());
        EXPECT_EQ(m_height.count(), 1);
    }
}

TEST_F(FontPickerTest, SystemFacesAndReadingTheControls)
{
    CLogFont font; // a printer font becomes a system font
    FontPicker::FillControls(font, true, m_controls);
    EXPECT_FALSE(font.IsPrinterFont());
    EXPECT_TRUE(Items(m_list).contains(QStringLiteral("Liberation Sans")));
    EXPECT_TRUE(Items(m_list).contains(QStringLiteral("Quorvane Ingred EV")));

    m_list.setCurrentItem(m_list.findItems(QStringLiteral("Liberation Serif"), Qt::MatchExactly).first());
    m_sizeBox.setEditText(QStringLiteral("12"));
    m_style.setCurrentIndex(3);
    m_underline.setChecked(true);
    FontPicker::ReadControls(font, 1, m_controls);
    EXPECT_EQ(font.m_logFont.lfFaceName, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(font.m_logFont.lfWeight, 700);
    EXPECT_EQ(font.m_logFont.lfItalic, 1);
    EXPECT_EQ(font.m_logFont.lfUnderline, 1);
    EXPECT_EQ(font.m_size, 120);

    FontPicker::FillControls(font, true, m_controls);
    EXPECT_EQ(m_list.currentItem()->text(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(m_style.currentIndex(), 3);
    EXPECT_EQ(m_sizeBox.count(), 25);
    EXPECT_EQ(m_sizeBox.currentText(), QStringLiteral("12"));
}

// Each face is listed once, whatever foundries make it, and every entry shows
// the picture of its kind: an outline face or a printer font.
TEST_F(FontPickerTest, EachFaceOnceWithThePictureOfItsKind)
{
    CLogFont font;
    FontPicker::FillControls(font, true, m_controls);
    const QStringList faces = Items(m_list);
    EXPECT_EQ(QSet<QString>(faces.begin(), faces.end()).size(), faces.size());
    for (const QString& family : QFontDatabase::families()) {
        const qsizetype foundry = family.indexOf(QLatin1String(" ["));
        if (foundry > 0 && QFontDatabase::isScalable(family) && !family.startsWith(QLatin1Char('@'))) {
            EXPECT_FALSE(faces.contains(family)) << family.toStdString();
            EXPECT_TRUE(faces.contains(family.left(foundry))) << family.toStdString();
        }
    }
    QImage outline;
    for (int i = 0; i < m_list.count(); ++i) {
        ASSERT_FALSE(m_list.item(i)->icon().isNull()) << faces[i].toStdString();
        outline = m_list.item(i)->icon().pixmap(14, 14).toImage();
    }
    font.SetPrinterFont(QStringLiteral("A :   5 x 9"), 2, 4);
    FontPicker::FillControls(font, false, m_controls);
    ASSERT_GT(m_list.count(), 0);
    for (int i = 0; i < m_list.count(); ++i)
        ASSERT_FALSE(m_list.item(i)->icon().isNull());
    EXPECT_NE(m_list.item(0)->icon().pixmap(14, 14).toImage(), outline) << "two kinds, two pictures";
}
