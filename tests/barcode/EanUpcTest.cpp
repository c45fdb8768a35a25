#include <gtest/gtest.h>

#include <zint.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

#include "barcode/Code39.h"
#include "barcode/Ean13.h"
#include "barcode/Ean8.h"
#include "barcode/MS7.h"
#include "barcode/UpcA.h"
#include "barcode/UpcE.h"
#include "barcode/UpcESys1.h"
#include "model/LogFont.h"
#include "platform/Archive.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"

namespace {

using EanUpcTest = BarcodeTest;

// A new element of the class, with the add-on and the data given, built.
std::unique_ptr<CBarcode> MakeEanUpc(const char* className, const QString& data = QString(), int addOn = 0)
{
    std::unique_ptr<CObject> made(FindRegisteredClass(QString::fromLatin1(className))->CreateObject());
    std::unique_ptr<CBarcode> b(static_cast<CBarcode*>(made.release()));
    if (addOn) {
        EXPECT_TRUE(b->SetAddOn(addOn));
    }
    if (!data.isNull()) {
        b->m_data = data;
        b->m_designValue = data;
    }
    b->Rebuild();
    return b;
}

// Modules of a pattern, one character per module ('1' dark).
QString PatternModules(const std::vector<quint8>& pattern)
{
    QString out;
    for (size_t i = 0; i < pattern.size(); ++i)
        out += QString((pattern[i] & 3) + 1, i % 2 == 0 ? QLatin1Char('1') : QLatin1Char('0'));
    return out;
}

// The number set of each digit (space first): set A has an odd number of dark modules.
QString Sets(const std::vector<quint8>& pattern, size_t first, int digits, int stride)
{
    QString out;
    for (int i = 0; i < digits; ++i) {
        const size_t at = first + size_t(i * stride);
        const int dark = (pattern[at + 1] & 3) + 1 + (pattern[at + 3] & 3) + 1;
        out += dark % 2 ? QLatin1Char('A') : QLatin1Char('B');
    }
    return out;
}

int FontHeight(const CBarcode& b, int run) { return b.GetTextRun(run).GetFont()->m_logFont.lfHeight; }

QString Runs(const CBarcode& b)
{
    QStringList runs;
    for (int i = 0; i < 4; ++i)
        runs << b.GetTextRun(i).m_text;
    return runs.join(QLatin1Char('|'));
}

TEST_F(EanUpcTest, ConstructorsTakeTheirRowsDefaultsAndFonts)
{
    const auto& fonts = g_Printer.GetPrinterFonts();
    ASSERT_GE(fonts.size(), 5u);
    CLogFont ocrB, base;
    ocrB.SetWindowsFont(fonts[4].screenFont, 10);
    base.SetWindowsFont(fonts[0].screenFont, 9.5);
    struct Row {
        const char* cls;
        int id;
        QString sample;
        int height;
        const CLogFont* font;
    } rows[] = {
        {"CEan13", 9, "501234567890", 228, &ocrB}, {"CEan8", 8, "1234567", 228, &ocrB},
        {"CUpcA", 10, "01234567890", 228, &ocrB},  {"CUpcE", 11, "012345", 228, &ocrB},
        {"CUpcESys1", 26, "012345", 228, &base},   {"CMS7", 25, "012345", 230, &base},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cls);
        std::unique_ptr<CBarcode> b = MakeEanUpc(r.cls);
        EXPECT_EQ(b->GetSymbologyRow(), r.id);
        EXPECT_EQ(b->m_data, r.sample);
        EXPECT_EQ(b->m_designValue, r.sample);
        EXPECT_EQ(b->m_styleName, "EAN 100%");
        ASSERT_NE(b->m_style, nullptr);
        EXPECT_EQ(b->m_style->kind, kStyleEanUpc);
        EXPECT_EQ(b->m_barHeight, r.height);
        EXPECT_TRUE(b->m_checkDigit);
        EXPECT_TRUE(b->m_showText);
        EXPECT_EQ(b->m_textAlign, 1);
        EXPECT_FALSE(b->IsInvalid());
        EXPECT_EQ(b->GetAddOn(), nullptr);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(b->GetTextRun(i).GetFont()->m_logFont.lfFaceName, r.font->m_logFont.lfFaceName) << i;
            // UPC-E System-1 shows its number system and check digit smaller.
            if (r.id != 26 || i == 1 || i == 3) {
                EXPECT_EQ(FontHeight(*b, i), r.font->m_logFont.lfHeight) << i;
            }
        }
    }

    // Without a printer model the designer still draws at a common resolution.
    g_Printer.SetModel(nullptr);
    for (const Row& r : rows) {
        std::unique_ptr<CBarcode> b = MakeEanUpc(r.cls);
        EXPECT_FALSE(b->IsInvalid()) << r.cls;
        EXPECT_EQ(b->m_moduleWidths[kNarrowSpace], 3) << r.cls;
    }
}

