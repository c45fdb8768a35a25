/*
 * Turns a font, either one of the printer's or a plain font description, into a height in tenths
 * of a millimetre and character widths in hundredths. The setters choose face and height, then
 * ComputeMetrics fills the object's tables and BuildSizeList the heights a bitmap font offers; the
 * text measures only read those tables. Measuring goes through one shared cache of faces and
 * widths. Registering the program's fonts clears that cache and raises its generation, which makes
 * each font object measure again the next time it computes its metrics.
 */
#include "model/LogFont.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/Ansi.h"
#include "platform/Archive.h"
#include "platform/LocalPath.h"
#include "printing/Printer.h"
#include "variables/LocaleNumber.h"

QV_IMPLEMENT_SERIAL(CLogFont, CObject)

CFontMetricsCache g_FontMetricsCache;

namespace
{

const QString kDefaultPrinterFont = QStringLiteral("0 : CG Triumvirate");
constexpr int kMeasureHeight = 1000;

// Cuts towards zero, so adding 0.5 first rounds only values from zero upwards: 153.6 becomes 154,
// while -30 becomes -29.
int LogFontTrunc(double v)
{
    return int(v);
}

// The Qt font of a description, before its size is set.
QFont BaseQFont(const LOGFONT& lf)
{
    QFont font(lf.lfFaceName);
    font.setWeight(QFont::Weight(lf.lfWeight <= 0 ? 400 : qBound(1, lf.lfWeight, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    // Without merging, Qt does not take missing glyphs from another face, and without hinting the
    // advances grow evenly with the size; the widths measured at one size can then be scaled to
    // others.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(kMeasureHeight);
    return font;
}

// What picks a face in the font system: its name, weight and slant (underline
// and strike-out are drawn over the glyphs and change no measure).
QString FaceKey(const LOGFONT& lf)
{
    // A weight of 0 or less shares the key of 400, as BaseQFont treats them alike. The height is
    // left out because the cached face holds only ratios and a face at the measuring size.
    QString key = lf.lfFaceName + QStringLiteral("_w") + QString::number(lf.lfWeight <= 0 ? 400 : lf.lfWeight);
    if (lf.lfItalic)
        key += QStringLiteral("_i");
    return key;
}

// The em size of a height: a positive height is a cell height, a negative one
// the character height.
double EmForHeight(const FontFaceEntry& face, int height)
{
    // With a cell of 1.117 em, a height of 47 gives an em of about 42.08, while a height of -42
    // gives 42 whatever the face.
    if (height < 0)
        return -height;
    return height / face.cellPerEm;
}

quint32 GlyphFor(const QRawFont& raw, int code)
{
    // The code is one byte of the ANSI code page, turned into its Unicode character before the
    // face is asked. A code without a glyph gives index 0, the face's missing-glyph shape.
    const QString s = FromAnsi(QByteArray(1, char(code)));
    const QList<quint32> glyphs = raw.glyphIndexesForString(s);
    return glyphs.isEmpty() ? 0 : glyphs.first();
}

int CurrentFontSet()
{
    // The index of the size tables; a model read from its file always has one of them.
    return std::clamp(g_Printer.GetFontSetIndex(), 0, kFontSets - 1);
}

} // namespace

bool IsPrinterFontAvailable(size_t index)
{
    // Fonts of the font list file have no flag of their own.
    const tagPRINTERDATA* model = g_Printer.GetModel();
    if (!model || index >= 9)
        return true;
    return model->fontFlags[index] != 0;
}

namespace
{
// A family that several foundries make is listed once per foundry
// ("C059 [urw]"); the face lists and labels name it plainly.
bool IsListedFamily(const QString& face, const QStringList& families)
{
    // "C059" matches "C059 [urw]" but not "C059 Bold", since the rest of the name has to begin
    // with a space and a bracket.
    for (const QString& family : families)
        if (family == face || (family.startsWith(face) && family.mid(face.size()).startsWith(QLatin1String(" ["))))
            return true;
    return false;
}
}

bool IsFontInstalledProc(const QString& face, LOGFONT& found)
{
    // The description is touched only on success, and then only in its face name and character
    // set; its other fields stay as the caller filled them.
    if (!g_FontMetricsCache.IsScalableFamily(face))
        return false;
    found.lfFaceName = face;
    found.lfCharSet = 1;
    return true;
}

const FontMetricsEntry* CFontMetricsCache::Lookup(const QString& key) const
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

// The pointer leads into the cache itself, so it must not be kept across Clear or a Store, which
// may empty the whole table.
FontMetricsEntry* CFontMetricsCache::Lookup(const QString& key)
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

void CFontMetricsCache::Store(const QString& key, const FontMetricsEntry& entry)
{
    // A full cache is emptied as a whole instead of dropping single entries. Replacing an entry
    // that is already there does not grow the table and so never empties it.
    if (int(m_entries.size()) >= kMaxEntries && !m_entries.count(key))
        m_entries.clear();
    m_entries[key] = entry;
}

// Returns a copy, as a later call may empty the table. A face that could not be loaded is stored
// as well, so it is not looked for again until the cache is cleared.
FontFaceEntry CFontMetricsCache::Face(const LOGFONT& lf)
{
    const QString key = FaceKey(lf);
    const auto found = m_faces.constFind(key);
    if (found != m_faces.constEnd())
        return *found;
    if (m_faces.size() >= kMaxFaces)
        m_faces.clear();
    FontFaceEntry face;
    face.raw1000 = QRawFont::fromFont(BaseQFont(lf));
    if (face.raw1000.isValid()) {
        face.raw1000.setPixelSize(kMeasureHeight);
        const double cell = face.raw1000.ascent() + face.raw1000.descent();
        // Ratios are taken only from a cell above zero, which keeps EmForHeight and the ascent
        // from dividing by it. An ascent of 905 and a descent of 212 at an em of 1000 give 1.117
        // and about 0.81.
        if (cell > 0) {
            face.cellPerEm = cell / face.raw1000.pixelSize();
            face.ascentPerCell = face.raw1000.ascent() / cell;
        }
    }
    m_faces.insert(key, face);
    return face;
}

QRawFont CFontMetricsCache::SizedFace(const LOGFONT& lf)
{
    const QString key = FaceKey(lf) + QLatin1Char('_') + QString::number(lf.lfHeight);
    const auto found = m_sized.constFind(key);
    if (found != m_sized.constEnd())
        return *found;
    if (m_sized.size() >= kMaxEntries)
        m_sized.clear();
    const FontFaceEntry face = Face(lf);
    QRawFont raw = face.raw1000;
    // A height of 0 names no size, so the face then stays at the measuring size.
    if (raw.isValid() && lf.lfHeight != 0)
        raw.setPixelSize(EmForHeight(face, lf.lfHeight));
    m_sized.insert(key, raw);
    return raw;
}

const QStringList& CFontMetricsCache::Families()
{
    if (!m_familiesListed) {
        m_families = QFontDatabase::families();
        m_familiesListed = true;
    }
    return m_families;
}

bool CFontMetricsCache::IsScalableFamily(const QString& family)
{
    const auto found = m_scalable.constFind(family);
    if (found != m_scalable.constEnd())
        return *found;
    // The list of families is asked first, so a name that is not listed costs no query of the font
    // database. The negative answer is remembered as well.
    const bool scalable = IsListedFamily(family, Families()) && QFontDatabase::isScalable(family);
    if (m_scalable.size() >= kMaxEntries)
        m_scalable.clear();
    m_scalable.insert(family, scalable);
    return scalable;
}

void CFontMetricsCache::Clear()
{
    // Font objects keep results of their own that this cache cannot reach. They compare the
    // generation they were measured in, so raising it makes those results stale.
    ++m_generation;
    m_entries.clear();
    m_faces.clear();
    m_sized.clear();
    m_families.clear();
    m_familiesListed = false;
    m_scalable.clear();
}

// Names what changes the measured figures: Arial at height 30, weight 700, italic, character set 1
// gives "Arial_30_w700_i_c1". Weights 0 and 400 are left out and share a key; underline and
// strike-out do not take part.
QString MetricsCacheKey(const LOGFONT& lf)
{
    // Made for every measure a font takes: the tail is written in one go.
    char tail[64];
    char* p = tail;
    char* const end = tail + sizeof tail;
    // Copying the tag checks no bound, so the fields together must fit the buffer. The longest
    // tail now takes 45 characters: three numbers of up to 11, a character set of up to 3 and 9
    // for the tags and the italic mark. A new field has to be counted in.
    auto field = [&](const char* tag, int value) {
        while (*tag)
            *p++ = *tag++;
        p = std::to_chars(p, end, value).ptr;
    };
    field("_", lf.lfHeight);
    if (lf.lfWeight != 0 && lf.lfWeight != 400)
        field("_w", lf.lfWeight);
    if (lf.lfItalic) {
        *p++ = '_';
        *p++ = 'i';
    }
    if (lf.lfCharSet)
        field("_c", lf.lfCharSet);
    if (lf.lfWidth)
        field("_x", lf.lfWidth);
    QString key;
    key.reserve(lf.lfFaceName.size() + (p - tail));
    key += lf.lfFaceName;
    key += QLatin1StringView(tail, p - tail);
    return key;
}

namespace
{
// The files of the folder that font configuration holds as the program's own
// faces, with the family of each.
QHash<QString, QString> RegisteredFiles(const QString& dir)
{
    QHash<QString, QString> files;
    // The set and the strings read from its patterns stay the property of font configuration and
    // are not freed here. The set is null when no application fonts were added, which the loop
    // condition covers.
    FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file
            && FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family) {
            const QFileInfo info(QFile::decodeName(reinterpret_cast<const char*>(file)));
            // Font configuration also looks into subfolders and may hold fonts added from
            // elsewhere; only files lying directly in this folder are wanted, as the caller
            // compares bare file names.
            if (info.absolutePath() == dir)
                files.insert(info.fileName(), QString::fromUtf8(reinterpret_cast<const char*>(family)));
        }
    }
    return files;
}

// The largest font file read: far more than any face the program brings.
constexpr qint64 kMaxFontFileBytes = qint64(64) << 20;

// A face added from its file, opened once, without waiting, and read from
// what was opened (CheckedFile.h): a FIFO or a device in its place is no face.
bool AddFontFile(const QString& path)
{
    QByteArray bytes;
    return ReadRegularFile(path, kMaxFontFileBytes, bytes) == FileRead::Read
        && QFontDatabase::addApplicationFontFromData(bytes) >= 0;
}
}

int RegisterProgramFonts(const QString& folder)
{
    const QString dir
        = QDir(folder.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/fonts") : folder)
              .absolutePath();
    // A folder is registered once a process: a second pass would add its
    // faces to font configuration a second time.
    static QHash<QString, int> done;
    // The key is the absolute path, so different spellings of a relative folder meet in one entry.
    // A repeated call returns the first count, even when it was zero.
    const auto before = done.constFind(dir);
    if (before != done.constEnd())
        return *before;
    int count = 0;
    const QStringList files = QDir(dir).entryList({ QStringLiteral("*.ttf"), QStringLiteral("*.otf") }, QDir::Files);
    // The folder is given to font configuration whole, which keeps what it
    // learns of the faces in its cache: a start then reads the cache instead
    // of every face. The faces show among the families once the font
    // database is first filled, which has not happened this early in a start;
    // a face that does not show is added as a single file.
    QHash<QString, QString> registered;
    if (!files.isEmpty()
        && FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(QFile::encodeName(dir).constData())))
        registered = RegisteredFiles(dir);
    // When giving the whole folder failed or registered nothing, the family list is not asked for
    // and each file below is added on its own.
    const QStringList families = registered.isEmpty() ? QStringList() : QFontDatabase::families();
    for (const QString& name : files) {
        const auto found = registered.constFind(name);
        // A file whose family already shows is counted without being added again. A file that
        // neither shows nor loads is left out of the count, and the others go on.
        if ((found != registered.constEnd() && families.contains(*found)) || AddFontFile(QDir(dir).filePath(name)))
            ++count;
    }
    // Labels name the common Windows faces; these free faces have their metrics.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    // Faces measured before may now resolve to other files.
    g_FontMetricsCache.Clear();
    done.insert(dir, count);
    return count;
}

int FontCharCode(QChar c)
{
    // The cast keeps codes from 128 to 255 positive where char is signed; the result indexes
    // tables of 256 entries.
    return static_cast<unsigned char>(AnsiByte(c));
}

CLogFont::CLogFont()
{
    SetPrinterFont(g_DefaultFontName, g_DefaultFontSize, -1);
}

CLogFont::CLogFont(const CLogFont& other)
    : CObject()
    , m_printerFont(other.m_printerFont)
    , m_size(other.m_size)
    , m_widthIndex(other.m_widthIndex)
    , m_logFont(other.m_logFont)
    , m_textMetric(other.m_textMetric)
    , m_sizeList(other.m_sizeList)
    , m_widths(other.m_widths)
    , m_abc(other.m_abc)
    , m_measured(other.m_measured)
    , m_faceMemo(other.m_faceMemo)
{
}

CLogFont& CLogFont::operator=(const CLogFont& other)
{
    if (this == &other)
        return *this;
    m_printerFont = other.m_printerFont;
    m_size = other.m_size;
    m_widthIndex = other.m_widthIndex;
    m_logFont = other.m_logFont;
    m_textMetric = other.m_textMetric;
    m_sizeList = other.m_sizeList;
    m_widths = other.m_widths;
    m_abc = other.m_abc;
    m_measured = other.m_measured;
    m_faceMemo = other.m_faceMemo;
    return *this;
}

// A size has two meanings: for a scalable font or a plain description it is tenths of a point, so
// 120 is 12 points; for a bitmap font it is an index whose text in the current font set gives the
// points.
double CLogFont::PrinterPoints(int size) const
{
    if (!m_printerFont)
        return size / 10.0;
    if (m_printerFont->scalable)
        return size / 10.0;
    return m_printerFont->SizeText(CurrentFontSet(), size).toDouble();
}

// Takes the named font if the model has it, else the default font at 12 points, else the first in
// the list at its first size. The object points into the printer's list and holds no copy. With an
// empty list, the height, the metrics and the sizes stay as they were.
void CLogFont::SetPrinterFont(const QString& name, int size, int widthIndex)
{
    m_printerFont = nullptr;
    const std::vector<tagPRINTERFONT>& fonts = g_Printer.GetPrinterFonts();
    for (size_t i = 0; i < fonts.size() && !m_printerFont; ++i)
        if (IsPrinterFontAvailable(i) && fonts[i].name == name)
            m_printerFont = &fonts[i];
    if (!m_printerFont) {
        for (size_t i = 0; i < fonts.size() && !m_printerFont; ++i)
            if (IsPrinterFontAvailable(i) && fonts[i].name == kDefaultPrinterFont)
                m_printerFont = &fonts[i];
        if (m_printerFont) {
            size = 120;
            widthIndex = -1;
        }
    }
    if (!m_printerFont && !fonts.empty()) {
        m_printerFont = &fonts.front();
        size = 0;
        widthIndex = 0;
    }
    if (!m_printerFont)
        return;
    if (!m_printerFont->scalable) {
        // A bitmap size must name a size of the current font set: anything else
        // takes the nearest one there is.
        const int set = CurrentFontSet();
        int last = 0;
        for (int i = 0; i < kFontSizes; ++i)
            if (!m_printerFont->SizeText(set, i).isEmpty())
                last = i;
        size = qBound(0, size, last);
        if (widthIndex > last)
            widthIndex = last;
    }
    m_size = size;
    // The font's own screen description replaces the whole former one, rotation included, so a
    // rotation has to be set after this call. The height follows from the printer font chosen
    // above, and both must stand before the metrics are computed.
    m_logFont = m_printerFont->screenFont;
    m_logFont.lfHeight = PointsToHeight(PrinterPoints(size));
    // A width index of -1 means the same step as the height, which leaves the characters in their
    // normal proportions.
    m_widthIndex = widthIndex == -1 ? size : widthIndex;
    ComputeMetrics();
    BuildSizeList();
}

// A null description changes nothing. The printer font is dropped before measuring, so its width
// factor no longer applies; m_size keeps its former value.
void CLogFont::SetLogFont(const LOGFONT* lf)
{
    if (!lf)
        return;
    m_logFont = *lf;
    m_printerFont = nullptr;
    ComputeMetrics();
    BuildSizeList();
}

void CLogFont::SetWindowsFont(const LOGFONT& lf, double points)
{
    m_logFont = lf;
    m_printerFont = nullptr;
    ComputeMetrics();
    // Building the list without a printer font empties it, so SnapHeight below works in half
    // points and m_size becomes tenths of a point. A list left from a bitmap font would snap to
    // that font's sizes instead.
    BuildSizeList();
    int height = 0;
    m_size = SnapHeight(PointsToHeight(points), &height);
    m_logFont.lfHeight = height;
    ComputeMetrics();
}

// The height is snapped first, so the value returned can differ from the one asked for. For a
// bitmap font, both set moves the width step along with the height; otherwise the width keeps its
// own step.
int CLogFont::SetHeight(int height, bool both)
{
    int snapped = 0;
    const int result = SnapHeight(height, &snapped);
    m_size = result;
    if (both && IsBitmapFont())
        m_widthIndex = result;
    m_logFont.lfHeight = snapped;
    ComputeMetrics();
    return m_logFont.lfHeight;
}

void CLogFont::SetLinePitch(int pitch)
{
    const int line = m_textMetric.tmHeight + m_textMetric.tmExternalLeading;
    if (line <= 0)
        return;
    // Gives the characters the share of the pitch they have in the present line: height 40 with 10
    // of leading makes a line of 50, so a pitch of 100 asks for a height of 80.
    SetHeight(int(double(m_textMetric.tmHeight) / line * pitch + 0.5), true);
}

void CLogFont::SetRotation(int degrees)
{
    const int d = ((degrees % 360) + 360) % 360;
    // The description counts tenths of a degree anticlockwise, the label clockwise: 90 degrees is
    // stored as 2700 and GetRotation turns it back into 90. Zero is stored as 0, not 3600, as
    // GetRotation takes 0 for upright.
    const int value = d == 0 ? 0 : 3600 - 10 * d;
    m_logFont.lfEscapement = value;
    m_logFont.lfOrientation = value;
    ComputeMetrics();
}

int CLogFont::GetRotation() const
{
    return m_logFont.lfOrientation > 0 ? 360 - m_logFont.lfOrientation / 10 : 0;
}

// Changes the width step alone and returns the magnification the font has at that step, which may
// differ from the one asked for. Fonts without bitmap sizes report 1.
int CLogFont::SetWidthMagnification(int magnification)
{
    if (!IsBitmapFont())
        return 1;
    m_widthIndex = GetFontSizeIndex(*m_printerFont, magnification);
    ComputeMetrics();
    return m_printerFont->sizeNumbers[size_t(m_widthIndex)];
}

// 12 points are 42.33 tenths of a millimetre. A printer font without a font file multiplies that
// by its scale factor alone; otherwise the cell ratio comes first, so a ratio of 1.117 gives 47,
// and a printer font's factor is applied to that rounded height.
int CLogFont::PointsToHeight(double points) const
{
    const double tenths = points / 72.0 * 254.0;
    if (m_printerFont && !m_printerFont->fontFile)
        return LogFontTrunc(m_printerFont->scaleFactor * tenths + 0.5);
    const int h = LogFontTrunc(GetCellRatio() * tenths + 0.5);
    if (m_printerFont)
        return LogFontTrunc(h * m_printerFont->scaleFactor + 0.5);
    return h;
}

double CLogFont::HeightToPoints(int height) const
{
    if (height == 0)
        height = m_logFont.lfHeight;
    if (m_printerFont && !m_printerFont->fontFile)
        return height / m_printerFont->scaleFactor * 72.0 / 254.0;
    double points = height / GetCellRatio() * 72.0 / 254.0;
    if (m_printerFont && m_printerFont->scaleFactor != 0)
        points /= m_printerFont->scaleFactor;
    return points;
}

// Returns what belongs in m_size: a position in the size list for a bitmap font, else tenths of a
// point. The height that goes with it is handed out separately, and the object itself is not
// changed.
int CLogFont::SnapHeight(int height, int* outHeight) const
{
    int out = height;
    int result = 0;
    if (!m_sizeList.empty()) {
        const int n = int(m_sizeList.size());
        if (n == 1 || height <= m_sizeList.front()) {
            result = 0;
        } else if (height >= m_sizeList.back()) {
            result = n - 1;
        } else {
            for (int i = 0; i + 1 < n; ++i) {
                const int lower = m_sizeList[size_t(i)];
                const int upper = m_sizeList[size_t(i) + 1];
                if (lower <= height && height < upper) {
                    // The sizes are expected in rising order. A height halfway between two takes
                    // the larger one: 25 between 20 and 30 gives 30.
                    result = height - lower < upper - height ? i : i + 1;
                    break;
                }
            }
        }
        out = m_sizeList[size_t(result)];
    } else {
        double smallest = 1;
        double largest = 1000;
        if (m_printerFont && m_printerFont->scalable) {
            const int set = CurrentFontSet();
            smallest = m_printerFont->minSizes[size_t(set)];
            largest = m_printerFont->maxSizes[size_t(set)];
        }
        // The height is brought into the font's range before it is rounded. A scalable printer
        // font has limits for each font set; a plain description may run from 1 to 1000 points.
        if (HeightToPoints(height) < smallest)
            height = PointsToHeight(smallest);
        else if (HeightToPoints(height) > largest)
            height = PointsToHeight(largest);
        // Rounds to the nearest half point, which also absorbs the rounding of the height: 11.93
        // points plus 0.25 is 121 tenths, cut to 120, so 12 points stay 12.
        int tenths = LogFontTrunc((HeightToPoints(height) + 0.25) * 10);
        tenths = tenths / 5 * 5;
        out = PointsToHeight(tenths / 10.0);
        result = tenths;
    }
    if (outHeight)
        *outHeight = out;
    return result;
}

QString CLogFont::FormatPointSize(int height) const
{
    // Rounds as SnapHeight does, so the text shown agrees with the size a snapped height stands
    // for. Whole sizes carry no decimal: 120 tenths give "12".
    const int tenths = LogFontTrunc((HeightToPoints(height) + 0.25) * 10) / 5 * 5;
    if (tenths % 10 == 0)
        return QString::number(tenths / 10);
    return CLocaleNumber::FormatFixed(tenths / 10.0, 1);
}

// Each width is rounded on its own from hundredths to tenths of a millimetre, 154 becoming 15, so
// their sum can differ from GetTextWidth, which adds the hundredths and allows for overhang.
int CLogFont::GetCharWidths(const QString& text, std::vector<int>& widths) const
{
    widths.resize(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i)
        widths[size_t(i)] = (m_widths[size_t(FontCharCode(text[i]))] + 5) / 10;
    return int(text.size());
}

int CLogFont::GetTextWidth(const QString& text) const
{
    if (text.isEmpty())
        return 0;
    long long sum = 0;
    for (QChar c : text)
        sum += m_widths[size_t(FontCharCode(c))];
    const ABC& first = m_abc[size_t(FontCharCode(text.front()))];
    const ABC& last = m_abc[size_t(FontCharCode(text.back()))];
    // A negative A or C means that the first or last glyph reaches beyond its advance, and that
    // part is added at the ends of the run. Only the outer characters count, as those inside
    // overlap their neighbours.
    if (g_HandleUnderhang && first.abcA < 0)
        sum += -first.abcA;
    if (g_HandleOverhang && last.abcC < 0)
        sum += -last.abcC;
    // No run is measured wider than twenty label extents (in hundredths of a
    // millimetre), so that the layout's sums of widths fit an int.
    return LogFontTrunc(std::min(double(sum) * 1.025 + 0.5, 20.0 * 10.0 * kMaxLabelExtent));
}

int CLogFont::GetLeadingUnderhang(const QString& text) const
{
    if (text.isEmpty())
        return 0;
    const int a = m_abc[size_t(FontCharCode(text.front()))].abcA;
    return a < 0 ? -a : 0;
}

double CLogFont::GetWidthRatio() const
{
    if (!IsBitmapFont())
        return 1.0;
    const int h = m_printerFont->sizeNumbers[size_t(qBound(0, m_size, kFontSizes - 1))];
    const int w = m_printerFont->sizeNumbers[size_t(qBound(0, m_widthIndex, kFontSizes - 1))];
    // The ratio compares the magnifications at the two steps: width 3 over height 2 gives 1.5. A
    // zero in the font's table gives 1.
    return h > 0 && w > 0 ? double(w) / h : 1.0;
}

// The height is not compared, since the ratios do not depend on it; this spares building a cache
// key for each conversion of points. The reference leads into the object's own memo, which the
// next call may overwrite after a change of face.
const FontFaceEntry& CLogFont::FaceRatios() const
{
    FaceMemo& memo = m_faceMemo;
    const int weight = m_logFont.lfWeight;
    const bool italic = m_logFont.lfItalic != 0;
    if (!memo.valid || memo.generation != g_FontMetricsCache.Generation() || memo.weight != weight
        || memo.italic != italic || memo.face != m_logFont.lfFaceName) {
        memo.entry = g_FontMetricsCache.Face(m_logFont);
        memo.face = m_logFont.lfFaceName;
        memo.weight = weight;
        memo.italic = italic;
        memo.generation = g_FontMetricsCache.Generation();
        memo.valid = true;
    }
    return memo.entry;
}

double CLogFont::GetCellRatio() const
{
    if (m_printerFont && !m_printerFont->fontFile)
        return 1.0;
    return FaceRatios().cellPerEm;
}

double CLogFont::GetAscentRatio() const
{
    if (m_printerFont && !m_printerFont->fontFile)
        return 1.0;
    return FaceRatios().ascentPerCell;
}

int CLogFont::GetPrinterFontCellSize(int which) const
{
    if (!m_printerFont)
        return 0;
    const size_t set = size_t(CurrentFontSet());
    return which == 0 ? m_printerFont->cellWidth[set] : m_printerFont->cellHeight[set];
}

QRawFont CLogFont::MakeRawFont() const
{
    return g_FontMetricsCache.SizedFace(m_logFont);
}

QFont CLogFont::MakeQFont() const
{
    QFont font = BaseQFont(m_logFont);
    // QFont takes whole pixels above zero, so the em is rounded and kept at 1 or more. MakeRawFont
    // keeps the fraction and is the closer match to the measured widths.
    font.setPixelSize(qMax(1, int(EmForHeight(g_FontMetricsCache.Face(m_logFont), m_logFont.lfHeight) + 0.5)));
    return font;
}

// Works in three layers: nothing is done when the inputs are those of the last time; else the
// shared entry for the face and height is taken or measured; else its figures are scaled for the
// width factor and the overhang settings.
void CLogFont::ComputeMetrics()
{
    const double widthFactor = m_printerFont ? m_printerFont->widthFactors[size_t(CurrentFontSet())] : 1.0;
    // Whatever the result depends on has to be listed and compared here. An input left out would
    // let a font keep its old tables after that input changed.
    Measured now;
    now.logFont = m_logFont;
    now.printerFont = m_printerFont;
    now.widthFactor = widthFactor;
    now.overhang = g_HandleOverhang != 0;
    now.underhang = g_HandleUnderhang != 0;
    now.generation = g_FontMetricsCache.Generation();
    now.valid = true;
    if (m_measured.valid && m_measured.logFont == now.logFont && m_measured.printerFont == now.printerFont
        && m_measured.widthFactor == now.widthFactor && m_measured.overhang == now.overhang
        && m_measured.underhang == now.underhang && m_measured.generation == now.generation)
        return;
    m_measured = now;

    const bool wantAbc = g_HandleOverhang || g_HandleUnderhang;
    const QString key = MetricsCacheKey(m_logFont);
    FontMetricsEntry* entry = g_FontMetricsCache.Lookup(key);
    // An entry measured without glyph boxes is measured again once overhang or underhang is
    // wanted. One with boxes serves both cases.
    if (!entry || (wantAbc && !entry->hasAbc)) {
        const FontFaceEntry face = g_FontMetricsCache.Face(m_logFont);
        const QRawFont& raw1000 = face.raw1000;
        FontMetricsEntry fresh;
        fresh.face = m_logFont.lfFaceName;
        fresh.height = m_logFont.lfHeight;
        if (raw1000.isValid() && m_logFont.lfHeight != 0) {
            QRawFont raw = raw1000;
            const double em = EmForHeight(face, m_logFont.lfHeight);
            raw.setPixelSize(em);
            TEXTMETRIC& tm = fresh.metric;
            tm.tmAscent = qRound(raw.ascent());
            tm.tmDescent = qRound(raw.descent());
            tm.tmHeight = tm.tmAscent + tm.tmDescent;
            // The internal leading is the part of the cell above the em: a cell of 47 with an em
            // of 42.08 leaves 5.
            tm.tmInternalLeading = qMax(0, tm.tmHeight - qRound(em));
            tm.tmExternalLeading = qMax(0, qRound(raw.leading()));
            tm.tmAveCharWidth = qRound(raw.averageCharWidth());
            tm.tmMaxCharWidth = qRound(raw.maxCharWidth());
        }
        // The widths are measured at a cell of 1000 pixels (an em of 1000 for a
        // negative height), so that the figures do not depend on the screen.
        if (raw1000.isValid()) {
            QRawFont raw = raw1000;
            raw.setPixelSize(m_logFont.lfHeight < 0 ? kMeasureHeight : kMeasureHeight / face.cellPerEm);
            for (int code = 0; code < 256; ++code) {
                const quint32 glyph = GlyphFor(raw, code);
                const QList<QPointF> adv = raw.advancesForGlyphIndexes(QList<quint32> { glyph });
                const double advance = adv.isEmpty() ? 0 : adv.first().x();
                fresh.widths[size_t(code)] = qRound(advance);
                if (wantAbc) {
                    const QRectF box = raw.boundingRect(glyph);
                    ABC& abc = fresh.abc[size_t(code)];
                    abc.abcA = qRound(box.left());
                    abc.abcB = qRound(box.width());
                    // C is what remains of the advance after the left bearing and the box: an
                    // advance of 500 with A -20 and B 530 gives C -10, a glyph that reaches 10
                    // past its advance.
                    abc.abcC = qRound(advance) - abc.abcA - abc.abcB;
                }
            }
        }
        fresh.hasAbc = wantAbc;
        g_FontMetricsCache.Store(key, fresh);
        // The pointer found before may be null or may have gone with a cleared table, so the entry
        // just stored is looked up afresh.
        entry = g_FontMetricsCache.Lookup(key);
    }
    m_textMetric = entry->metric;
    // Set on the object's own copy, because fonts of weight 0 and 400 share the cached entry.
    m_textMetric.tmWeight = m_logFont.lfWeight;

    FontMetricsEntry::Scaled& scaled = entry->scaled;
    const bool printerFont = m_printerFont != nullptr;
    // The entry keeps one scaled result. It is reused by fonts with the same factor and settings
    // and overwritten for others, so the object copies the tables below instead of pointing at
    // them.
    if (!scaled.valid || scaled.printerFont != printerFont || scaled.widthFactor != widthFactor
        || scaled.underhang != now.underhang || scaled.overhang != now.overhang) {
        const double height = std::abs(m_logFont.lfHeight);
        // From a width per 1000 to hundredths of a millimetre: 512 at height 47 gives 240.64,
        // rounded to 241; a printer width factor of 1.1 then makes it 265.
        auto scale = [height](int raw) { return LogFontTrunc(height * raw / kMeasureHeight * 10 + 0.5); };
        for (size_t i = 0; i < 256; ++i) {
            int w = scale(entry->widths[i]);
            if (printerFont)
                w = LogFontTrunc(w * widthFactor + 0.5);
            scaled.widths[i] = w;
            ABC abc = entry->abc[i];
            if (now.underhang)
                abc.abcA = scale(abc.abcA);
            if (now.overhang)
                abc.abcC = scale(abc.abcC);
            scaled.abc[i] = abc;
        }
        scaled.printerFont = printerFont;
        scaled.widthFactor = widthFactor;
        scaled.underhang = now.underhang;
        scaled.overhang = now.overhang;
        scaled.valid = true;
    }
    m_widths = scaled.widths;
    m_abc = scaled.abc;
}

// Lists the heights of the sizes the current font set has, skipping those without a text. For
// other fonts it stays empty, which sends SnapHeight to its half-point steps.
void CLogFont::BuildSizeList()
{
    m_sizeList.clear();
    if (!IsBitmapFont())
        return;
    const int set = CurrentFontSet();
    for (int i = 0; i < kFontSizes; ++i) {
        const QString text = m_printerFont->SizeText(set, i);
        if (!text.isEmpty())
            m_sizeList.push_back(PointsToHeight(text.toDouble()));
    }
}

// The leading number tells the two forms apart: 0 for a printer font stored by name, size, width
// step and degrees, 1 for a full description. Reading takes a number other than 0 as the second
// form, and the fields must be read in the order they are written.
void CLogFont::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (m_printerFont) {
            ar.WriteInt32(0);
            ar.WriteString(m_printerFont->name);
            ar.WriteInt32(m_size);
            ar.WriteInt32(m_widthIndex);
            ar.WriteInt32(GetRotation());
        } else {
            ar.WriteInt32(1);
            ar.WriteInt32(m_logFont.lfHeight);
            ar.WriteInt32(m_logFont.lfWidth);
            ar.WriteInt32(m_logFont.lfEscapement);
            ar.WriteInt32(m_logFont.lfOrientation);
            ar.WriteInt32(m_logFont.lfWeight);
            for (unsigned char b : { m_logFont.lfItalic, m_logFont.lfUnderline, m_logFont.lfStrikeOut,
                     m_logFont.lfCharSet, m_logFont.lfOutPrecision, m_logFont.lfClipPrecision, m_logFont.lfQuality,
                     m_logFont.lfPitchAndFamily })
                ar.WriteByte(b);
            ar.WriteString(m_logFont.lfFaceName);
        }
        return;
    }
    const int kind = ar.ReadInt32();
    if (kind != 0) {
        LOGFONT lf;
        lf.lfHeight = ar.ReadLength();
        lf.lfWidth = ar.ReadLength();
        lf.lfEscapement = ar.ReadInt32In(-3600, 3600);
        lf.lfOrientation = ar.ReadInt32In(-3600, 3600);
        lf.lfWeight = ar.ReadInt32();
        lf.lfItalic = ar.ReadByte();
        lf.lfUnderline = ar.ReadByte();
        lf.lfStrikeOut = ar.ReadByte();
        lf.lfCharSet = ar.ReadByte();
        lf.lfOutPrecision = ar.ReadByte();
        lf.lfClipPrecision = ar.ReadByte();
        lf.lfQuality = ar.ReadByte();
        lf.lfPitchAndFamily = ar.ReadByte();
        lf.lfFaceName = ar.ReadString();
        // Going through the setter measures the font and empties the size list, so a loaded font
        // is ready for use.
        SetLogFont(&lf);
        return;
    }
    // A size is an index of a bitmap font's sizes or tenths of a point.
    const QString name = ar.ReadString();
    const int size = ar.ReadInt32In(0, kMaxPrinterFontSize);
    const int widthIndex = ar.ReadInt32In(-1, kMaxPrinterFontSize);
    const int degrees = ar.ReadInt32In(-360, 360);
    SetPrinterFont(name, size, widthIndex);
    // The rotation comes last because SetPrinterFont replaces the whole description and would lose
    // it.
    SetRotation(degrees);
}
