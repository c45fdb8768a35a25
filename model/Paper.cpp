#include "model/Paper.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <new>

#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "design/core/GuideCtrl.h"
#include "model/Helpers.h"
#include "model/MissingFile.h"
#include "model/SignData.h"
#include "platform/Ansi.h"
#include "platform/Archive.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"
#include "platform/ProgressDialog.h"
#include "printing/Printer.h"
#include "variables/LocaleNumber.h"

QV_IMPLEMENT_SERIAL(CPaper, CObject)

CPaper g_Paper;
QSize g_CanvasMargin(100, 100);
QSize g_CanvasShadow(40, 40);

namespace
{
const char kUserStockHeader[] = "[Category,Name,Type,Corner Radius,Left Margin,Label Width,Columns,Horz Pitch,"
                                "Label Height,Gap Type,Gap Size,Gap Offset{,Background Image,Background "
                                "Orientation{,Variable Length,Additional Feed}}]";

// As C's atoi: leading blanks skipped, an optional sign, digits up to the first
// other character; no number gives 0.
int AtoI(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    long long value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > 0x7FFFFFFFLL)
            value = 0x80000000LL;
    }
    value = negative ? -value : value;
    return int(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// The values that the stock's users can live with: sizes a label can have,
// so that the widths across all columns still fit an int.
bool IsStockInRange(const tagPAPERINFO& s)
{
    const int o = s.backgroundOrientation;
    for (int v : { s.leftMargin, s.horizontalPitch, s.gapSize, s.gapOffset, s.cornerRadius, s.additionalFeed })
        if (v < -kMaxLabelExtent || v > kMaxLabelExtent)
            return false;
    return s.width >= 0 && s.width <= kMaxLabelExtent && s.height >= 0 && s.height <= kMaxLabelExtent
        && s.columns >= 0 && s.columns <= kMaxStockColumns && s.gapType >= 0 && s.gapType <= 2
        && (o == 0 || o == 90 || o == 180 || o == 270);
}

// One stock line; false for a line that lacks the twelve columns, names no
// stock (an empty name stands for the current stock) or holds values out of
// range.
bool ParseStockLine(const QString& line, tagPAPERINFO& info)
{
    const QStringList cols = line.split(QLatin1Char(','));
    // Columns 1 to 11 must each be followed by a comma.
    if (cols.size() < 12)
        return false;
    info = tagPAPERINFO();
    info.category = cols[0];
    info.name = cols[1];
    if (info.name.isEmpty())
        return false;
    info.type = AtoI(cols[2]);
    info.cornerRadius = AtoI(cols[3]);
    info.leftMargin = AtoI(cols[4]);
    info.width = AtoI(cols[5]);
    info.columns = AtoI(cols[6]);
    info.horizontalPitch = AtoI(cols[7]);
    info.height = AtoI(cols[8]);
    info.gapType = AtoI(cols[9]);
    info.gapSize = AtoI(cols[10]);
    info.gapOffset = AtoI(cols[11]);
    if (cols.size() > 12)
        info.backgroundImage = cols[12];
    if (cols.size() > 13)
        info.backgroundOrientation = AtoI(cols[13]);
    if (cols.size() > 14)
        info.variableLength = AtoI(cols[14]);
    if (cols.size() > 15)
        info.additionalFeed = AtoI(cols[15]);
    return IsStockInRange(info);
}

// A background picture that is not where the record says: the operator may
// locate it; giving up drops it. True when it was located elsewhere.
bool CheckBackgroundImage(tagPAPERINFO& info)
{
    if (info.backgroundImage.isEmpty() || FileExists(info.backgroundImage))
        return false;
    const QString located = LocateMissingFile(info.backgroundImage, GivingUp::kGoesOnWithout);
    info.backgroundImage = located;
    return !located.isEmpty();
}
}

// The stock file has no quoting: a text with a comma or a line feed would
// split its record or forge another. (A carriage return inside a text stays
// inside its line: only the one before a line feed ends it, and every line
// the program writes ends with a number.)
bool CPaper::FitsStockFile(const QString& text)
{
    return !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('\n'));
}

bool CPaper::FitsStockFile(const tagPAPERINFO& info)
{
    return FitsStockFile(info.category) && FitsStockFile(info.name) && FitsStockFile(info.backgroundImage);
}

bool CPaper::CheckStockText(const QString& text)
{
    if (FitsStockFile(text))
        return true;
    ShowMessage({ 63977, FormatResString(63977, { text }), MB_OK | MB_ICONWARNING, 63977 });
    return false;
}

tagPAPERINFO CPaper::BuiltInStock()
{
    tagPAPERINFO info;
    info.category = QStringLiteral("Standard");
    info.name = QStringLiteral("100 x 80");
    info.width = 1000;
    info.height = 800;
    info.columns = 1;
    info.gapSize = 30;
    info.factory = 1;
    return info;
}

