#include "model/Helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

#include "app/core/Preferences.h"
#include "database/DatabaseLink.h"
#include "model/SignData.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "platform/View.h"

namespace {
// The angle of the rotation helpers: this value of pi, folded above pi, keeps
// their rounding exactly as label files were laid out.
constexpr double kHelperPi = 3.14159265359;

double FoldedAngle(int degrees)
{
    double angle = degrees / 180.0 * kHelperPi;
    if (angle > kHelperPi)
        angle -= 2 * kHelperPi;
    return angle;
}

int RoundTrunc(double v) { return int(std::trunc(v + 0.5)); }

bool IsBreak(QChar c)
{
    return c == QChar('\n') || c == QChar('\v') || c == QChar('\f') || c == QChar('\r');
}
}

QPoint LogicalToDevice(const CView* view, int x, int y) { return view ? view->LogicalToDevice({x, y}) : QPoint(x, y); }

QPoint DeviceToLogical(const CView* view, int x, int y) { return view ? view->DeviceToLogical({x, y}) : QPoint(x, y); }

QSize LogicalToDeviceSize(const CView* view, int cx, int cy)
{
    return view ? view->LogicalToDeviceSize({cx, cy}) : QSize(cx, cy);
}

QSize DeviceToLogicalSize(const CView* view, int cx, int cy)
{
    return view ? view->DeviceToLogicalSize({cx, cy}) : QSize(cx, cy);
}

CRect GetDeviceInvalidRect(const CView* view, int left, int top, int right, int bottom)
{
    const QPoint a = LogicalToDevice(view, left, top);
    const QPoint b = LogicalToDevice(view, right, bottom);
    return CRect(a.x() - 1, a.y() - 1, b.x() + 2, b.y() + 2);
}

void RotatePoint(QPoint& point, int cx, int cy, int degrees)
{
    const double angle = FoldedAngle(degrees);
    const double dx = point.x() - cx;
    const double dy = point.y() - cy;
    const double r = std::hypot(dx, dy);
    const double a = std::atan2(dy, dx);
    point.setX(cx + RoundTrunc(std::cos(a + angle) * r));
    point.setY(cy + RoundTrunc(std::sin(a + angle) * r));
}

void GetRotatedCorners(int left, int top, int right, int bottom, QPoint corners[4], int degrees)
{
    const double angle = FoldedAngle(degrees);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const int w = right - left;
    const int h = bottom - top;
    const int wc = RoundTrunc(w * c), ws = RoundTrunc(w * s), hc = RoundTrunc(h * c), hs = RoundTrunc(h * s);
    corners[0] = {left, top};
    corners[1] = {left + wc, top + ws};
    corners[2] = {left + wc - hs, top + ws + hc};
    corners[3] = {left - hs, top + hc};
}

void RotateRect(CRect& rect, int degrees)
{
    QPoint p[4];
    GetRotatedCorners(rect.left, rect.top, rect.right, rect.bottom, p, degrees);
    rect.left = std::min({p[0].x(), p[1].x(), p[2].x(), p[3].x()});
    rect.right = std::max({p[0].x(), p[1].x(), p[2].x(), p[3].x()});
    rect.top = std::min({p[0].y(), p[1].y(), p[2].y(), p[3].y()});
    rect.bottom = std::max({p[0].y(), p[1].y(), p[2].y(), p[3].y()});
}

void InchesToMm(double& value) { value = std::trunc((value * 25.4 + 0.05) * 10) / 10; }

void MmToInches(double& value) { value = std::trunc((value / 25.4 + 0.005) * 100) / 100; }

QString NormalizeLineBreaks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsBreak(text[i])) {
            out += QChar('\n');
            if (i + 1 < text.size() && IsBreak(text[i + 1]))
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString LfToCrLf(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        if (c == QChar('\n'))
            out += QChar('\r');
        out += c;
    }
    return out;
}

