/*
 * Builds the printer font records, from a compiled-in table and from a comma-separated font list
 * file. Both sources fill the same structure: size texts per font set, names, magnification
 * numbers and a screen font. The built-in fonts are made once and shared read-only, while
 * ReadFontList appends to vectors its caller owns. The size functions at the end work on a record
 * from either source and rely on its filled positions coming first, in ascending order.
 */
#include "printing/PrinterFont.h"

#include <QFile>
#include <QFontDatabase>

#include <cmath>

#include "platform/Ansi.h"
#include "platform/LocalPath.h"

namespace
{

// Offered for scalable fonts, built-in and listed alike, and the same in each font set.
const int kStandardSizes[kFontSizes]
    = { 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72, 108, 144, 192, 288, 432 };

// One row of the built-in table. Each sizes string belongs to one font set and is cut at single
// blanks, the figure at position i being the size at magnification i + 1. A cells pair is width,
// then height. widthFactor0 applies to font set 0 alone; the other sets get 1.0.
struct BitmapRow {
    const char* name;
    const char* zpl;
    const char* sizes[kFontSets];
    int cells[kFontSets][2];
    double widthFactor0;
    double ascent;
    const char* face;
};

// The bitmap fonts of every ZPL printer: ten magnifications each.
const BitmapRow kBitmapRows[] = {
    { "A :   5 x 9", "A",
        { "3 6.5 9.5 13 16 19 22.5 25.5 28.5 32", "2 4 6.5 8.5 10.5 12.5 15 17 19 21",
            "1 2 3 4.5 5.5 6.5 7.5 8.5 9.5 11" },
        { { 5, 9 }, { 5, 9 }, { 5, 9 } }, 1.0, 0.8, "brnzbra" },
    { "B :  7 x 11", "B",
        { "4 8 11.5 15.5 19.5 23.5 27.5 31 35 39", "2.5 5 8 10.5 13 15.5 18 21 23.5 26",
            "1.5 2.5 4 5.5 6.5 8 9 10.5 12 13" },
        { { 7, 11 }, { 7, 11 }, { 7, 11 } }, 1.0, 1.0, "brnzbrb" },
    { "C : 10 x 18", "C",
        { "6.5 13 19 25.5 32 38.5 44.5 51 57.5 64", "4 8.5 13 17 21 25.5 30 34 38 42.5",
            "2 4.5 6.5 8.5 11 13 15 17.5 19.5 21.5" },
        { { 10, 18 }, { 10, 18 }, { 10, 18 } }, 1.0, 0.8, "brnzbrc" },
    { "D : 10 x 18", "D",
        { "6.5 13 19 25.5 32 38.5 44.5 51 57.5 64", "4 8.5 13 17 21 25.5 30 34 38 42.5",
            "2 4.5 6.5 8.5 11 13 15 17.5 19.5 21.5" },
        { { 10, 18 }, { 10, 18 }, { 10, 18 } }, 1.0, 0.8, "brnzbrc" },
    { "E : OCR-B", "E",
        { "10 20 30 40 49.5 59.5 69.5 79.5 89.5 99.5", "10 20 30 39.5 49.5 59.5 69.5 79.5 89 99",
            "10 20 30 39.5 49.5 59.5 69.5 79.5 89 99" },
        { { 15, 28 }, { 20, 42 }, { 40, 84 } }, 1.18, 0.7, "brnzbre" },
    { "F : 13 x 26", "F",
        { "9 18.5 27.5 37 46 55.5 64.5 74 83 92", "6 12.5 18.5 24.5 30.5 37 43 49 55 61.5",
            "3 6 9.5 12.5 15.5 18.5 22 25 28 31" },
        { { 13, 26 }, { 13, 26 }, { 13, 26 } }, 1.0, 0.8, "brnzbrf" },
    { "G : 40 x 60", "G",
        { "21.5 42.5 64 85 106.5 127.5 149 170 191.5 213", "14 28.5 42.5 56.5 71 85 99 113.5 127.5 141.5",
            "7.2 14.5 21.5 29 36 43 50.5 57.5 65 72" },
        { { 40, 60 }, { 40, 60 }, { 40, 60 } }, 1.0, 0.8, "brnzbrg" },
    { "H : OCR-A", "H",
        { "7.5 15 22.5 30 37 45 52 59.5 67 74.5", "8 16 24 32 40 48 56 64 72 80", "8 16 24 32 40 48 56 64 72 80" },
        { { 13, 21 }, { 22, 34 }, { 44, 68 } }, 1.08, 1.0, "brnzbrh" },
};

// Sets only what the fonts here have in common. Italic, underline, strikeout and character set are
// filled in afterwards by ReadFontList, for listed fonts.
LOGFONT ScreenFace(const QString& face, int weight, int pitchAndFamily)
{
    LOGFONT lf;
    lf.lfWeight = weight;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 1;
    lf.lfPitchAndFamily = static_cast<unsigned char>(pitchAndFamily);
    lf.lfFaceName = face;
    return lf;
}

// The result keeps the table order, with the scalable font last: nine fonts, as many as
// tagPRINTERDATA has fontFlags.
std::vector<tagPRINTERFONT> MakeBuiltinFonts()
{
    std::vector<tagPRINTERFONT> fonts;
    for (const BitmapRow& row : kBitmapRows) {
        tagPRINTERFONT f;
        f.name = QString::fromLatin1(row.name);
        for (int set = 0; set < kFontSets; ++set) {
            const QStringList sizes = QString::fromLatin1(row.sizes[set]).split(QLatin1Char(' '));
            for (int i = 0; i < sizes.size() && i < kFontSizes; ++i)
                f.sizeTexts[size_t(set)][size_t(i)] = sizes[i];
            f.cellWidth[size_t(set)] = row.cells[set][0];
            f.cellHeight[size_t(set)] = row.cells[set][1];
        }
        // Must match the ten figures in each sizes string, because FontSizeComboItems shows the
        // number of every position that has a size text.
        for (int i = 0; i < 10; ++i) {
            f.zplNames[size_t(i)] = QString::fromLatin1(row.zpl);
            f.sizeNumbers[size_t(i)] = i + 1;
        }
        f.widthFactors = { row.widthFactor0, 1.0, 1.0 };
        f.ascentRatio = row.ascent;
        f.screenFont = ScreenFace(QString::fromLatin1(row.face), 400, 2);
        fonts.push_back(f);
    }
    tagPRINTERFONT f;
    f.name = QStringLiteral("0 : CG Triumvirate");
    f.scalable = true;
    for (int set = 0; set < kFontSets; ++set) {
        for (int i = 0; i < kFontSizes; ++i)
            f.sizeTexts[size_t(set)][size_t(i)] = QString::number(kStandardSizes[i]);
        f.cellWidth[size_t(set)] = 12;
        f.cellHeight[size_t(set)] = 15;
    }
    // A scalable font has its name at position 0 only and gets no magnification numbers, so code
    // that walks the sizes must test scalable first.
    f.zplNames[0] = QStringLiteral("0");
    f.scaleFactor = 1.2;
    f.ascentRatio = 0.8;
    // Limits by font set: 5 to 450 for set 0, down to 2 to 150 for set 2. The size texts above are
    // the same in each set and are not cut to these limits.
    f.minSizes = { 5, 3, 2 };
    f.maxSizes = { 450, 300, 150 };
    f.screenFont = ScreenFace(QStringLiteral("brnzbr0"), 700, 34);
    fonts.push_back(f);
    return fonts;
}

} // namespace