QString CPaper::StockFilePath()
{
    return CQuorvane::GetDataFolder(1) + QStringLiteral("Stock.ovk");
}

QString CPaper::UserStockFilePath()
{
    return CQuorvane::GetDataFolder(1) + QStringLiteral("Stock2.ovk");
}

void CPaper::LoadAndSelect(const QString& name)
{
    if (!LoadStockFiles() || m_catalogue.empty())
        Add(BuiltInStock());
    if (Select(name) || Select(QStringLiteral("100 x 80")))
        return;
    if (!m_catalogue.empty())
        Select(m_catalogue.begin()->first);
}

bool CPaper::LoadStockFile(const QString& path, int factory, bool& opened)
{
    QByteArray bytes;
    opened = ReadRegularFile(path, CCheckedFile::kNoLimit, bytes, nullptr, FileLinks::Own) == FileRead::Read;
    if (!opened)
        return true;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        tagPAPERINFO info;
        if (!ParseStockLine(FromAnsi(raw), info))
            continue;
        info.factory = factory;
        CheckBackgroundImage(info);
        if (!Add(info))
            return false;
    }
    return true;
}

bool CPaper::LoadStockFiles()
{
    bool opened1 = false, opened2 = false;
    if (!LoadStockFile(StockFilePath(), 1, opened1))
        return false;
    if (!LoadStockFile(UserStockFilePath(), 0, opened2))
        return false;
    return opened1 || opened2;
}

bool CPaper::SaveUserStock()
{
    QByteArray out = QByteArray(kUserStockHeader) + "\r\n";
    bool any = false;
    for (const auto& [name, info] : m_catalogue) {
        if (info->factory || !FitsStockFile(*info))
            continue;
        any = true;
        QString line = QStringLiteral("%1,%2").arg(info->category, info->name);
        for (int v : { info->type, info->cornerRadius, info->leftMargin, info->width, info->columns,
                 info->horizontalPitch, info->height, info->gapType, info->gapSize, info->gapOffset })
            line += QLatin1Char(',') + QString::number(v);
        if (!info->backgroundImage.isEmpty())
            line += QLatin1Char(',') + info->backgroundImage + QLatin1Char(',')
                + QString::number(info->backgroundOrientation);
        if (info->variableLength)
            line += (info->backgroundImage.isEmpty() ? QStringLiteral(",,,1,") : QStringLiteral(",1,"))
                + QString::number(info->additionalFeed);
        out += ToAnsi(line) + "\r\n";
    }
    const QString path = UserStockFilePath();
    if (!any) {
        QFile::remove(path);
        return false;
    }
    QDir().mkpath(CQuorvane::GetDataFolder(0));
    // The old file stays whole when the new one cannot be written (a full
    // disk): the operator must know that the changes are not kept.
    QString error;
    if (WriteFileAtomically(path, out, &error))
        return true;
    AppMessageBoxText(FormatResString(63972, { QDir::toNativeSeparators(path), error }), MB_OK | MB_ICONERROR);
    return false;
}

bool CPaper::Select(const QString& name)
{
    const auto it = m_catalogue.find(name);
    if (it == m_catalogue.end())
        return false;
    MakeCurrent(*it->second);
    return true;
}

void CPaper::MakeCurrent(const tagPAPERINFO& info)
{
    m_current = info;
    const int sum = m_current.width + m_current.height;
    const int margin = int(std::trunc(sum * 0.02 + 0.5));
    const int shadow = int(std::trunc(sum * 0.01 + 0.5));
    g_CanvasMargin = QSize(margin, margin);
    g_CanvasShadow = QSize(shadow, shadow);
    if (!m_current.backgroundImage.isEmpty()) {
        const int o = m_current.backgroundOrientation;
        g_Printer.SetOrientation(o == 90 || o == 270 ? 2 : 1);
    }
}

bool CPaper::Add(const tagPAPERINFO& info)
{
    try {
        auto& slot = m_catalogue[info.name];
        if (slot)
            *slot = info;
        else
            slot = std::make_unique<tagPAPERINFO>(info);
    } catch (const std::bad_alloc&) {
        AppMessageBox(63000, MB_OK);
        return false;
    }
    // The current stock is the catalogue's record of its name.
    if (m_current.name == info.name)
        m_current = info;
    return true;
}

void CPaper::Remove(const QString& name)
{
    m_catalogue.erase(name);
}

CPaper::Snapshot CPaper::TakeSnapshot() const
{
    Snapshot out;
    out.current = m_current;
    out.orientation = g_Printer.GetOrientation();
    for (const auto& [name, info] : m_catalogue)
        out.records.push_back(*info);
    return out;
}

void CPaper::RestoreSnapshot(const Snapshot& snapshot)
{
    m_catalogue.clear();
    for (const tagPAPERINFO& info : snapshot.records)
        m_catalogue[info.name] = std::make_unique<tagPAPERINFO>(info);
    m_current = snapshot.current;
    g_Printer.SetOrientation(snapshot.orientation);
}