TEST_F(EanUpcTest, ValidationCheckDigitsAndTexts)
{
    struct Case {
        const char* cls;
        QString data;
        int addOn;
        QString encoded;     // empty: refused
        QString dataPart;
        QString runs;        // the four runs' texts
        QString addOnDigits;
    } cases[] = {
        {"CEan13", "501234567890", 0, "5012345678900", "501234567890", "5|012345|678900|", ""},
        {"CEan13", "5012345678901", 0, "5012345678900", "501234567890", "5|012345|678900|", ""},
        {"CEan13", "501234567890X", 0, "5012345678900", "501234567890", "5|012345|678900|", ""},
        {"CEan13", "50123456789", 0, "", "", "|||", ""},
        {"CEan13", "50123456789012", 0, "", "", "|||", ""},
        {"CEan13", "5012345X7890", 0, "", "", "|||", ""},
        {"CEan13", "50123456789012", 2, "5012345678900", "501234567890", "5|012345|678900|", "12"},
        {"CEan13", "501234567890312345", 5, "5012345678900", "501234567890", "5|012345|678900|", "12345"},
        {"CEan13", "5012345678901", 2, "", "", "|||", ""},
        {"CEan13", "5012345678901A", 2, "", "", "|||", ""},
        {"CEan13", "1", 2, "", "", "|||", ""},
        {"CEan8", "1234567", 0, "12345670", "1234567", "|1234|5670|", ""},
        {"CEan8", "12345678", 0, "12345670", "1234567", "|1234|5670|", ""},
        {"CEan8", "1234567X", 0, "", "", "|||", ""},
        {"CEan8", "123456", 0, "", "", "|||", ""},
        {"CEan8", "123456712", 2, "12345670", "1234567", "|1234|5670|", "12"},
        {"CUpcA", "01234567890", 0, "012345678905", "01234567890", "0|12345|67890|5", ""},
        {"CUpcA", "01234567890X", 0, "012345678905", "01234567890", "0|12345|67890|5", ""},
        {"CUpcA", "0123456789", 0, "", "", "|||", ""},
        {"CUpcA", "0123456789A", 0, "", "", "|||", ""},
        {"CUpcA", "0123456789012345", 5, "012345678905", "01234567890", "0|12345|67890|5", "12345"},
        {"CUpcE", "012345", 0, "0123457", "012345", "0|012345|7|", ""},
        {"CUpcE", "0123457", 0, "", "", "|||", ""},
        {"CUpcE", "01234", 0, "", "", "|||", ""},
        {"CUpcE", "01234512", 2, "0123457", "012345", "0|012345|7|", "12"},
        {"CUpcE", "123400", 0, "1234000", "123400", "0|123400|0|", ""},
        {"CUpcE", "123453", 0, "1234531", "123453", "0|123453|1|", ""},
        {"CUpcE", "123454", 0, "1234543", "123454", "0|123454|3|", ""},
        {"CUpcESys1", "012345", 0, "0123454", "012345", "1|012345|4|", ""},
        {"CMS7", "012345", 0, "00123457", "0012345", "M|0123 457|S|", ""},
        {"CMS7", "0123456", 0, "00123457", "0012345", "M|0123 457|S|", ""},
        {"CMS7", "01234", 0, "", "", "|||", ""},
        {"CMS7", "01234x", 0, "", "", "|||", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 +%3").arg(c.cls, c.data).arg(c.addOn).toStdString());
        std::unique_ptr<CBarcode> b = MakeEanUpc(c.cls, c.data, c.addOn);
        EXPECT_EQ(b->IsInvalid(), c.encoded.isEmpty());
        EXPECT_EQ(Runs(*b), c.runs);
        if (c.addOn) {
            EXPECT_EQ(b->GetAddOn()->GetDigits(), c.addOnDigits);
            EXPECT_EQ(b->GetAddOn()->GetTextRun().m_text, c.addOnDigits);
        }
        if (c.encoded.isEmpty())
            continue;
        EXPECT_EQ(b->m_encoded, c.encoded);
        EXPECT_EQ(b->m_dataPart, c.dataPart);
        EXPECT_EQ(b->m_checkChars, c.encoded.right(1));
        EXPECT_EQ(b->m_data, c.data);
    }
}

TEST_F(EanUpcTest, ParitiesChooseTheNumberSets)
{
    // EAN-13: the first digit picks the sets of digits 2 to 7.
    EXPECT_EQ(Sets(MakeEanUpc("CEan13", "501234567890")->m_pattern, 3, 6, 4), "ABBAAB");
    EXPECT_EQ(Sets(MakeEanUpc("CEan13", "101234567890")->m_pattern, 3, 6, 4), "AABABB");
    EXPECT_EQ(Sets(MakeEanUpc("CEan13", "001234567890")->m_pattern, 3, 6, 4), "AAAAAA");
    // UPC-E: check digit 7 gives parity value 21, set B for digits 1, 3 and 5;
    // number system 1 takes the opposite sets (its check digit 4: value 13).
    EXPECT_EQ(Sets(MakeEanUpc("CUpcE", "012345")->m_pattern, 3, 6, 4), "BABABA");
    EXPECT_EQ(Sets(MakeEanUpc("CUpcESys1", "012345")->m_pattern, 3, 6, 4), "ABAABB");
    // Add-ons: 12 mod 4 = 0 gives A, A; 12345 has check value 1, parity value 5.
    EXPECT_EQ(Sets(MakeEanUpc("CEan13", "50123456789012", 2)->GetAddOn()->GetPattern(), 3, 2, 6), "AA");
    EXPECT_EQ(Sets(MakeEanUpc("CEan13", "50123456789013", 2)->GetAddOn()->GetPattern(), 3, 2, 6), "AB");
    EXPECT_EQ(Sets(MakeEanUpc("CEan13", "50123456789014", 2)->GetAddOn()->GetPattern(), 3, 2, 6), "BA");
    EXPECT_EQ(Sets(MakeEanUpc("CEan13", "50123456789012345", 5)->GetAddOn()->GetPattern(), 3, 5, 6), "BABAA");

    // Entries and modules of each member.
    struct Size {
        const char* cls;
        size_t entries;
        int modules;
    } sizes[] = {{"CEan13", 59, 95}, {"CEan8", 43, 67}, {"CUpcA", 59, 95},
                 {"CUpcE", 33, 51},  {"CUpcESys1", 33, 51}, {"CMS7", 43, 67}};
    for (const Size& s : sizes) {
        std::unique_ptr<CBarcode> b = MakeEanUpc(s.cls);
        EXPECT_EQ(b->m_pattern.size(), s.entries) << s.cls;
        EXPECT_EQ(PatternModules(b->m_pattern).size(), s.modules) << s.cls;
    }
    EXPECT_EQ(MakeEanUpc("CEan8", "123456712", 2)->GetAddOn()->GetPattern().size(), 13u);
    EXPECT_EQ(MakeEanUpc("CEan8", "123456712345", 5)->GetAddOn()->GetPattern().size(), 31u);
}

// This program encodes the family itself; an encoder it did not write agrees
// module for module. Its add-on gap differs (7 or 9 modules, ours 8), so the
// main symbol and the add-on are compared part by part.
TEST_F(EanUpcTest, ModulesMatchAnIndependentEncoder)
{
    struct Case {
        const char* cls;
        QString data;
        int addOn;
        int zintSymbology;
        QByteArray zintData;
    } cases[] = {
        {"CEan13", "501234567890", 0, BARCODE_EANX, "501234567890"},
        {"CEan13", "978020137962", 0, BARCODE_EANX, "978020137962"},
        {"CEan13", "50123456789012", 2, BARCODE_EANX, "501234567890+12"},
        {"CEan13", "50123456789099", 2, BARCODE_EANX, "501234567890+99"},
        {"CEan13", "50123456789012345", 5, BARCODE_EANX, "501234567890+12345"},
        {"CEan13", "50123456789086104", 5, BARCODE_EANX, "501234567890+86104"},
        {"CEan8", "1234567", 0, BARCODE_EANX, "1234567"},
        {"CEan8", "9638507", 0, BARCODE_EANX, "9638507"},
        {"CEan8", "123456705", 2, BARCODE_EANX, "1234567+05"},
        {"CUpcA", "01234567890", 0, BARCODE_UPCA, "01234567890"},
        {"CUpcA", "72527270270", 0, BARCODE_UPCA, "72527270270"},
        {"CUpcA", "0123456789012", 2, BARCODE_UPCA, "01234567890+12"},
        {"CUpcA", "0123456789054321", 5, BARCODE_UPCA, "01234567890+54321"},
        {"CUpcE", "012345", 0, BARCODE_UPCE, "012345"},
        {"CUpcE", "123400", 0, BARCODE_UPCE, "123400"},
        {"CUpcE", "654323", 0, BARCODE_UPCE, "654323"},
        {"CUpcE", "987654", 0, BARCODE_UPCE, "987654"},
        {"CUpcE", "01234567", 2, BARCODE_UPCE, "012345+67"},
        {"CUpcE", "01234590210", 5, BARCODE_UPCE, "012345+90210"},
        {"CUpcESys1", "012345", 0, BARCODE_UPCE, "1012345"},
        {"CUpcESys1", "654321", 0, BARCODE_UPCE, "1654321"},
        {"CMS7", "123456", 0, BARCODE_EANX, "0123456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zintData.toStdString());
        std::unique_ptr<CBarcode> b = MakeEanUpc(c.cls, c.data, c.addOn);
        ASSERT_FALSE(b->IsInvalid());
        const QString theirs = ZintModules(c.zintSymbology, c.zintData);
        ASSERT_FALSE(theirs.isEmpty());
        const QString main = PatternModules(b->m_pattern);
        EXPECT_EQ(main, theirs.left(main.size()));
        if (!c.addOn) {
            EXPECT_EQ(main.size(), theirs.size());
            continue;
        }
        const QString addOn = PatternModules(b->GetAddOn()->GetPattern());
        EXPECT_EQ(addOn, theirs.right(addOn.size()));
        // Between them, theirs holds only light modules.
        const QString gap = theirs.mid(main.size(), theirs.size() - main.size() - addOn.size());
        EXPECT_FALSE(gap.contains(QLatin1Char('1')));
        EXPECT_GE(gap.size(), 7);
    }
}

// The element as the canvas draws it (symbol, add-on, digits), read by
// decoders that this project did not write, at two resolutions and every
// rotation.
TEST_F(EanUpcTest, DecodersReadTheElementAsDrawn)
{
    struct Case {
        const char* cls;
        QString data;
        int addOn;
        QStringList read; // what the reader reports, the add-on as its own entry
    } cases[] = {
        {"CEan13", "501234567890", 0, {"EAN-13 5012345678900"}},
        {"CEan13", "50123456789012", 2, {"EAN-13 5012345678900", "EAN-2 12"}},
        {"CEan13", "50123456789086104", 5, {"EAN-13 5012345678900", "EAN-5 86104"}},
        {"CEan8", "1234567", 0, {"EAN-8 12345670"}},
        {"CEan8", "123456799", 2, {"EAN-8 12345670", "EAN-2 99"}},
        {"CUpcA", "01234567890", 0, {"UPC-A 012345678905"}},
        {"CUpcA", "0123456789012345", 5, {"UPC-A 012345678905", "EAN-5 12345"}},
        {"CUpcE", "012345", 0, {"UPC-E 00123457"}},
        {"CUpcE", "65432103", 2, {"UPC-E 06543217", "EAN-2 03"}},
        {"CUpcE", "01234512345", 5, {"UPC-E 00123457", "EAN-5 12345"}},
        {"CMS7", "012345", 0, {"EAN-8 00123457"}},
    };
    for (int dpi : {203, 300}) {
        SetResolution(dpi);
        for (int rotation : {0, 90, 180, 270}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(QStringLiteral("%1 %2 at %3 dpi, %4 degrees")
                                 .arg(c.cls, c.data).arg(dpi).arg(rotation).toStdString());
                std::unique_ptr<CBarcode> b = MakeEanUpc(c.cls, c.data, c.addOn);
                b->m_rotation = rotation;
                b->Rebuild();
                QStringList read;
                for (const QString& entry : DecodeAllWithZbar(DrawAtPrinterDots(*b)))
                    if (!entry.startsWith(QLatin1String("COMPOSITE")))
                        read << entry.trimmed();
                QStringList expected = c.read;
                read.sort();
                expected.sort();
                EXPECT_EQ(read, expected);
            }
            // The first reader does not know UPC-E of number system 1; the second does.
            std::unique_ptr<CBarcode> sys1 = MakeEanUpc("CUpcESys1");
            sys1->m_rotation = rotation;
            sys1->Rebuild();
            QString format;
            EXPECT_EQ(DecodeWithZxing(DrawAtPrinterDots(*sys1), &format), "10123454") << dpi << " " << rotation;
            EXPECT_EQ(format, "UPC-E");
        }
    }
}

TEST_F(EanUpcTest, BitmapMarginsAndGuardBars)
{
    struct Case {
        const char* cls;
        QString data;
        int addOn;
        int leading, modules, trailing; // module widths of the bitmap
        int ext203, ext300;
    } cases[] = {
        {"CEan13", "501234567890", 0, 11, 95, 7, 13, 19},
        {"CEan13", "50123456789012", 2, 11, 95, 0, 13, 19},
        {"CUpcA", "01234567890", 0, 9, 95, 9, 13, 20},
        {"CUpcA", "01234567890123", 2, 9, 95, 0, 13, 20},
        {"CUpcE", "012345", 0, 9, 51, 7, 13, 20},
        {"CUpcE", "01234512", 2, 9, 51, 7, 13, 20},
        {"CUpcESys1", "012345", 0, 9, 51, 7, 13, 20},
        {"CEan8", "1234567", 0, 0, 67, 0, 13, 19},
        {"CEan8", "123456712", 2, 0, 67, 0, 13, 19},
    };
    for (int dpi : {203, 300}) {
        SetResolution(dpi);
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 +%2 at %3").arg(c.cls).arg(c.addOn).arg(dpi).toStdString());
            std::unique_ptr<CBarcode> b = MakeEanUpc(c.cls, c.data, c.addOn);
            const int w = b->m_moduleWidths[kNarrowSpace];
            EXPECT_EQ(w, dpi == 203 ? 3 : 4);
            const int ext = dpi == 203 ? c.ext203 : c.ext300;
            const int shortHeight = int(dpi * 228 / 254.0 + 0.5);
            const QImage& img = b->GetSymbolImage();
            EXPECT_EQ(img.width(), (c.leading + c.modules + c.trailing) * w);
            EXPECT_EQ(img.height(), b->GetTotalHeightDots() + ext);

            // The left guard bar reaches ext further down than the first data bar.
            auto darkRows = [&img](int x) {
                int n = 0;
                for (int y = 0; y < img.height(); ++y)
                    n += qGray(img.pixel(x, y)) == 0;
                return n;
            };
            const int guardX = c.leading * w;
            int dataX = guardX;
            for (int i = 0; i < 4; ++i)
                dataX += b->m_moduleWidths[b->m_pattern[size_t(i)]];
            EXPECT_EQ(qGray(img.pixel(guardX - 1 < 0 ? 0 : guardX - 1, 0)), c.leading ? 255 : 0);
            EXPECT_EQ(darkRows(guardX), shortHeight + ext);
            EXPECT_EQ(darkRows(dataX), shortHeight);

            // The digits' tops lie 1.3 mm above the guard bars' bottom (under
            // them for System-1).
            const CRect& r = b->m_barRect;
            const int v = QLatin1String(c.cls) == QLatin1String("CUpcESys1") ? 0 : -13;
            EXPECT_EQ(r.Height(), int(img.height() * 254.0 / dpi + 0.5));
            EXPECT_EQ(b->GetTextRun(1).m_y, r.bottom + v);
            EXPECT_EQ(b->m_textRect.bottom, r.bottom + v + FontHeight(*b, 1));

            if (c.addOn) {
                // The add-on's bars are 86 % of the guard bars, its gaps 8 and 12 modules.
                const CEanAddOn* a = b->GetAddOn();
                EXPECT_EQ(a->GetImage().height(), int((shortHeight + ext) * 0.86 + 0.5));
                EXPECT_EQ(a->GetLeftGap(), 8 * w);
                EXPECT_EQ(a->GetRightMargin(), 12 * w);
                EXPECT_EQ(a->GetImage().width(),
                          (8 + 12 + PatternModules(a->GetPattern()).size()) * w);
                EXPECT_EQ(qGray(a->GetImage().pixel(8 * w, 0)), 0);
                EXPECT_EQ(qGray(a->GetImage().pixel(8 * w, a->GetImage().height() - 1)), 0);
                EXPECT_EQ(qGray(a->GetImage().pixel(8 * w - 1, 0)), 255);
            }
        }
    }
}

