#include <gtest/gtest.h>

#include <zint.h>

#include <memory>

#include "app/core/Preferences.h"
#include "barcode/Postnet.h"
#include "barcode/RoyalMail.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"

namespace {

using PostalTest = BarcodeTest;

template <class T> std::unique_ptr<T> MakePostal(const QString& data, bool checkDigit = true)
{
    auto b = std::make_unique<T>();
    b->m_checkDigit = checkDigit;
    b->m_data = data;
    b->Rebuild();
    return b;
}

bool Ink(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 255; }

// The bar kinds as the bitmap shows them, one digit per bar: for Postnet 1
// tall and 0 short; for Royal Mail 1 when the bar ascends plus 2 when it
// descends. Bars are 4 dots wide with 5-dot spaces at 203 dpi.
QString KindsInImage(const QImage& image, bool royalMail)
{
    // Every bar covers the Postnet short bar or the Royal Mail tracker.
    const int always = royalMail ? image.height() / 2 : image.height() - 1;
    QString kinds;
    for (int x = 0; x < image.width(); x += 9) {
        for (int dx = 0; dx < 4; ++dx)
            EXPECT_TRUE(Ink(image, x + dx, always)) << x;
        if (x + 4 < image.width()) {
            EXPECT_FALSE(Ink(image, x + 4, always)) << x;
        }
        const bool top = Ink(image, x, 0);
        const bool bottom = Ink(image, x, image.height() - 1);
        kinds += QChar(u'0' + (royalMail ? int(top) + 2 * int(bottom) : int(top)));
    }
    return kinds;
}

// The same from the independent encoder's rows: POSTNET draws its tall part
// in row 0; RM4SCC its ascenders in row 0, trackers in row 1, descenders in row 2.
QString KindsFromZint(int symbology, const QByteArray& data)
{
    const QStringList rows = ZintRows(symbology, data);
    QString kinds;
    if (rows.size() < 2)
        return kinds;
    const bool royalMail = symbology == BARCODE_RM4SCC;
    for (int x = 0; x < rows[1].size(); ++x) {
        if (rows[1][x] != QLatin1Char('1'))
            continue;
        const bool top = rows[0][x] == QLatin1Char('1');
        const bool bottom = royalMail && rows[2][x] == QLatin1Char('1');
        kinds += QChar(u'0' + int(top) + 2 * int(bottom));
    }
    return kinds;
}

TEST_F(PostalTest, ConstructorsTakeTheirRowsDefaults)
{
    CPostnet postnet;
    EXPECT_EQ(postnet.GetSymbology(), &g_SymbologyTable[12]);
    EXPECT_EQ(postnet.m_data, "12345");
    EXPECT_EQ(postnet.m_designValue, "12345");
    EXPECT_TRUE(postnet.m_checkDigit);
    EXPECT_FALSE(postnet.m_showText);
    EXPECT_EQ(postnet.m_barHeight, 50);
    EXPECT_EQ(postnet.m_textAlign, 0);
    ASSERT_NE(postnet.m_style, nullptr);
    EXPECT_EQ(postnet.m_style->kind, kStylePostal);
    EXPECT_FALSE(postnet.IsInvalid());
    EXPECT_TRUE(postnet.GetTextRun(0).m_text.isEmpty());

    CRoyalMail mail;
    EXPECT_EQ(mail.GetSymbology(), &g_SymbologyTable[23]);
    EXPECT_EQ(mail.m_data, "QQ123XY");
    EXPECT_FALSE(mail.m_showText);
    EXPECT_EQ(mail.m_textAlign, 1);
    EXPECT_FALSE(mail.IsInvalid());

    g_BarcodeType = 12;
    g_BarcodeCalcChecksum = 0;
    g_BarcodeShowHuman = 1;
    CPostnet preferred;
    EXPECT_FALSE(preferred.m_checkDigit);
    EXPECT_TRUE(preferred.m_showText);
    EXPECT_TRUE(CRoyalMail().m_checkDigit);
}

TEST_F(PostalTest, PostnetDigitsAndCheckDigit)
{
    struct Case {
        QString data;
        bool check;
        bool valid;
        QString checkChars;
        int bars;
    } cases[] = {
        {"12345", true, true, "5", 32},
        {"12345", false, true, "5", 27},
        {"1234 5678", true, true, "4", 2 + 9 * 5},
        {"1234-5678", true, false, {}, 0},
        {"1234567890123456789012345", true, true, "5", 2 + 26 * 5},
        {"12345678901234567890123456", true, false, {}, 0},
        {"", true, true, "0", 7},
        {"", false, true, "0", 2},
        {"12a", true, false, {}, 0},
        {"١٢", true, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        auto b = MakePostal<CPostnet>(c.data, c.check);
        EXPECT_EQ(b->IsInvalid(), !c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(b->m_checkChars, c.checkChars);
        EXPECT_EQ(int(b->m_pattern.size()), c.bars);
        EXPECT_EQ(b->m_dataPart, QString(c.data).remove(QLatin1Char(' ')));
    }
}

TEST_F(PostalTest, RoyalMailCharactersAndCheckCharacter)
{
    struct Case {
        QString data;
        bool valid;
        QString encoded;
    } cases[] = {
        {"QQ123XY", true, "QQ123XY5"},
        {"qq1 23xy", true, "QQ123XY5"},
        {"ZZZZZZ", true, "ZZZZZZZ"},
        {"", true, "Z"},
        {"SN34RD1A", true, "SN34RD1AK"},
        {"AB-1", false, {}},
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", true, "ABCDEFGHIJKLMNOPQRSTUVWXYM"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", false, {}},
        // No letter beyond ASCII may pass as a capital.
        {"ı", false, {}},
        {"é", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        // The check character does not depend on the check-digit flag.
        auto b = MakePostal<CRoyalMail>(c.data, false);
        EXPECT_EQ(b->IsInvalid(), !c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(b->m_encoded, c.encoded);
        EXPECT_EQ(b->m_checkChars, c.encoded.right(1));
        EXPECT_EQ(b->m_dataPart, c.encoded.chopped(1));
        EXPECT_EQ(int(b->m_pattern.size()), 2 + 4 * int(c.encoded.size()));
    }
}

// Neither reader that we have knows these codes: the bar kinds of the bitmap
// are compared with an encoder that this project did not write.
TEST_F(PostalTest, BarsMatchAnIndependentEncoder)
{
    for (const char* data : {"12345", "0123456789", "98765432109", "55555"}) {
        SCOPED_TRACE(data);
        auto b = MakePostal<CPostnet>(QString::fromLatin1(data));
        const QString theirs = KindsFromZint(BARCODE_POSTNET, data);
        ASSERT_FALSE(theirs.isEmpty());
        EXPECT_EQ(KindsInImage(b->GetSymbolImage(), false), theirs);
    }
    for (const char* data : {"QQ123XY", "0123456789", "ABCDEFGHIJKLM", "NOPQRSTUVWXYZ", "ZZZZZZ", "SN34RD1A"}) {
        SCOPED_TRACE(data);
        auto b = MakePostal<CRoyalMail>(QString::fromLatin1(data).toLower());
        const QString theirs = KindsFromZint(BARCODE_RM4SCC, data);
        ASSERT_FALSE(theirs.isEmpty());
        EXPECT_EQ(KindsInImage(b->GetSymbolImage(), true), theirs);
    }
}

TEST_F(PostalTest, FixedGeometryInDots)
{
    auto postnet = MakePostal<CPostnet>("12345");
    QImage img = postnet->GetSymbolImage();
    EXPECT_EQ(img.format(), QImage::Format_Mono);
    // 32 bars of 4 dots, 31 spaces of 5 dots; the tall bar 25 dots high.
    EXPECT_EQ(img.size(), QSize(32 * 4 + 31 * 5, 25));
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(Ink(img, x, 0), x < 4) << x;
    // The first bar of the 1 is short: 10 dots from the bottom.
    for (int y = 0; y < 25; ++y)
        EXPECT_EQ(Ink(img, 9, y), y >= 15) << y;
    EXPECT_EQ(postnet->m_barRect, CRect(0, 0, int(283 * 254.0 / 203 + 0.5), int(25 * 254.0 / 203 + 0.5)));

    auto mail = MakePostal<CRoyalMail>("0");
    img = mail->GetSymbolImage();
    // Start, four bars, check, stop; tracker 10 dots, each part 15.
    EXPECT_EQ(img.size(), QSize(10 * 4 + 9 * 5, 40));
    // The 0 begins with a tracker: from 15 dots down, 10 high.
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(Ink(img, 9, y), y >= 15 && y < 25) << y;

    SetResolution(300);
    postnet->Rebuild();
    EXPECT_EQ(postnet->GetSymbolImage().size(), QSize(32 * 6 + 31 * 8, 37));
}

TEST_F(PostalTest, TurnedAndGreyWhenNotPrinting)
{
    for (bool royalMail : {false, true}) {
        std::unique_ptr<CBarcode> b(royalMail ? static_cast<CBarcode*>(new CRoyalMail) : new CPostnet);
        const QSize upright = b->GetSymbolImage().size();
        const QRgb black = b->GetSymbolImage().pixel(0, 0);
        EXPECT_EQ(black, qRgb(0, 0, 0));
        b->m_noPrint = true;
        b->m_rotation = 90;
        b->m_barOrigin = QPoint(500, 100);
        b->Rebuild();
        const QImage& img = b->GetSymbolImage();
        EXPECT_EQ(img.size(), upright.transposed());
        // The start bar now runs along the top, at the right.
        EXPECT_EQ(img.pixel(img.width() - 1, 0), qRgb(192, 192, 192)) << royalMail;
        EXPECT_EQ(b->m_barRect.right, 500);
        EXPECT_EQ(b->m_barRect.top, 100);
    }
}

} // namespace