// An empty result means either an index out of range or a position without a size, so callers can
// loop over positions without checking bounds themselves.
QString tagPRINTERFONT::SizeText(int fontSet, int index) const
{
    if (fontSet < 0 || fontSet >= kFontSets || index < 0 || index >= kFontSizes)
        return QString();
    return sizeTexts[size_t(fontSet)][size_t(index)];
}

// Built on the first call and kept until the program ends, so references and pointers into it stay
// valid.
const std::vector<tagPRINTERFONT>& BuiltinPrinterFonts()
{
    static const std::vector<tagPRINTERFONT> fonts = MakeBuiltinFonts();
    return fonts;
}

// The name must match exactly, including case. The font database needs a running QGuiApplication,
// so this cannot be called before one exists.
bool IsFontFamilyInstalled(const QString& face)
{
    return !face.isEmpty() && QFontDatabase::families().contains(face, Qt::CaseSensitive);
}

// Counts fonts, not distinct faces: C and D share one face, which therefore counts twice. With
// every face installed the result is 9.
int CountInstalledBuiltinFaces()
{
    int count = 0;
    for (const tagPRINTERFONT& font : BuiltinPrinterFonts())
        if (IsFontFamilyInstalled(font.screenFont.lfFaceName))
            ++count;
    return count;
}