TEST_F(EanUpcTest, AddOnStandsBesideTheBarsAtEveryRotation)
{
    for (int rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotation);
        std::unique_ptr<CBarcode> b = MakeEanUpc("CEan13", "50123456789012345", 5);
        b->m_barOrigin = QPoint(1000, 1000);
        b->m_rotation = rotation;
        b->Rebuild();
        // The add-on's bars are painted with the element's.
        b->MakeCurrent(true);
        const CRect& r = b->m_barRect;
        const CEanAddOn* a = b->GetAddOn();
        const CRect& ar = a->GetRect();
        const CRect& t = a->GetTextRect();
        const QImage& img = a->GetImage();
        EXPECT_EQ(ar.Width(), int(img.width() * 254.0 / 203 + 0.5));
        EXPECT_EQ(ar.Height(), int(img.height() * 254.0 / 203 + 0.5));
        const int h = a->GetTextRun().GetFont()->m_logFont.lfHeight;
        const int wd = (a->GetTextRun().GetWidth() + 5) / 10;
        switch (rotation) {
        case 0: // right of the bars, bottoms aligned, digits above
            EXPECT_EQ(QPoint(ar.left, ar.bottom), QPoint(r.right, r.bottom));
            EXPECT_EQ(t, CRect(ar.left + a->GetCentre() - wd / 2, ar.top - h, ar.left + a->GetCentre() - wd / 2 + wd,
                               ar.top));
            break;
        case 90:
            EXPECT_EQ(QPoint(ar.left, ar.top), QPoint(r.left, r.bottom));
            EXPECT_EQ(t, CRect(ar.right, ar.top + a->GetCentre() - wd / 2, ar.right + h,
                               ar.top + a->GetCentre() - wd / 2 + wd));
            break;
        case 180:
            EXPECT_EQ(QPoint(ar.right, ar.top), QPoint(r.left, r.top));
            EXPECT_EQ(t, CRect(ar.right - a->GetCentre() + wd / 2 - wd, ar.bottom,
                               ar.right - a->GetCentre() + wd / 2, ar.bottom + h));
            break;
        case 270:
            EXPECT_EQ(QPoint(ar.right, ar.bottom), QPoint(r.right, r.top));
            EXPECT_EQ(t, CRect(ar.left - h, ar.bottom - a->GetCentre() + wd / 2 - wd, ar.left,
                               ar.bottom - a->GetCentre() + wd / 2));
            break;
        }
        // The bar origin stays the outer corner of the main symbol.
        const QPoint corner(rotation == 90 || rotation == 180 ? r.right : r.left,
                            rotation == 180 || rotation == 270 ? r.bottom : r.top);
        EXPECT_EQ(corner, QPoint(1000, 1000));
        b->RecalcBounds(nullptr);
        EXPECT_EQ(b->m_bounds, CRect::Union(CRect::Union(CRect::Union(r, b->m_textRect), ar), t));
    }
}