QString GetFileFolder(const QString& path, bool withBackslash)
{
    const qsizetype i = path.lastIndexOf(QLatin1Char('\\'));
    if (i < 0)
        return QString();
    return path.left(withBackslash ? i + 1 : i);
}

QString GetFileExtension(const QString& path)
{
    const qsizetype i = path.lastIndexOf(QLatin1Char('.'));
    return i < 0 ? QString() : path.mid(i);
}

QString GetFileName(const QString& path, bool withExtension)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
    if (!withExtension) {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
    }
    return name;
}

QString ReplaceFileExtension(const QString& path, const QString& extension)
{
    const qsizetype i = path.lastIndexOf(QLatin1Char('.'));
    return (i < 0 ? path : path.left(i)) + extension;
}

QString MakeExtensionWildcard(const QString& path, const QString& defaultPattern)
{
    const qsizetype i = path.lastIndexOf(QLatin1Char('.'));
    return i < 0 ? defaultPattern : QLatin1Char('*') + path.mid(i);
}

bool FileExists(const QString& path, bool inSystemFolder)
{
    QString local = MapStoredPath(path);
    if (inSystemFolder)
        local = QCoreApplication::applicationDirPath() + QLatin1Char('/') + ToLocalSeparators(path);
    if (local.isEmpty())
        return false;
    const QFileInfo info(local);
    if (local.contains(QLatin1Char('*')) || local.contains(QLatin1Char('?'))) {
        const QDir dir = info.dir();
        return !dir.entryList({info.fileName()}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
    }
    return info.exists();
}

QString GetFullPath(const QString& path)
{
    const QString local = ToLocalSeparators(path);
    const bool absolute = local.startsWith(QLatin1Char('/'))
                          || (local.size() >= 2 && local[1] == QLatin1Char(':') && local[0].isLetter());
    if (path.isEmpty() || absolute)
        return path;
    QString full = QDir::cleanPath(QDir::current().absoluteFilePath(local));
    if (path.contains(QLatin1Char('\\')))
        full = ToStoredPath(full);
    return full.size() > 260 ? path : full;
}

int SplitPath(const QString& path, QStringList& parts)
{
    parts.clear();
    QString rest;
    if (path.startsWith(QLatin1String("\\\\"))) {
        rest = path.mid(2);
    } else {
        parts << path.left(2);
        rest = path.mid(3);
    }
    qsizetype start = 0;
    for (qsizetype i = rest.indexOf(QLatin1Char('\\')); i >= 0; i = rest.indexOf(QLatin1Char('\\'), start)) {
        parts << rest.mid(start, i - start);
        start = i + 1;
    }
    if (start < rest.size())
        parts << rest.mid(start);
    return int(parts.size());
}

QString MapPublicFolderNames(const QString& path)
{
    const QString pub = qEnvironmentVariable("PUBLIC");
    if (pub.isEmpty() || !path.startsWith(pub))
        return path;
    QString out = path;
    const QString docs = pub + QStringLiteral("\\Documents");
    if (out.contains(docs)) {
        out.replace(docs, pub + QStringLiteral("\\Public Documents"));
        return out;
    }
    out.replace(pub + QStringLiteral("\\Pictures"), pub + QStringLiteral("\\Public Pictures"));
    return out;
}

QString AbbreviatePath(const QString& path, int maximum)
{
    const qsizetype excess = path.size() - maximum;
    const qsizetype b = path.indexOf(QLatin1Char('\\'));
    if (excess <= 0 || b < 0)
        return path;
    for (qsizetype d = path.indexOf(QLatin1Char('\\'), b + 1); d >= 0; d = path.indexOf(QLatin1Char('\\'), d + 1))
        if (d - b - 3 > excess)
            return path.left(b + 1) + QStringLiteral("..") + path.mid(d);
    const qsizetype last = path.lastIndexOf(QLatin1Char('\\'));
    if (last > b)
        return path.left(b + 1) + QStringLiteral("..") + path.mid(last);
    return path;
}

QDateTime GetLastWriteTime(const QString& path)
{
    const QFileInfo info(MapStoredPath(path));
    if (!info.exists())
        return QDateTime::fromSecsSinceEpoch(0);
    return info.lastModified();
}

QString FormatFileDate(const QString& path)
{
    return GetLastWriteTime(path).toLocalTime().toString(QStringLiteral("dd/MM/yy HH:mm"));
}

int GetFileLength(const QString& path)
{
    const QFileInfo info(MapStoredPath(path));
    return info.isFile() ? int(info.size()) : 0;
}

QString FormatFileSizeKB(const QString& path)
{
    const QFileInfo info(MapStoredPath(path));
    if (!info.isFile())
        return QString();
    const qint64 kb = (info.size() + 1023) / 1024;
    return QStringLiteral("%1KB").arg(kb);
}

QString GetUniqueTempFileName()
{
    QString folder = QDir::tempPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    for (int n = 0; n <= 999998; ++n) {
        const QString name = folder + QStringLiteral("PRE%1.tmp").arg(n, 6, 10, QLatin1Char('0'));
        // Made exclusively, so that another process cannot take the same name.
        const int fd = ::open(QFile::encodeName(name).constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

int AppMessageBox(int stringId, unsigned type, int helpId)
{
    return ShowMessage({stringId, LoadResString(stringId), type, helpId == -1 ? stringId : helpId});
}

int AppMessageBoxText(const QString& text, unsigned type, int helpId)
{
    return ShowMessage({0, text, type, helpId});
}

QString FormatResString(int stringId, const QStringList& args)
{
    const QString format = LoadResString(stringId);
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%') || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        qsizetype j = i + 1;
        if (format[j] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i = j;
            continue;
        }
        while (j < format.size() && format[j] == QLatin1Char('l'))
            ++j;
        if (j < format.size() && (format[j] == QLatin1Char('s') || format[j] == QLatin1Char('d')
                                  || format[j] == QLatin1Char('u'))) {
            out += next < args.size() ? args[next] : QString();
            ++next;
            i = j;
        } else {
            out += format[i];
        }
    }
    return out;
}

QString ComErrorMessage(const CComError& error)
{
    if (!error.messageText.isEmpty()) {
        QString text = error.messageText;
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        return text;
    }
    if (error.code >= 0x80040201u && error.code <= 0x8004FFFFu)
        return QStringLiteral("IDispatch error #%1").arg(error.code - 0x80040200u);
    return QStringLiteral("Unknown error 0x%1").arg(QString::number(error.code, 16).toUpper());
}

namespace {
std::function<int(const QString&)>& DatabaseErrorDialog()
{
    static std::function<int(const QString&)> dialog;
    return dialog;
}
}

void SetDatabaseErrorDialog(std::function<int(const QString&)> dialog) { DatabaseErrorDialog() = std::move(dialog); }

namespace {
std::function<int(const QString&, const QString&, int)>& TextWarnDialog()
{
    static std::function<int(const QString&, const QString&, int)> dialog;
    return dialog;
}
}

void SetTextDriverWarningDialog(std::function<int(const QString&, const QString&, int)> dialog)
{
    TextWarnDialog() = std::move(dialog);
}

int WarnTextDriver(int flag)
{
    if (g_DatabaseLink.m_sourceKind != 7 || !g_DatabaseLink.m_textDriverWarning)
        return 0;
    if (TextWarnDialog()) {
        const CPromptScope prompt;
        return TextWarnDialog()(g_DatabaseLink.m_fileName, g_DatabaseLink.m_textDriverWarningText, flag);
    }
    return AppMessageBoxText(g_DatabaseLink.m_textDriverWarningText, flag ? MB_OKCANCEL : MB_OK);
}

int ReportComError(const CComError& error)
{
    switch (error.code) {
    case 0x80040E37u:
        AppMessageBoxText(FormatResString(63442, {error.description}), MB_OK);
        return 0;
    case 0x80040E60u:
        AppMessageBoxText(FormatResString(63445, {error.description}), MB_OK);
        return 0;
    case 0x80040E74u:
    case 0x800A0E7Au:
        AppMessageBoxText(QStringLiteral("Desc: %1 Error: %2").arg(error.description, ComErrorMessage(error)), MB_OK);
        return 0;
    default:
        break;
    }
    const QString text = QStringLiteral("\"%1\"").arg(error.description);
    if (DatabaseErrorDialog()) {
        const CPromptScope prompt;
        return DatabaseErrorDialog()(text);
    }
    return AppMessageBoxText(text, MB_OK);
}

QString GetLocaleString(LocaleItem item)
{
    const QLocale locale = QLocale::system();
    switch (item) {
    case kLocaleDecimal:
        return locale.decimalPoint();
    case kLocaleThousand:
        return locale.groupSeparator();
    case kLocaleCurrency:
        return locale.currencySymbol();
    case kLocaleShortDate:
        return locale.dateFormat(QLocale::ShortFormat);
    case kLocaleTime:
        return locale.timeFormat(QLocale::LongFormat);
    }
    return QString();
}

namespace {
// The parts of a path in its stored form, "." and ".." folded in.
QStringList StoredPathParts(const QString& path)
{
    QString stored = ToStoredPath(path);
    QStringList parts;
    // A server path keeps its server as its root.
    if (stored.startsWith(QLatin1String("\\\\"))) {
        const qsizetype end = stored.indexOf(QLatin1Char('\\'), 2);
        parts.append(stored.left(end < 0 ? stored.size() : end));
        stored = end < 0 ? QString() : stored.mid(end);
    }
    const QStringList raw = stored.split(QLatin1Char('\\'), Qt::KeepEmptyParts);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QString& part = raw[i];
        if (part == QLatin1String(".") || (part.isEmpty() && (i > 0 || !parts.isEmpty())))
            continue;
        if (part == QLatin1String("..") && parts.size() > 1)
            parts.removeLast();
        else
            parts.append(part);
    }
    return parts;
}
}

QString MakeLabelRelativePath(const QString& path)
{
    const QStringList from = StoredPathParts(g_LabelFolder);
    const QStringList to = StoredPathParts(path);
    if (from.isEmpty() || to.size() < 2)
        return QString();
    // Drive letters and the folders of a Windows path compare without case;
    // on this system's own paths case tells folders apart.
    const QString& root = to.first();
    const bool windows = (root.size() == 2 && root.at(1) == QLatin1Char(':')) || root.startsWith(QLatin1String("\\\\"));
    const Qt::CaseSensitivity cs = windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (from.first().compare(to.first(), cs) != 0)
        return QString();
    qsizetype common = 1;
    while (common < from.size() && common < to.size() - 1 && from[common].compare(to[common], cs) == 0)
        ++common;
    QString out = QStringLiteral("..\\");
    for (qsizetype i = common; i < from.size(); ++i)
        out += QStringLiteral("..\\");
    return out + to.mid(common).join(QLatin1Char('\\'));
}

QString ResolveLabelRelativePath(const QString& stored)
{
    if (stored.startsWith(QLatin1String(".\\")))
        return g_LabelFolder + stored.mid(2);
    if (stored.startsWith(QLatin1String("..\\")))
        return g_LabelFolder + stored.mid(3);
    return stored;
}

QString StoredLabelPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    if (g_ZipExportMode && !g_ZipPicturePrefix.isEmpty() && g_ZipPackedPictures.contains(path))
        return g_ZipPicturePrefix + GetFileName(ToStoredPath(path), true);
    if (g_StoreRelativePaths) {
        const QString relative = MakeLabelRelativePath(path);
        if (!relative.isEmpty())
            return relative;
    }
    return path;
}