// Appends to both vectors without clearing them or looking for duplicates; a file that cannot be
// read leaves them as they were. Each accepted line goes to extraFonts, but only one whose face is
// installed also goes to fonts, so positions in the two do not correspond.
void ReadFontList(
    const QString& path, int resolution, std::vector<tagPRINTERFONT>& fonts, std::vector<tagEXTRAFONT>& extraFonts)
{
    QByteArray bytes;
    if (ReadRegularFile(path, CCheckedFile::kNoLimit, bytes, nullptr, FileLinks::Own) != FileRead::Read)
        return;
    const QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray raw : lines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QStringList cols = FromAnsi(raw).split(QLatin1Char(','));
        // Also passes over blank lines and the empty piece after a final line end. There is no
        // quoting, so a field cannot contain a comma.
        if (cols.size() < 5)
            continue;
        // Columns count from 1, and one missing at the end of the line reads as empty, which makes
        // columns 6 to 10 optional.
        auto col = [&cols](int n) { return n <= cols.size() ? cols[n - 1] : QString(); };
        tagEXTRAFONT extra;
        extra.name = col(1);
        extra.displayName = col(8).isEmpty() ? col(1) : col(8);
        extra.scalable = col(2).trimmed().toInt() == 1;
        extra.pointSize = col(3);
        extra.fileName = col(4);
        extra.zplName = col(5);
        extra.extension = col(6);
        bool ok = false;
        // A factor that does not parse leaves the default in place, while one that parses as 0 or
        // less makes the check below drop the line.
        if (!col(7).isEmpty()) {
            const double v = col(7).trimmed().toDouble(&ok);
            if (ok)
                extra.scaleFactor = v;
        }
        // Heights are the point size and the scale factor multiplied: a line
        // whose figures no text could be measured with is left out.
        if (!(extra.scaleFactor > 0 && extra.scaleFactor <= kMaxFontScaleFactor))
            continue;
        if (!extra.scalable) {
            // Text that is not a number reads as 0 and is accepted. The negated test also turns
            // away NaN, for which every comparison is false.
            const double p = extra.pointSize.trimmed().toDouble();
            if (!(p >= 0 && p <= kMaxFontListPoints))
                continue;
        }
        if (!col(9).isEmpty()) {
            const int v = col(9).trimmed().toInt(&ok);
            if (ok)
                extra.weight = v;
        }
        if (!col(10).isEmpty()) {
            const int v = col(10).trimmed().toInt(&ok);
            if (ok)
                extra.flags = v;
        }
        // Stored before the installation check, so that a font missing on this computer is still
        // listed.
        extraFonts.push_back(extra);

        if (!IsFontFamilyInstalled(extra.name))
            continue;
        tagPRINTERFONT f;
        f.name = extra.displayName;
        f.scalable = extra.scalable;
        f.fontFile = true;
        if (extra.scalable) {
            for (int set = 0; set < kFontSets; ++set) {
                for (int i = 0; i < kFontSizes; ++i)
                    f.sizeTexts[size_t(set)][size_t(i)] = QString::number(kStandardSizes[i]);
                f.minSizes[size_t(set)] = 6;
                f.maxSizes[size_t(set)] = 240;
                f.cellWidth[size_t(set)] = 12;
                f.cellHeight[size_t(set)] = 15;
            }
            f.zplNames[0] = extra.zplName;
        } else {
            const double p = extra.pointSize.trimmed().toDouble();
            // Magnification k goes to position k - 1: a point size of 7.5 gives "22.50" at
            // position 2 for k = 3.
            for (int k = 1; k <= 10; ++k) {
                for (int set = 0; set < kFontSets; ++set)
                    f.sizeTexts[size_t(set)][size_t(k - 1)] = QString::number(p * k, 'f', 2);
                f.zplNames[size_t(k - 1)] = extra.zplName;
                f.sizeNumbers[size_t(k - 1)] = k;
            }
            // Points become dots at the caller's resolution, rounded to the nearest: 12 points at
            // 203 dots per inch is 33.8, so 34. All sets get the same height.
            for (int set = 0; set < kFontSets; ++set)
                f.cellHeight[size_t(set)] = int(resolution * p / 72.0 + 0.5);
        }
        f.scaleFactor = extra.scaleFactor;
        LOGFONT lf = ScreenFace(extra.name, extra.weight, 2);
        // The flags pack four bytes, italic lowest and character set highest: 65537 means italic
        // and strikeout. The column is read as a signed decimal, so a character set of 128 or more
        // has to be written as a negative number.
        lf.lfItalic = static_cast<unsigned char>(extra.flags & 0xFF);
        lf.lfUnderline = static_cast<unsigned char>((extra.flags >> 8) & 0xFF);
        lf.lfStrikeOut = static_cast<unsigned char>((extra.flags >> 16) & 0xFF);
        lf.lfCharSet = static_cast<unsigned char>((extra.flags >> 24) & 0xFF);
        f.screenFont = lf;
        fonts.push_back(f);
    }
}

// Finds the last position whose number does not exceed value; with magnifications 1 to 10, value 3
// gives index 2. Values below the second number, even negative ones, give 0. A number of 0 ends
// the list, so the numbers must ascend without gaps.
int GetFontSizeIndex(const tagPRINTERFONT& font, int value)
{
    int index = 0;
    for (int k = 1; k < kFontSizes; ++k) {
        const int m = font.sizeNumbers[size_t(k)];
        if (m == 0 || m > value)
            break;
        index = k;
    }
    return index;
}

// A scalable font, or none at all, gives the single entry "1" and a disabled box. For a bitmap
// font the items are magnification numbers, not point sizes, and enabled may be null.
QStringList FontSizeComboItems(const tagPRINTERFONT* font, int fontSet, bool* enabled)
{
    QStringList items;
    if (!font || font->scalable) {
        items << QStringLiteral("1");
        if (enabled)
            *enabled = false;
        return items;
    }
    // The filled positions come first, so an item's place in the list equals the index
    // GetFontSizeIndex returns for its number.
    for (int i = 0; i < kFontSizes; ++i)
        if (!font->SizeText(fontSet, i).isEmpty())
            items << QString::number(font->sizeNumbers[size_t(i)]);
    if (enabled)
        *enabled = true;
    return items;
}