TEST_F(EanUpcTest, TextRunsFollowThePlacementRule)
{
    // Rotation 0: run 2 of EAN-13 centred on the left half, run 4 of UPC-A
    // ending at the check-digit edge, UPC-E's check digit at the bitmap's end.
    std::unique_ptr<CBarcode> ean = MakeEanUpc("CEan13");
    const auto* e13 = static_cast<CEan13*>(ean.get());
    // 11 + 3 modules before the left digits, 42 modules of them, at 3 dots.
    EXPECT_EQ(e13->m_leftCentre, int((14 * 3 + 42 * 3 / 2) * 254.0 / 203 + 0.5));
    const int wd2 = (ean->GetTextRun(1).GetWidth() + 5) / 10;
    EXPECT_EQ(ean->GetTextRun(1).m_x, ean->m_barRect.left + e13->m_leftCentre - wd2 / 2);
    EXPECT_EQ(ean->GetTextRun(0).m_x, ean->m_barRect.left);

    std::unique_ptr<CBarcode> upca = MakeEanUpc("CUpcA");
    const auto* a = static_cast<CUpcA*>(upca.get());
    EXPECT_EQ(a->m_checkDigitEdge, upca->m_barRect.Width());
    const int wd4 = (upca->GetTextRun(3).GetWidth() + 5) / 10;
    EXPECT_EQ(upca->GetTextRun(3).m_x + wd4, upca->m_barRect.right);
    // With an add-on the check digit keeps its place, 9 modules after the guard.
    std::unique_ptr<CBarcode> upcaAddOn = MakeEanUpc("CUpcA", "0123456789012", 2);
    EXPECT_EQ(static_cast<CUpcA*>(upcaAddOn.get())->m_checkDigitEdge, a->m_checkDigitEdge);
    EXPECT_LT(upcaAddOn->m_barRect.right, upcaAddOn->GetTextRun(3).m_x + wd4);

    // At 90 degrees the rotation-0 layout is turned clockwise.
    upca->m_barOrigin = QPoint(800, 100);
    upca->m_rotation = 90;
    upca->Rebuild();
    const CRect& r = upca->m_barRect;
    const int h = FontHeight(*upca, 3);
    EXPECT_EQ(upca->GetTextRun(3).m_x, r.left + 13);
    EXPECT_EQ(upca->GetTextRun(3).m_y, r.top + a->m_checkDigitEdge - wd4);
    EXPECT_EQ(upca->m_textRect.left, r.left + 13 - h);

    // UPC-E System-1: number system and check digit three quarters as high,
    // all three ending on one line under the bars.
    std::unique_ptr<CBarcode> sys1 = MakeEanUpc("CUpcESys1");
    const int big = FontHeight(*sys1, 1);
    EXPECT_EQ(FontHeight(*sys1, 0), big * 3 / 4);
    EXPECT_EQ(FontHeight(*sys1, 2), big * 3 / 4);
    EXPECT_EQ(sys1->GetTextRun(1).m_y, sys1->m_barRect.bottom);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sys1->GetTextRun(i).m_y + FontHeight(*sys1, i), sys1->m_barRect.bottom + big) << i;

    // Show-text off: no main run and no add-on run, for every member.
    for (const char* cls : {"CEan13", "CEan8", "CUpcA", "CUpcE", "CUpcESys1", "CMS7"}) {
        std::unique_ptr<CBarcode> b = MakeEanUpc(cls);
        if (b->SetAddOn(2))
            b->m_data += QStringLiteral("12");
        b->m_showText = false;
        b->Rebuild();
        EXPECT_FALSE(b->IsInvalid()) << cls;
        EXPECT_EQ(Runs(*b), "|||") << cls;
        EXPECT_TRUE(b->m_textRect.IsRectEmpty()) << cls;
        if (b->GetAddOn()) {
            EXPECT_EQ(b->GetAddOn()->GetDigits(), "12") << cls;
            EXPECT_TRUE(b->GetAddOn()->GetTextRun().m_text.isEmpty()) << cls;
            EXPECT_TRUE(b->GetAddOn()->GetTextRect().IsRectEmpty()) << cls;
        }
    }
}

