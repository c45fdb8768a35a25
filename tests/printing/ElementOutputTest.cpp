#include "tests/printing/PrintJobFixture.h"
#include "platform/Archive.h"

namespace
{

struct EscapeCase {
    const char16_t* text;
    char16_t escape;
    QByteArray expected;
};

// A line, its rotation and its two ends in tenths, thickness 0.5 mm.
CLine* MakeLine(int rotation, QPoint start, QPoint end)
{
    auto* line = new CLine;
    line->m_rotation = rotation;
    line->m_start = start;
    line->m_end = end;
    line->m_thickness = 5;
    return line;
}

} // namespace

TEST(FieldEscaping, FreeEscapeCharacter)
{
    QString allButCarets = QStringLiteral("_");
    for (ushort c = '#'; c <= 127; ++c)
        if (c != '^' && c != '~')
            allButCarets += QChar(c);
    QString upToBracket = QStringLiteral("_");
    for (ushort c = '#'; c <= ']'; ++c)
        upToBracket += QChar(c);
    const std::pair<QString, QChar> cases[] = {
        { QStringLiteral("Lot 12"), QLatin1Char('_') },
        { QStringLiteral("a_b^c"), QLatin1Char('#') },
        { QStringLiteral("#_"), QLatin1Char('$') },
        // The command prefixes are never the indicator.
        { upToBracket, QLatin1Char('`') },
        { allButCarets, QLatin1Char('_') },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(CPrinter::FindFreeEscapeChar(text), expected) << text.toStdString();
}

TEST(FieldEscaping, DataNeverEndsTheFieldOrStartsACommand)
{
    const EscapeCase cases[] = {
        { u"plain 123", u'_', "plain 123" },
        { u"a^b~c", u'#', "a#5Eb#7Ec" },
        { u"^FS^XA~JR", u'_', "_5EFS_5EXA_7EJR" },
        // The indicator in the data (when every candidate occurs) stands for itself.
        { u"1_2", u'_', "1_5F2" },
        // Every byte below 0x20.
        { u"a\tb\r\nc\x01\x1f", u'_', "a_09b_0D_0Ac_01_1F" },
        // Windows characters from 0x80 up in the printer's character set.
        { u"Gr\u00f6\u00dfe 5 \u20ac", u'_',
            "Gr\x94\xE1"
            "e 5 \xB0" },
        { u"\u00c4\u00e9\u00ff\u00a0", u'_', "\x8E\x82\x98 " },
        // A low quotation mark becomes a comma, which is then the indicator's byte.
        { u"x\u201ay", u',', "x,2Cy" },
    };
    for (const EscapeCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(Hex(CPrinter::EscapeFieldData(text, QChar(c.escape))), Hex(c.expected)) << text.toStdString();
    }
}

TEST_F(PrintJobTest, BoxFields)
{
    g_Paper.m_current.leftMargin = 0;
    CBox box;
    box.m_lineWidth = 5;
    box.SetRect(nullptr, CRect(0, 0, 200, 100));
    EXPECT_EQ(Capture([&] { return g_Printer.PrintBox(box, 1, 0); }), "^FO0,0^GB160,80,4,B^FS\r\n");
    EXPECT_EQ(Capture([&] { return g_Printer.PrintBox(box, 2, 0); }), "") << "boxes are fixed";
    box.m_fill = true;
    EXPECT_EQ(Capture([&] { return g_Printer.PrintBox(box, 1, 0); }), "^FO0,0^GB160,80,41,B^FS\r\n");
    box.m_fill = false;

    // Turned by 90 degrees about its first corner: points 4 and 2 span it.
    box.m_rotation = 90;
    box.SetRect(nullptr, CRect(300, 100, 500, 200));
    EXPECT_EQ(Capture([&] { return g_Printer.PrintBox(box, 1, 0); }), "^FO160,80^GB80,160,4,B^FS\r\n");
    box.m_rotation = 45;
    EXPECT_EQ(Capture([&] { return g_Printer.PrintBox(box, 1, 0); }), "^FO0,0^GB0,0,4,B^FS\r\n");

    box.m_rotation = 0;
    box.SetRect(nullptr, CRect(-10, 0, 190, 100));
    EXPECT_EQ(Capture([&] { return g_Printer.PrintBox(box, 1, 0); }), "^FO-7,0^GB159,80,4,B^FS\r\n");
}

// A box without height, read back from its label record: it keeps its
// rotation and prints from its own corners, not as a box turned the other way.
TEST_F(PrintJobTest, FlatBoxReadFromALabelPrintsWhereItStands)
{
    g_Paper.m_current.leftMargin = 0;
    CBox flat;
    flat.m_lineWidth = 5;
    flat.SetRect(nullptr, CRect(0, 100, 200, 100));
    CArchive out;
    flat.Serialize(out);
    CArchive in(out.Buffer());
    CBox back;
    back.Serialize(in);
    EXPECT_EQ(back.GetRotation(), 0);
    EXPECT_EQ(Capture([&] { return g_Printer.PrintBox(back, 1, 0); }), "^FO0,80^GB160,0,4,B^FS\r\n");
}

TEST_F(PrintJobTest, LineFields)
{
    g_Paper.m_current.leftMargin = 0;
    std::unique_ptr<CLine> across(MakeLine(0, { 100, 100 }, { 300, 100 }));
    EXPECT_EQ(Capture([&] { return g_Printer.PrintLine(*across, 1, 0); }), "^FO80,80^GB160,4,4,B^FS\r\n");
    EXPECT_EQ(Capture([&] { return g_Printer.PrintLine(*across, 2, 0); }), "");
    // A line of rotation 90 is a box one thickness wide and one length high.
    std::unique_ptr<CLine> down(MakeLine(90, { 100, 100 }, { 100, 300 }));
    EXPECT_EQ(Capture([&] { return g_Printer.PrintLine(*down, 1, 0); }), "^FO80,80^GB4,160,4,B^FS\r\n");
    // Rotations 180 and 270 start at the second end.
    std::unique_ptr<CLine> back(MakeLine(180, { 300, 100 }, { 100, 100 }));
    EXPECT_EQ(Capture([&] { return g_Printer.PrintLine(*back, 1, 0); }), "^FO80,80^GB160,4,4,B^FS\r\n");
    std::unique_ptr<CLine> up(MakeLine(270, { 100, 300 }, { 100, 100 }));
    EXPECT_EQ(Capture([&] { return g_Printer.PrintLine(*up, 1, 0); }), "^FO80,80^GB4,160,4,B^FS\r\n");
}

TEST_F(PrintJobTest, RegionFieldsOnlyForPlacedRegionsInTheVariablePart)
{
    CRegion region;
    region.SetRect(0, 200, 300, 400, 400);
    EXPECT_EQ(Capture([&] { return g_Printer.PrintRegion(region, 1, 0); }), "");
    EXPECT_EQ(Capture([&] { return g_Printer.PrintRegion(region, 2, 0); }), "^FO168,240^FR^FV^GB160,80,41^FS\r\n");
    region.SetLayer(1);
    EXPECT_EQ(Capture([&] { return g_Printer.PrintRegion(region, 2, 0); }), "");
}

TEST_F(PrintJobTest, TurnedLabelAndThreeHundredDots)
{
    g_Paper.m_current.leftMargin = 0;
    CBox box;
    box.m_lineWidth = 5;
    box.SetRect(nullptr, CRect(100, 100, 300, 200));
    std::unique_ptr<CLine> line(MakeLine(0, { 100, 100 }, { 300, 100 }));
    CRegion region;
    region.SetRect(0, 200, 300, 400, 400);

    // The label printed turned: (x, y) becomes (W - y, x) with W = 1000.
    g_Printer.SetOrientation(2);
    EXPECT_EQ(Capture([&] { return g_Printer.PrintBox(box, 1, 0); }), "^FO639,80^GB80,160,4,B^FS\r\n");
    EXPECT_EQ(Capture([&] { return g_Printer.PrintLine(*line, 1, 0); }), "^FO715,80^GB4,160,4,B^FS\r\n");
    EXPECT_EQ(Capture([&] { return g_Printer.PrintRegion(region, 2, 0); }), "^FO480,160^FR^FV^GB80,160,41^FS\r\n");
    g_Printer.SetOrientation(1);

    tagPRINTERDATA model = *g_Printer.GetModel();
    model.resolution = 300;
    const tagPRINTERDATA* shipped = g_Printer.GetModel();
    g_Printer.SetModel(&model);
    EXPECT_EQ(Capture([&] { return g_Printer.PrintBox(box, 1, 0); }), "^FO118,118^GB236,118,6,B^FS\r\n");
    g_Printer.SetModel(shipped);
}

TEST_F(PrintJobTest, TextFieldsInPrinterFonts)
{
    CLogFont scalable;
    scalable.SetPrinterFont(QStringLiteral("0 : CG Triumvirate"), 120, -1);
    ASSERT_TRUE(scalable.m_printerFont && scalable.m_printerFont->scalable);
    scalable.m_logFont.lfHeight = 60;
    CLogFont bitmap;
    bitmap.SetPrinterFont(QStringLiteral("A :   5 x 9"), 2, 1);
    ASSERT_TRUE(bitmap.IsBitmapFont());
    bitmap.m_logFont.lfHeight = 60;

    const std::vector<CPrinter::TextLine> lines = { { QStringLiteral("Gr\u00f6\u00dfe 5 \u20ac"), { 100, 100 } },
        { QString(), { 100, 170 } }, { QStringLiteral("a^b"), { 100, 240 } } };
    auto fields = [&](const CLogFont& font, const QString& basis = QString()) {
        return Capture([&] { return g_Printer.WritePrinterFontText(font, lines, basis); });
    };
    auto field = [&](const CLogFont& font, int index, const QString& basis = QString()) {
        return fields(font, basis).split('\n').value(index).chopped(1);
    };
    // The baseline lies the ascent (0.8 of the 6 mm height) below the line's top.
    EXPECT_EQ(Hex(fields(scalable)),
        Hex("^FT88,118^A0N,40,32^FH_^FDGr\x94\xE1"
            "e 5 \xB0^FS\r\n"
            "^FT88,230^A0N,40,32^FH_^FDa_5Eb^FS\r\n"));
    // Cell height 9 times the size index + 1, width 5 times the magnification index + 1.
    EXPECT_EQ(Hex(fields(bitmap)),
        Hex("^FT88,118^AAN,27,10^FH_^FDGr\x94\xE1"
            "e 5 \xB0^FS\r\n"
            "^FT88,230^AAN,27,10^FH_^FDa_5Eb^FS\r\n"));
    // The indicator is free in the text with its prefix and suffix.
    EXPECT_EQ(field(scalable, 1, QStringLiteral("_a^b")), "^FT88,230^A0N,40,32^FH#^FDa#5Eb^FS");

    scalable.SetRotation(90);
    scalable.m_logFont.lfHeight = 60;
    EXPECT_EQ(field(scalable, 0),
        "^FT50,80^A0R,40,32^FH_^FDGr\x94\xE1"
        "e 5 \xB0^FS");

    // On a turned label a text of rotation 270 prints upright.
    scalable.SetRotation(270);
    scalable.m_logFont.lfHeight = 60;
    g_Printer.SetOrientation(2);
    EXPECT_EQ(field(scalable, 0),
        "^FT727,118^A0N,40,32^FH_^FDGr\x94\xE1"
        "e 5 \xB0^FS");
}

TEST_F(PrintJobTest, ListFontIsAssignedBeforeItsFields)
{
    const QString list = CQuorvane::GetDataFolder(1) + QStringLiteral("Fonts.def");
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("brnzbra,0,10,E:MYFONT,X,.FNT\r\n");
    }
    g_Printer.LoadFonts();
    QFile::remove(list);
    CLogFont font;
    font.SetPrinterFont(QStringLiteral("brnzbra"), 0, 0);
    ASSERT_TRUE(font.m_printerFont && font.m_printerFont->fontFile);
    const std::vector<CPrinter::TextLine> lines = { { QStringLiteral("Lot"), { 0, 0 } } };
    const QByteArray out = Capture([&] { return g_Printer.WritePrinterFontText(font, lines, QStringLiteral("Lot")); });
    g_Printer.LoadFonts();
    EXPECT_EQ(out, "^CWX,E:MYFONT.FNT\r\n^FT8,0^AXN,28,0^FH_^FDLot^FS\r\n");
}