void CPaper::RemoveAll()
{
    m_catalogue.clear();
}

bool CPaper::GetInfo(const QString& name, tagPAPERINFO& info) const
{
    if (name.isEmpty()) {
        info = m_current;
        return true;
    }
    const auto it = m_catalogue.find(name);
    if (it == m_catalogue.end())
        return false;
    info = *it->second;
    return true;
}

QStringList CPaper::GetCategories() const
{
    QStringList out;
    for (const auto& [name, info] : m_catalogue)
        if (!out.contains(info->category, Qt::CaseInsensitive))
            out << info->category;
    return out;
}

QStringList CPaper::GetNames(const QString& category) const
{
    QStringList out;
    for (const auto& [name, info] : m_catalogue)
        if (info->category == category)
            out << info->name;
    return out;
}

int CPaper::GetOrientedWidth() const
{
    return g_Printer.GetOrientation() == 1 ? m_current.width : m_current.height;
}

int CPaper::GetOrientedHeight() const
{
    return g_Printer.GetOrientation() == 1 ? m_current.height : m_current.width;
}

int CPaper::GetAcrossWidth() const
{
    const tagPAPERINFO& s = m_current;
    return s.columns < 2 ? s.width : (s.columns - 1) * s.horizontalPitch + s.width;
}

int CPaper::GetMediaWidth() const
{
    return GetAcrossWidth() + 2 * m_current.leftMargin;
}

namespace
{
QString FormatLength(int tenths)
{
    double mm = tenths / 10.0;
    if (g_GuideCtrl.m_displayUnit == 1) {
        MmToInches(mm);
        return CLocaleNumber::FormatFixed(mm, 2);
    }
    return CLocaleNumber::FormatFixed(mm, 1);
}
}

QString CPaper::FormatWidth() const
{
    return FormatLength(m_current.width);
}

QString CPaper::FormatHeight() const
{
    return FormatLength(m_current.height);
}

void CPaper::GetPrintableRect(CRect& rect) const
{
    const CRect label(0, 0, GetOrientedWidth(), GetOrientedHeight());
    CRect r;
    g_Printer.GetPrintableRect(r);
    const tagPRINTERDATA* model = g_Printer.GetModel();
    if (!(model && model->alignment)) {
        if (g_Printer.GetOrientation() == 1)
            r.OffsetRect((label.Width() - r.Width()) / 2 - r.left, 0);
        else
            r.OffsetRect(0, (label.Height() - r.Height()) / 2 - r.top);
    }
    rect = CRect::Intersect(r, label);
}

void CPaper::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const tagPAPERINFO& s = m_current;
        ar.WriteString(s.category);
        ar.WriteString(s.name);
        for (int v : { s.width, s.height, s.leftMargin, s.columns, s.horizontalPitch, s.gapType, s.gapSize, s.gapOffset,
                 s.type, s.cornerRadius })
            ar.WriteInt32(v);
        ar.WriteString(StoredLabelPath(s.backgroundImage));
        for (int v : { s.backgroundOrientation, s.factory, s.variableLength, s.additionalFeed })
            ar.WriteInt32(v);
    } else {
        tagPAPERINFO s;
        s.category = ar.ReadString();
        s.name = ar.ReadString();
        for (int* v : { &s.width, &s.height, &s.leftMargin, &s.columns, &s.horizontalPitch, &s.gapType, &s.gapSize,
                 &s.gapOffset, &s.type, &s.cornerRadius })
            *v = ar.ReadInt32();
        s.backgroundImage = ar.ReadString();
        s.backgroundOrientation = ar.ReadInt32();
        s.factory = ar.ReadInt32();
        if (g_FileVersion >= 200) {
            s.variableLength = ar.ReadInt32();
            s.additionalFeed = ar.ReadInt32();
        }
        // Values that nothing downstream could live with end the read.
        if (!IsStockInRange(s))
            CArchive::Fail(CArchiveException::BadValue, QStringLiteral("stock record out of range"));
        s.backgroundImage = ResolveLabelRelativePath(s.backgroundImage);
        if (CheckBackgroundImage(s))
            g_LoadState = 3;
        // The label brings its stock into the catalogue, but it never changes
        // one of the operator's own stocks, and a stock that the stock file
        // could not hold (an empty name reads back as none) never joins it:
        // such a stock stays the label's own.
        const auto it = m_catalogue.find(s.name);
        const bool operators = it != m_catalogue.end() && !it->second->factory;
        if (operators || s.name.isEmpty() || !FitsStockFile(s))
            MakeCurrent(s);
        else if (Add(s))
            Select(s.name);
    }
    if (g_ProgressDlg)
        g_ProgressDlg->StepIt();
}