TEST_F(EanUpcTest, AdjustPrintOriginMovesToTheGuardBar)
{
    struct Case {
        const char* cls;
        QString data;
        int addOn;
        int rotation;
        int orientation;
        QPoint moveWithoutV; // in module widths (3 dots)
        QPoint vAxes;        // where V goes
    } cases[] = {
        {"CEan13", "501234567890", 0, 0, 1, {11, 0}, {0, 0}},
        {"CEan13", "501234567890", 0, 90, 1, {0, 11}, {1, 0}},
        {"CEan13", "501234567890", 0, 180, 1, {7, 0}, {0, 1}},
        {"CEan13", "501234567890", 0, 270, 1, {0, 7}, {0, 0}},
        {"CEan13", "50123456789012", 2, 180, 1, {0, 0}, {0, 1}},
        {"CEan13", "50123456789012", 2, 270, 1, {0, 0}, {0, 0}},
        {"CEan13", "501234567890", 0, 0, 2, {0, 11}, {1, 0}},
        {"CEan13", "501234567890", 0, 270, 2, {11, 0}, {0, 0}},
        {"CUpcA", "01234567890", 0, 0, 1, {9, 0}, {0, 0}},
        {"CUpcA", "01234567890", 0, 180, 1, {9, 0}, {0, 1}},
        {"CUpcA", "0123456789012345", 5, 270, 1, {0, 0}, {0, 0}},
        {"CUpcA", "0123456789012345", 5, 90, 1, {0, 9}, {1, 0}},
        {"CUpcE", "012345", 0, 0, 1, {9, 0}, {0, 0}},
        {"CUpcE", "01234512", 2, 270, 1, {0, 7}, {0, 0}},
        {"CEan8", "1234567", 0, 0, 1, {0, 0}, {0, 0}},
        {"CEan8", "1234567", 0, 90, 1, {0, 0}, {1, 0}},
        {"CEan8", "1234567", 0, 180, 1, {0, 0}, {0, 1}},
        {"CEan8", "1234567", 0, 90, 2, {0, 0}, {0, 1}},
        {"CUpcESys1", "012345", 0, 90, 1, {0, 0}, {0, 0}},
        {"CMS7", "012345", 0, 180, 1, {0, 0}, {0, 0}},
    };
    for (int dpi : {203, 300}) {
        SetResolution(dpi);
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 +%2 at %3, orientation %4, %5 dpi")
                             .arg(c.cls).arg(c.addOn).arg(c.rotation).arg(c.orientation).arg(dpi)
                             .toStdString());
            ASSERT_TRUE(g_Printer.SetOrientation(c.orientation));
            std::unique_ptr<CBarcode> b = MakeEanUpc(c.cls, c.data, c.addOn);
            b->m_rotation = c.rotation;
            b->Rebuild();
            // The overhang of the digits beyond the bars, taken to dots.
            const int v = int((FontHeight(*b, 0) - 13) * dpi / 254.0 + 0.5);
            ASSERT_GT(v, 0);
            const int w = b->m_moduleWidths[kNarrowSpace];
            QPoint origin(100, 200);
            b->AdjustPrintOrigin(&origin);
            EXPECT_EQ(origin - QPoint(100, 200), c.moveWithoutV * w + c.vAxes * v);
        }
    }
    g_Printer.SetOrientation(1);
}