namespace
{

// A free text in the scalable printer font "0", 6 mm high, at the origin.
CText* MakeText(const QString& value, QPoint origin, int sourceKind)
{
    auto* text = new CText;
    CLogFont font;
    font.SetPrinterFont(QStringLiteral("0 : CG Triumvirate"), 120, -1);
    text->SetFont(nullptr, font);
    text->m_sourceKind = sourceKind;
    text->m_origin = origin;
    text->SetText(nullptr, value);
    return text;
}

} // namespace

TEST_F(PrintJobTest, TextsFollowThePassRuleAndTheirData)
{
    std::unique_ptr<CText> fixed(MakeText(QStringLiteral("Batch"), { 100, 100 }, kSourceFixed));
    std::unique_ptr<CText> keyed(MakeText(QStringLiteral("Lot 12\nx"), { 100, 300 }, kSourceKeyboard));
    ASSERT_EQ(keyed->m_font.m_logFont.lfHeight, 51);
    auto print
        = [&](const CText& text, int pass) { return Capture([&] { return g_Printer.PrintText(text, pass, 0); }); };
    EXPECT_EQ(print(*fixed, 1), "^FT88,113^A0N,34,27^FH_^FDBatch^FS\r\n");
    EXPECT_EQ(print(*fixed, 2), "");
    EXPECT_EQ(print(*keyed, 1), "");
    // One field per line, each at its own baseline.
    EXPECT_EQ(print(*keyed, 2), "^FT88,273^A0N,34,27^FH_^FDLot 12^FS\r\n^FT88,315^A0N,34,27^FH_^FDx^FS\r\n");

    // The prefix of the data rules takes part in the choice of the indicator.
    keyed->m_prefix = QStringLiteral("_");
    keyed->SetText(nullptr, QStringLiteral("a^b"));
    EXPECT_EQ(print(*keyed, 2), "^FT88,273^A0N,34,27^FH#^FD_a#5Eb^FS\r\n");
    keyed->SetText(nullptr, QString());
    EXPECT_EQ(print(*keyed, 2), "");
}

