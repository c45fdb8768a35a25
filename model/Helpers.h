#pragma once

#include <QDateTime>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/Geometry.h"

class CView;

// Geometry and units. Without a view the conversions leave their input as it is.
QPoint LogicalToDevice(const CView* view, int x, int y);
QPoint DeviceToLogical(const CView* view, int x, int y);
QSize LogicalToDeviceSize(const CView* view, int cx, int cy);
QSize DeviceToLogicalSize(const CView* view, int cx, int cy);
CRect GetDeviceInvalidRect(const CView* view, int left, int top, int right, int bottom);
void RotatePoint(QPoint& point, int cx, int cy, int degrees);
void RotateRect(CRect& rect, int degrees);
void GetRotatedCorners(int left, int top, int right, int bottom, QPoint corners[4], int degrees);
void InchesToMm(double& value);
void MmToInches(double& value);

// Text.
QString NormalizeLineBreaks(const QString& text);
QString LfToCrLf(const QString& text);

// Files and paths, in their stored Windows form (backslashes).
QString GetFileFolder(const QString& path, bool withBackslash);
QString GetFileExtension(const QString& path);
QString GetFileName(const QString& path, bool withExtension);
QString ReplaceFileExtension(const QString& path, const QString& extension);
QString MakeExtensionWildcard(const QString& path, const QString& defaultPattern);
bool FileExists(const QString& path, bool inSystemFolder = false);
QString GetFullPath(const QString& path);
int SplitPath(const QString& path, QStringList& parts);
QString MapPublicFolderNames(const QString& path);
QString AbbreviatePath(const QString& path, int maximum);
QDateTime GetLastWriteTime(const QString& path);
QString FormatFileDate(const QString& path);
int GetFileLength(const QString& path);
QString FormatFileSizeKB(const QString& path);
// Creates a new empty file "PRE%06d.tmp" in the temporary folder and returns its
// name; empty when none of the names is free.
QString GetUniqueTempFileName();
// Paths that a label file stores relative to the label (pictures, the stock's
// background, data sources): the path from the label file, taken as if it
// were a folder, to the file, so a file beside the label is "..\pic.bmp" and
// one in a sibling folder "..\..\other\pic.bmp"; empty when no relative path
// can be made (another drive). The label's folder is g_LabelFolder.
QString MakeLabelRelativePath(const QString& path);
// A stored path that begins with ".\" or "..\" becomes the label's folder
// followed by the rest of the path; any other path comes back unchanged.
QString ResolveLabelRelativePath(const QString& stored);
// The form in which the label file stores the path of a picture or of the
// stock's background: during a zip export that packs this picture, the
// export's prefix and the file's name; with "StoreRelativePaths" on the relative form (the full path when
// none can be made); otherwise the path as it is. An empty path stays empty.
QString StoredLabelPath(const QString& path);

// Messages.
int AppMessageBox(int stringId, unsigned type = 0, int helpId = -1);
int AppMessageBoxText(const QString& text, unsigned type = 0, int helpId = -1);
// A numbered string used as a format, its %s/%d places filled in order.
QString FormatResString(int stringId, const QStringList& args);

// A database error as the data layer reports it.
struct CComError {
    unsigned code = 0;
    QString description;
    QString messageText; // the system's text for the code; empty when it has none
};
QString ComErrorMessage(const CComError& error);
int ReportComError(const CComError& error);
// The database error dialog and the text-driver warning of the program's
// window; without them both go through the message seam.
void SetDatabaseErrorDialog(std::function<int(const QString& text)> dialog);
void SetTextDriverWarningDialog(std::function<int(const QString& file, const QString& text, int flag)> dialog);

// Locale items the program asks for.
enum LocaleItem { kLocaleDecimal, kLocaleThousand, kLocaleCurrency, kLocaleShortDate, kLocaleTime };
QString GetLocaleString(LocaleItem item);
int WarnTextDriver(int flag);