TEST_F(EanUpcTest, AddOnFollowsTheElement)
{
    std::unique_ptr<CBarcode> b = MakeEanUpc("CEan13", "50123456789012", 2);
    // Moving takes the add-on along, digits and all.
    b->RecalcBounds(nullptr);
    b->m_trackStart = b->m_bounds;
    b->m_track = b->m_bounds;
    b->m_track.OffsetRect(30, -20);
    CRect rect = b->GetAddOn()->GetRect(), text = b->GetAddOn()->GetTextRect();
    const QPoint run(b->GetAddOn()->GetTextRun().m_x, b->GetAddOn()->GetTextRun().m_y);
    b->ApplyTrackRect(nullptr);
    rect.OffsetRect(30, -20);
    text.OffsetRect(30, -20);
    EXPECT_EQ(b->GetAddOn()->GetRect(), rect);
    EXPECT_EQ(b->GetAddOn()->GetTextRect(), text);
    EXPECT_EQ(QPoint(b->GetAddOn()->GetTextRun().m_x, b->GetAddOn()->GetTextRun().m_y), run + QPoint(30, -20));

    // A copy owns its own add-on.
    std::unique_ptr<CElement> copy(b->Clone());
    auto* c = static_cast<CBarcode*>(copy.get());
    ASSERT_NE(c->GetAddOn(), nullptr);
    EXPECT_NE(c->GetAddOn(), b->GetAddOn());
    EXPECT_EQ(c->GetAddOn()->GetDigits(), "12");
    EXPECT_EQ(c->GetAddOn()->GetRect(), rect);
    EXPECT_EQ(c->GetAddOn()->GetImage(), b->GetAddOn()->GetImage());
    EXPECT_NE(c->GetAddOn()->GetTextRun().GetFont(), b->GetAddOn()->GetTextRun().GetFont());
    b->SetAddOn(0);
    EXPECT_EQ(c->GetAddOn()->GetDigits(), "12");
    CEan13 assigned;
    assigned = *static_cast<CEan13*>(c);
    ASSERT_NE(assigned.GetAddOn(), nullptr);
    EXPECT_NE(assigned.GetAddOn(), c->GetAddOn());
    EXPECT_EQ(assigned.GetAddOn()->GetRect(), rect);

    // Data that stops validating clears the add-on; it comes back with valid data.
    c->m_data = "5012345678901";
    c->Rebuild();
    EXPECT_TRUE(c->IsInvalid());
    EXPECT_FALSE(c->GetAddOn()->HasDigits());
    EXPECT_TRUE(c->GetAddOn()->GetRect().IsRectEmpty());
    c->RecalcBounds(nullptr);
    EXPECT_EQ(c->m_bounds, c->m_barRect);
    c->m_data = "50123456789099";
    c->Rebuild();
    EXPECT_FALSE(c->IsInvalid());
    EXPECT_EQ(c->GetAddOn()->GetDigits(), "99");
    EXPECT_FALSE(c->GetAddOn()->GetRect().IsRectEmpty());

    // Only the four that carry one take an add-on, of 2 or 5 digits.
    EXPECT_FALSE(MakeEanUpc("CUpcESys1")->SetAddOn(2));
    EXPECT_FALSE(MakeEanUpc("CMS7")->SetAddOn(5));
    CCode39 code39;
    EXPECT_FALSE(code39.SetAddOn(2));
    EXPECT_FALSE(c->SetAddOn(3));
    EXPECT_EQ(c->GetAddOnDigits(), 2);
    EXPECT_TRUE(c->SetAddOn(5));
    EXPECT_EQ(c->GetAddOnDigits(), 5);
    EXPECT_FALSE(c->GetAddOn()->HasDigits());
}