TEST_F(PrintJobTest, ExampleJobWithAFixedAndAVariableText)
{
    g_ElementList.AddElement(MakeText(QStringLiteral("Batch"), { 100, 100 }, kSourceFixed));
    g_ElementList.AddElement(MakeText(QStringLiteral("Lot 12"), { 100, 300 }, kSourceKeyboard));
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 3, QString()));
    ASSERT_TRUE(g_Printer.PrintLabel(&m_doc, 3, QString()));
    ASSERT_TRUE(g_Printer.EndJob());
    const auto documents = Received(2);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0],
        QByteArray(kSetup)
            + "^XA\r\n^MMT\r\n^PW815\r\n^LL639\r\n^LS0\r\n"
              "^FT88,113^A0N,34,27^FH_^FDBatch^FS\r\n"
              "^ISR:OVLABEL.GRF,N\r\n^XZ\r\n^XA\r\n^ILR:OVLABEL.GRF^FS\r\n"
              "^FT88,273^A0N,34,27^FH_^FDLot 12^FS\r\n"
              "^PQ3,0,1,N\r\n^XZ\r\n");
    EXPECT_EQ(documents[1],
        "^XA\r\n^MMT\r\n^PW815\r\n^LL639\r\n^LS0\r\n^ILR:OVLABEL.GRF^FS\r\n"
        "^FT88,273^A0N,34,27^FH_^FDLot 12^FS\r\n^PQ3,0,1,N\r\n^XZ\r\n");
}
