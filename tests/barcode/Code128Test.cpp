#include <gtest/gtest.h>

#include <zint.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "barcode/Code128A.h"
#include "barcode/Code128Auto.h"
#include "barcode/Code128B.h"
#include "barcode/Code128C.h"
#include "barcode/Ean128.h"
#include "barcode/Ean128A.h"
#include "barcode/Ean128B.h"
#include "barcode/Ean128C.h"
#include "barcode/Postnet.h"
#include "barcode/RoyalMail.h"
#include "barcode/UccEan128.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"

namespace {

using Code128Test = BarcodeTest;

using Factory = std::function<CCode128*()>;

const Factory kA = [] { return new CCode128A; };
const Factory kB = [] { return new CCode128B; };
const Factory kC = [] { return new CCode128C; };
const Factory kAuto = [] { return new CCode128Auto; };
const Factory kEan = [] { return new CEan128; };
const Factory kEanA = [] { return new CEan128A; };
const Factory kEanB = [] { return new CEan128B; };
const Factory kEanC = [] { return new CEan128C; };
const Factory kGs1 = [] { return new CUccEan128; };

std::unique_ptr<CCode128> Make(const Factory& make, const QString& data)
{
    std::unique_ptr<CCode128> b(make());
    b->m_data = data;
    b->Rebuild();
    return b;
}

std::vector<int> Codewords(const CCode128& b)
{
    std::vector<int> out;
    for (const char v : b.m_codewords)
        out.push_back(quint8(v));
    return out;
}

TEST_F(Code128Test, ConstructorsTakeTheirRowsDefaults)
{
    struct Row {
        Factory make;
        int id;
        QString data; // after the first build
        int align;
    } rows[] = {
        {kA, 4, "CODE128 A", 1},
        {kB, 5, "CODE128 B", 1},
        {kC, 6, "012345", 1},
        {kAuto, 7, "Code128 Auto", 1},
        {kEan, 15, "EAN128", 1},
        {kEanA, 16, "EAN128A", 1},
        {kEanB, 17, "Ean128B", 1},
        {kEanC, 18, "0128", 1},
        {kGs1, 28, "%1(00)123456789012345678", 0},
    };
    for (const Row& r : rows) {
        std::unique_ptr<CCode128> b(r.make());
        b->MakeCurrent();
        SCOPED_TRACE(r.data.toStdString());
        EXPECT_EQ(b->GetSymbologyRow(), r.id);
        EXPECT_EQ(b->GetSymbology(), &g_SymbologyTable[r.id]);
        EXPECT_EQ(b->m_data, r.data);
        EXPECT_TRUE(b->m_checkDigit);
        EXPECT_TRUE(b->m_showText);
        ASSERT_NE(b->m_style, nullptr);
        EXPECT_EQ(b->m_style->name, "Standard");
        EXPECT_EQ(b->m_style->kind, kStyleModule);
        EXPECT_EQ(b->m_barHeight, 130);
        EXPECT_EQ(b->m_textAlign, r.align);
        EXPECT_FALSE(b->IsInvalid());
    }
}

// Start value, the symbol values between start and check, the check value
// and the human-readable text; an empty start means the data is refused.
TEST_F(Code128Test, SymbolValuesCheckAndText)
{
    struct Case {
        Factory make;
        QString data;
        int start;
        std::vector<int> values;
        int check;
        QString shown;
        QString dataAfter; // empty: the data as given
    } cases[] = {
        {kAuto, "Code128 Auto", 104, {35, 79, 68, 69, 17, 18, 24, 0, 33, 85, 84, 79}, 37, "Code128 Auto", {}},
        {kAuto, "012345", 105, {1, 23, 45}, 81, "012345", {}},
        // The odd digit goes last, after the pairs.
        {kAuto, "12345", 105, {12, 34, 100, 21}, 54, "12345", {}},
        // Five digits: the first in B, then the pairs.
        {kAuto, "AB12345", 104, {33, 34, 17, 99, 23, 45}, 7, "AB12345", {}},
        {kAuto, "%11234567890123456", 105, {102, 12, 34, 56, 78, 90, 12, 34, 56}, 81, "1234567890123456", {}},
        // A tab between lower case is shifted; before capitals it switches.
        {kAuto, "x%H09a", 104, {88, 98, 73, 65}, 43, "xa", {}},
        {kAuto, "x%H09A", 104, {88, 101, 73, 33}, 24, "xA", {}},
        {kAuto, "%A", 104, {5, 33}, 72, "%A", {}},
        {kEan, "%B", 104, {102, 5, 34}, 9, "%B", {}},
        {kB, "x%A%H09", 104, {88, 101, 73}, 98, "x", {}},
        // "%%" is a "%" of the data, as the printer writes it: "%%1" is the
        // text "%1", never FNC1; nor is a "%" made by "%D037".
        {kAuto, "%%1AB", 104, {5, 17, 33, 34}, 69, "%1AB", {}},
        {kB, "%D0371", 104, {5, 17}, 40, "%1", {}},
        {kB, "%%%1", 104, {5, 102}, 4, "%", {}},
        {kAuto, "A%D133B", 104, {33, 102, 34}, 31, "AB", {}},
        {kC, "12%B3", 105, {12, 100, 19}, 65, "123", {}},
        {kB, "@C", 104, {32, 35}, 0, "@C", {}},
        {kA, "CODE128 A", 103, {35, 47, 36, 37, 17, 18, 24, 0, 33}, 13, "CODE128 A", {}},
        {kA, "A%Sa", 103, {33, 98, 65}, 12, "Aa", {}},
        {kEan, "ABC", 104, {102, 33, 34, 35}, 102, "ABC", {}},
        {kEan, "%1ABC", 104, {102, 33, 34, 35}, 102, "ABC", {}},
        {kGs1, "ABC", 104, {102, 33, 34, 35}, 102, "ABC", "%1ABC"},
        {kGs1, "%1ABC", 104, {102, 33, 34, 35}, 102, "ABC", {}},
        {kEanC, "0128", 105, {102, 1, 28}, 87, "0128", {}},
        // Refused.
        {kC, "123", 0, {}, 0, {}, {}},
        {kAuto, "", 0, {}, 0, {}, {}},
        {kA, "a", 0, {}, 0, {}, {}},
        {kA, "A%A", 0, {}, 0, {}, {}},
        {kB, "%H09", 0, {}, 0, {}, {}},
        {kC, "12%S3", 0, {}, 0, {}, {}},
        // A shift with nothing after it.
        {kA, "A%S", 0, {}, 0, {}, {}},
        {kB, "%S", 0, {}, 0, {}, {}},
        {kAuto, "A%D128", 0, {}, 0, {}, {}},
        {kAuto, "A%D137", 0, {}, 0, {}, {}},
        // An accented letter in every member.
        {kA, "AÉ", 0, {}, 0, {}, {}},
        {kB, "Aé", 0, {}, 0, {}, {}},
        {kC, "12%Bé", 0, {}, 0, {}, {}},
        {kAuto, "Café", 0, {}, 0, {}, {}},
        {kAuto, "12345é", 0, {}, 0, {}, {}},
        {kEan, "é", 0, {}, 0, {}, {}},
        {kEanA, "É", 0, {}, 0, {}, {}},
        {kEanB, "é", 0, {}, 0, {}, {}},
        {kEanC, "01%Bé", 0, {}, 0, {}, {}},
        {kGs1, "(10)é", 0, {}, 0, {}, "%1(10)é"},
    };
    for (const Case& c : cases) {
        auto b = Make(c.make, c.data);
        SCOPED_TRACE(QStringLiteral("%1 in %2").arg(c.data, g_SymbologyTable[b->GetSymbologyRow()].name).toStdString());
        EXPECT_EQ(b->m_data, c.dataAfter.isEmpty() ? c.data : c.dataAfter);
        if (c.start == 0) {
            EXPECT_TRUE(b->IsInvalid());
            EXPECT_TRUE(b->m_codewords.isEmpty());
            EXPECT_TRUE(b->m_pattern.empty());
            continue;
        }
        ASSERT_FALSE(b->IsInvalid());
        std::vector<int> expected{c.start};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        expected.push_back(c.check);
        EXPECT_EQ(Codewords(*b), expected);
        EXPECT_EQ(b->m_checkChars, QString(QChar(c.check)));
        EXPECT_EQ(b->m_humanReadable, c.shown);
        EXPECT_EQ(b->GetTextRun(0).m_text, c.shown);
    }
}

TEST_F(Code128Test, PatternIsTheStandardModuleTable)
{
    // A space is value 0: 2 1 2 2 2 2 modules.
    auto b = Make(kB, " ");
    ASSERT_EQ(Codewords(*b), (std::vector<int>{104, 0, 1}));
    ASSERT_EQ(b->m_pattern.size(), 3u * 6 + 7);
    EXPECT_EQ(std::vector<quint8>(b->m_pattern.begin() + 6, b->m_pattern.begin() + 12),
              (std::vector<quint8>{1, 4, 1, 5, 1, 5}));
    EXPECT_EQ(std::vector<quint8>(b->m_pattern.end() - 7, b->m_pattern.end()),
              (std::vector<quint8>{1, 6, 2, 4, 0, 4, 1}));

    // Eleven modules per symbol value, thirteen for the stop.
    for (const QString& data : {QStringLiteral("Code128 Auto"), QStringLiteral("AB12345"), QStringLiteral("x%H09a")}) {
        b = Make(kAuto, data);
        const QString modules = ModulesAtOneDot(*b, 300, kStyleModule);
        EXPECT_EQ(modules.size(), 11 * b->m_codewords.size() + 13) << data.toStdString();
        EXPECT_TRUE(modules.endsWith(QStringLiteral("1100011101011"))) << data.toStdString();
    }
}

// Values 0 to 95 with start B, the check and the stop, module for module
// against an encoder that this project did not write; and whole symbols where
// both choose the same subsets.
TEST_F(Code128Test, ModulesMatchAnIndependentEncoder)
{
    // The other encoder takes at most 60 characters.
    QByteArray low, high;
    for (int c = 32; c < 80; ++c)
        low.append(char(c));
    for (int c = 80; c < 127; ++c)
        high.append(char(c));
    struct Case {
        Factory make;
        QString data;
        QByteArray theirs;
        int zintSymbology;
    } cases[] = {
        {kB, QString::fromLatin1(low), low, BARCODE_CODE128B},
        {kB, QString::fromLatin1(high) + QStringLiteral("%D127"), high + '\x7f', BARCODE_CODE128B},
        {kAuto, "Code128 Auto", "Code128 Auto", BARCODE_CODE128},
        {kAuto, "012345", "012345", BARCODE_CODE128},
        {kAuto, "AB12345", "AB12345", BARCODE_CODE128},
        {kAuto, "x%H09a", "x\ta", BARCODE_CODE128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        auto b = Make(c.make, c.data);
        ASSERT_FALSE(b->IsInvalid());
        const QString ours = ModulesAtOneDot(*b, 300, kStyleModule);
        const QString theirs = ZintModules(c.zintSymbology, c.theirs);
        ASSERT_FALSE(theirs.isEmpty());
        EXPECT_EQ(ours, theirs);
    }
}

// The bars, read back by a decoder that this project did not write. It
// reports an FNC1 in first position as its GS1 modifier and an FNC1 inside
// the data as the group separator.
TEST_F(Code128Test, ZbarReadsEveryMember)
{
    struct Case {
        Factory make;
        QString data;
        QString decoded;
        bool gs1;
    } cases[] = {
        {kA, "CODE128 A", "CODE128 A", false},
        {kA, "A%H09B%Sb", "A\tBb", false},
        {kB, "CODE128 B", "CODE128 B", false},
        {kB, "a%A%H0D%Bb", "a\rb", false},
        {kC, "012345", "012345", false},
        {kC, "12%B3", "123", false},
        {kAuto, "Code128 Auto", "Code128 Auto", false},
        {kAuto, "AB12345", "AB12345", false},
        {kAuto, "x%H09a", "x\ta", false},
        {kAuto, "%%%%50", "%%50", false},
        {kAuto, "%%1AB", "%1AB", false},
        {kB, "%H251", "%1", false},
        {kAuto, "AB%1CD", "AB\x1D" "CD", false},
        {kEan, "EAN128", "EAN128", true},
        {kEan, "0012345678", "0012345678", true},
        {kEanA, "EAN128A", "EAN128A", true},
        {kEanB, "Ean128B", "Ean128B", true},
        {kEanC, "0128", "0128", true},
        {kEanC, "01%1%B23", "01\x1D" "23", true},
        {kGs1, "(00)123456789012345678", "(00)123456789012345678", true},
        {kGs1, "0112345678901231%110ABC", "0112345678901231\x1D" "10ABC", true},
    };
    for (int dpi : {203, 300}) {
        SetResolution(dpi);
        for (const Case& c : cases) {
            auto b = Make(c.make, c.data);
            SCOPED_TRACE(QStringLiteral("%1 at %2 dpi").arg(c.data).arg(dpi).toStdString());
            ASSERT_FALSE(b->IsInvalid());
            QString type;
            bool gs1 = false;
            EXPECT_EQ(DecodeWithZbar(b->GetSymbolImage(), &type, &gs1), c.decoded);
            EXPECT_EQ(type, "CODE-128");
            EXPECT_EQ(gs1, c.gs1);
        }
    }
    for (int rotation : {90, 270}) {
        CCode128Auto b;
        b.m_rotation = rotation;
        b.Rebuild();
        const QImage& img = b.GetSymbolImage();
        EXPECT_GT(img.height(), img.width());
        EXPECT_EQ(DecodeWithZbar(img.transformed(QTransform().rotate(-rotation))), "Code128 Auto") << rotation;
    }
}

TEST_F(Code128Test, RefusedDataLeavesNoBarsOfTheDataBefore)
{
    CCode128Auto b;
    b.MakeCurrent();
    ASSERT_FALSE(b.m_pattern.empty());
    b.m_data = QStringLiteral("Café");
    b.Rebuild();
    EXPECT_TRUE(b.IsInvalid());
    EXPECT_TRUE(b.m_pattern.empty());
    EXPECT_TRUE(b.m_codewords.isEmpty());
    EXPECT_EQ(b.GetTotalWidthDots(), 0);
    EXPECT_EQ(b.GetSymbolImage().width(), 3 * 203 / 2);
}

// The element list's part of a label file.
QByteArray ElementRecords()
{
    CArchive ar;
    g_ElementList.Serialize(ar);
    return ar.Buffer();
}

// One element of every class of the family and of the postal codes: the label
// file reads back to the same symbols, and the elements' records written
// again are the same bytes.
TEST_F(Code128Test, ALabelOfEveryClassReadsBackToTheSameRecordsAndSymbols)
{
    QTemporaryDir dir;
    tagPAPERINFO stock = CPaper::BuiltInStock();
    g_Paper.Add(stock);
    g_Paper.Select(stock.name);
    CSignData doc;
    doc.OnNewDocument();
    std::vector<CBarcode*> made = {new CCode128A,  new CCode128B, new CCode128C, new CCode128Auto,
                                   new CEan128,    new CEan128A,  new CEan128B,  new CEan128C,
                                   new CUccEan128, new CPostnet,  new CRoyalMail};
    int y = 0;
    for (CBarcode* b : made) {
        b->m_barOrigin = QPoint(20, y += 150);
        b->Rebuild();
        g_ElementList.AddElement(b);
    }
    made[9]->m_checkDigit = false;
    made[9]->m_data = made[9]->m_designValue = QStringLiteral("1234 5678");
    made[9]->Rebuild();

    struct Symbol {
        QString className, data, encoded;
        std::vector<quint8> pattern;
        QImage image;
        CRect barRect;
    };
    auto symbols = [] {
        std::vector<Symbol> out;
        for (int i = 0; i < g_ElementList.GetCount(); ++i) {
            auto* b = static_cast<CBarcode*>(g_ElementList.GetAt(i));
            out.push_back({b->GetRuntimeClass()->m_className, b->m_data, b->m_encoded, b->m_pattern,
                           b->GetSymbolImage(), b->m_barRect});
        }
        return out;
    };
    const std::vector<Symbol> before = symbols();
    ASSERT_EQ(before.size(), made.size());
    const QByteArray records = ElementRecords();

    const QString path = dir.path() + QStringLiteral("/family.labz");
    ASSERT_TRUE(doc.DoSave(path));
    ASSERT_TRUE(doc.OnOpenDocument(path));
    const std::vector<Symbol> after = symbols();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].className.toStdString());
        EXPECT_EQ(after[i].className, before[i].className);
        EXPECT_EQ(after[i].data, before[i].data);
        EXPECT_EQ(after[i].encoded, before[i].encoded);
        EXPECT_EQ(after[i].pattern, before[i].pattern);
        EXPECT_EQ(after[i].image, before[i].image);
        EXPECT_EQ(after[i].barRect, before[i].barRect);
        EXPECT_FALSE(static_cast<CBarcode*>(g_ElementList.GetAt(int(i)))->IsInvalid());
    }
    EXPECT_EQ(Hex(ElementRecords()), Hex(records));
    ASSERT_TRUE(doc.Save());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(Hex(ElementRecords()), Hex(records));

    // Each class stores the base record alone.
    for (int i = 0; i < g_ElementList.GetCount(); ++i) {
        auto* b = static_cast<CBarcode*>(g_ElementList.GetAt(i));
        CArchive own, base;
        b->Serialize(own);
        b->CBarcode::Serialize(base);
        EXPECT_EQ(own.Buffer(), base.Buffer()) << b->GetRuntimeClass()->m_className;
    }
}

} // namespace