TEST_F(EanUpcTest, DrawingPaintsTheAddOnAndItsDigits)
{
    std::unique_ptr<CBarcode> b = MakeEanUpc("CUpcA", "0123456789012345", 5);
    const CEanAddOn* a = b->GetAddOn();
    const QImage page = DrawAtPrinterDots(*b);
    // Dark pixels inside a rectangle of the label (DrawAtPrinterDots's page).
    auto inkIn = [&](const CRect& r) {
        const double k = 203 / 254.0;
        int ink = 0;
        for (int y = int((r.top - b->m_bounds.top) * k) + 20; y < int((r.bottom - b->m_bounds.top) * k) + 20; ++y)
            for (int x = int((r.left - b->m_bounds.left) * k) + 20; x < int((r.right - b->m_bounds.left) * k) + 20;
                 ++x)
                ink += qGray(page.pixel(x, y)) < 128;
        return ink;
    };
    EXPECT_GT(inkIn(a->GetRect()), 1000);
    EXPECT_GT(inkIn(a->GetTextRect()), 50);
    // The check digit reaches into the add-on's gap; the gap does not hide it.
    const CTextBase& check = b->GetTextRun(3);
    const int wd = (check.GetWidth() + 5) / 10;
    EXPECT_GT(check.m_x + wd, a->GetRect().left);
    EXPECT_GT(inkIn(CRect(check.m_x, check.m_y, check.m_x + wd, b->m_barRect.bottom)), 20);

    // Not printing: the add-on's bars and digits are grey.
    b->SetNoPrint(true);
    b->Rebuild();
    b->MakeCurrent(true);
    EXPECT_EQ(a->GetImage().pixelColor(a->GetLeftGap(), 0), QColor(0xC0, 0xC0, 0xC0));
    QImage grey = DrawAtPrinterDots(*b);
    int black = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            black += qGray(grey.pixel(x, y)) < 0x80;
    EXPECT_EQ(black, 0);

    // On the printer the add-on is painted dot for dot from its rectangle's corner.
    b->SetNoPrint(false);
    b->Rebuild();
    QImage printed(1000, 600, QImage::Format_RGB32);
    printed.fill(Qt::white);
    {
        QPainter p(&printed);
        p.scale(203 / 254.0, 203 / 254.0);
        CDC dc(&p, true);
        b->Draw(dc, CRect(0, 0, 2000, 1000));
    }
    const QPoint corner = QTransform::fromScale(203 / 254.0, 203 / 254.0)
                              .map(QPointF(a->GetRect().left, a->GetRect().top))
                              .toPoint();
    const QImage& bars = a->GetImage();
    int dark = 0, differ = 0;
    for (int y = 0; y < bars.height(); ++y)
        for (int x = 0; x < bars.width(); ++x)
            if (qGray(bars.pixel(x, y)) == 0) {
                ++dark;
                differ += qGray(printed.pixel(corner.x() + x, corner.y() + y)) != 0;
            } else if (x >= bars.width() - a->GetRightMargin()) {
                differ += qGray(printed.pixel(corner.x() + x, corner.y() + y)) != 255;
            }
    EXPECT_GT(dark, 1000);
    EXPECT_EQ(differ, 0);
}

// The record keeps the add-on's digit count; reading it creates the add-on.
TEST_F(EanUpcTest, LabelFileKeepsTheAddOnCount)
{
    for (int digits : {0, 2, 5}) {
        SCOPED_TRACE(digits);
        const QString data = QStringLiteral("501234567890") + QStringLiteral("12345").left(digits);
        std::unique_ptr<CBarcode> b = MakeEanUpc("CEan13", data, digits);
        b->m_barOrigin = QPoint(50, 70);
        b->Rebuild();
        CArchive out;
        out.WriteObject(b.get());
        CArchive expectedTail;
        expectedTail.WriteInt32(digits);
        expectedTail.WriteString("EAN 100%");
        EXPECT_TRUE(out.Buffer().contains(expectedTail.Buffer()));

        CArchive in(out.Buffer());
        std::unique_ptr<CObject> read = in.ReadObject();
        auto* r = dynamic_cast<CEan13*>(read.get());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(in.BytesLeft(), 0);
        EXPECT_EQ(r->GetAddOnDigits(), digits);
        EXPECT_FALSE(r->IsInvalid());
        if (digits) {
            EXPECT_EQ(r->GetAddOn()->GetDigits(), b->GetAddOn()->GetDigits());
            EXPECT_EQ(r->GetAddOn()->GetRect(), b->GetAddOn()->GetRect());
            EXPECT_EQ(r->GetAddOn()->GetTextRect(), b->GetAddOn()->GetTextRect());
        }
        EXPECT_EQ(r->m_barRect, b->m_barRect);
        EXPECT_EQ(r->GetSymbolImage(), b->GetSymbolImage());
    }
}

// Replaces the add-on count of a stored barcode (the 32-bit value before the
// style record's name).
QByteArray WithAddOnCount(const CBarcode& b, qint32 count)
{
    CArchive out;
    out.WriteObject(&b);
    CArchive name;
    name.WriteString(b.m_styleName);
    QByteArray bytes = out.Buffer();
    const qsizetype at = bytes.lastIndexOf(name.Buffer()) - 4;
    CArchive value;
    value.WriteInt32(count);
    bytes.replace(at, 4, value.Buffer());
    return bytes;
}

TEST_F(EanUpcTest, UnusableAddOnCountsOnReading)
{
    // Only 2 and 5 digits have parity rules: any other count is a damaged file.
    std::unique_ptr<CBarcode> ean = MakeEanUpc("CEan13");
    for (qint32 count : {1, 3, 4, 6, -2}) {
        CArchive in(WithAddOnCount(*ean, count));
        EXPECT_THROW(in.ReadObject(), CArchiveException) << count;
    }
    CArchive fine(WithAddOnCount(*ean, 2));
    std::unique_ptr<CObject> read = fine.ReadObject();
    EXPECT_EQ(static_cast<CBarcode*>(read.get())->GetAddOnDigits(), 2);
    // Its data then lacks the add-on digits, which shows as invalid data.
    EXPECT_TRUE(static_cast<CBarcode*>(read.get())->IsInvalid());

    // A count kept with a symbology that carries no add-on is left unused.
    CCode39 code39;
    std::unique_ptr<CBarcode> sys1 = MakeEanUpc("CUpcESys1");
    for (const CBarcode* b : {static_cast<const CBarcode*>(&code39), static_cast<const CBarcode*>(sys1.get())}) {
        CArchive in(WithAddOnCount(*b, 5));
        std::unique_ptr<CObject> r = in.ReadObject();
        auto* rb = static_cast<CBarcode*>(r.get());
        EXPECT_EQ(rb->GetAddOn(), nullptr);
        EXPECT_FALSE(rb->IsInvalid());
        EXPECT_EQ(in.BytesLeft(), 0);
    }
}

TEST_F(EanUpcTest, Ms7MarginsAndFrame)
{
    for (int dpi : {203, 300}) {
        SetResolution(dpi);
        SCOPED_TRACE(dpi);
        std::unique_ptr<CBarcode> b = MakeEanUpc("CMS7");
        // About 12.5 modules of margin each side: 41 tenths at X = 0.01299 inch.
        const int side = int(dpi * 41 / 254.0 + 0.5);
        const int modules = 67 * b->m_moduleWidths[kNarrowBar];
        const QImage& img = b->GetSymbolImage();
        EXPECT_EQ(img.width(), modules + 2 * side);
        // The element's height includes the text line under the bars.
        EXPECT_EQ(img.height(), int(dpi * (230 - FontHeight(*b, 0)) / 254.0 + 0.5));
        EXPECT_EQ(qGray(img.pixel(side, img.height() - 1)), 0);
        EXPECT_EQ(qGray(img.pixel(side - 1, 0)), 255);

        // A frame of 4 tenths around bars and text, 10 for wider modules.
        ASSERT_NE(b->m_frameBox, nullptr);
        CRect framed = CRect::Union(b->m_barRect, b->m_textRect);
        EXPECT_EQ(b->m_frameBox->GetLineWidth(), 4);
        EXPECT_EQ(b->m_frameBox->Corner(0), QPoint(framed.left - 4, framed.top - 4));
        EXPECT_EQ(b->m_frameBox->Corner(2), QPoint(framed.right + 4, framed.bottom + 4));
        b->RecalcBounds(nullptr);
        EXPECT_EQ(b->m_bounds, CRect(framed.left - 4, framed.top - 4, framed.right + 4, framed.bottom + 4));

        tagBARCODESTYLE wide{"Wide", "", kStyleEanUpc, 0.0131f, 100, 0.0f, 0};
        b->m_style = &wide;
        b->Rebuild();
        framed = CRect::Union(b->m_barRect, b->m_textRect);
        EXPECT_EQ(b->m_frameBox->GetLineWidth(), 10);
        EXPECT_EQ(b->m_frameBox->Corner(2), QPoint(framed.right + 10, framed.bottom + 10));
        b->m_style = nullptr;
    }
}

} // namespace
