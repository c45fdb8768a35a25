#include "model/Helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/core/Preferences.h"
#include "model/SignData.h"
#include "platform/LocalPath.h"
#include "platform/View.h"
#include "tests/common/TestSupport.h"

namespace {

TEST(PathHelpers, ExtensionsNamesAndFolders)
{
    struct Case {
        const char* fn;
        QString in, out;
    };
    const Case cases[] = {
        {"ext", "C:\\labels\\shelf", ""},
        {"ext", "C:\\my.dir\\shelf", ".dir\\shelf"},
        {"ext", ".labz", ".labz"},
        {"replace", "C:\\labels\\shelf.labz", "C:\\labels\\shelf.cmp"},
        {"replace", "C:\\labels\\shelf", "C:\\labels\\shelf.cmp"},
        {"replace", "C:\\my.dir\\shelf", "C:\\my.cmp"},
        {"name", "C:\\a\\b.c.labz", "b"},
        {"name+ext", "C:\\a\\b.c.labz", "b.c.labz"},
        {"name+ext", "shelf.labz", "shelf.labz"},
        {"folder\\", "shelf.labz", ""},
        {"folder\\", "C:\\a\\b.labz", "C:\\a\\"},
        {"folder", "C:\\a\\b.labz", "C:\\a"},
        {"wild", "C:\\data\\x.csv", "*.csv"},
        {"wild", "C:\\data\\x", "*.*"},
    };
    for (const auto& c : cases) {
        const QString fn = QLatin1String(c.fn);
        QString got;
        if (fn == "ext")
            got = GetFileExtension(c.in);
        else if (fn == "replace")
            got = ReplaceFileExtension(c.in, QStringLiteral(".cmp"));
        else if (fn == "name")
            got = GetFileName(c.in, false);
        else if (fn == "name+ext")
            got = GetFileName(c.in, true);
        else if (fn == "folder\\")
            got = GetFileFolder(c.in, true);
        else if (fn == "folder")
            got = GetFileFolder(c.in, false);
        else
            got = MakeExtensionWildcard(c.in, QStringLiteral("*.*"));
        EXPECT_EQ(got, c.out) << c.fn << " " << c.in.toStdString();
    }
}

TEST(PathHelpers, SplitAndAbbreviate)
{
    QStringList parts;
    EXPECT_EQ(SplitPath(QStringLiteral("\\\\server\\share\\labels"), parts), 3);
    EXPECT_EQ(parts, QStringList({"server", "share", "labels"}));
    EXPECT_EQ(SplitPath(QStringLiteral("C:\\labels\\shelf.labz"), parts), 3);
    EXPECT_EQ(parts, QStringList({"C:", "labels", "shelf.labz"}));

    const QString path = QStringLiteral("C:\\Program Files\\Labels\\Shelf\\a.labz");
    ASSERT_EQ(path.size(), 36);
    EXPECT_EQ(AbbreviatePath(path, 20), QStringLiteral("C:\\..\\Shelf\\a.labz"));
    EXPECT_EQ(AbbreviatePath(path, 40), path);
    // No later backslash saves enough: the last one is used, and the result may stay too long.
    EXPECT_EQ(AbbreviatePath(path, 5), QStringLiteral("C:\\..\\a.labz"));
}

TEST(PathHelpers, StoredPathsMapOntoTheLocalFileSystem)
{
    EXPECT_EQ(MapStoredPath(QStringLiteral(".\\pic.bmp"), QStringLiteral("/home/op/labels/")),
              QStringLiteral("/home/op/labels/pic.bmp"));
    EXPECT_EQ(MapStoredPath(QStringLiteral("..\\data\\x.csv"), QStringLiteral("/home/op/labels")),
              QStringLiteral("/home/op/data/x.csv"));
    EXPECT_EQ(MapStoredPath(QStringLiteral("/srv/a.labz"), QStringLiteral("/x")), QStringLiteral("/srv/a.labz"));
    // A drive-letter path keeps its shape and is simply not found here.
    EXPECT_EQ(MapStoredPath(QStringLiteral("C:\\labels\\a.labz"), QStringLiteral("/x")),
              QStringLiteral("C:/labels/a.labz"));
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\labels\\a.labz")));
}

TEST(PathHelpers, PathsRelativeToTheLabel)
{
    struct Case {
        QString labelFolder, path, relative;
    };
    const Case cases[] = {
        {"\\home\\ann\\labels\\", "/home/ann/labels/p.png", "..\\p.png"},
        {"\\home\\ann\\labels\\", "/home/ann/labels/sub/p.png", "..\\sub\\p.png"},
        {"\\home\\ann\\labels\\", "/home/ann/other/p.png", "..\\..\\other\\p.png"},
        {"\\home\\ann\\labels\\", "\\home\\ann\\labels\\.\\x\\..\\p.png", "..\\p.png"},
        // This system's folders differ by case; a Windows path's do not.
        {"\\home\\ann\\labels\\", "/home/ann/Labels/p.png", "..\\..\\Labels\\p.png"},
        {"C:\\Labels\\", "c:\\labels\\p.bmp", "..\\p.bmp"},
        {"C:\\Labels\\", "D:\\pics\\p.bmp", ""},
        {"\\home\\ann\\labels\\", "C:\\pics\\p.bmp", ""},
        {"\\\\server\\share\\labels\\", "\\\\SERVER\\share\\p.bmp", "..\\..\\p.bmp"},
        {"\\\\server\\share\\labels\\", "\\\\other\\share\\p.bmp", ""},
    };
    for (const Case& c : cases) {
        g_LabelFolder = c.labelFolder;
        EXPECT_EQ(MakeLabelRelativePath(c.path), c.relative) << c.path.toStdString();
    }
    g_LabelFolder = QStringLiteral("\\home\\ann\\labels\\");
    EXPECT_EQ(ResolveLabelRelativePath(QStringLiteral(".\\p.png")), QStringLiteral("\\home\\ann\\labels\\p.png"));
    EXPECT_EQ(ResolveLabelRelativePath(QStringLiteral("..\\..\\x\\p.png")),
              QStringLiteral("\\home\\ann\\labels\\..\\x\\p.png"));
    EXPECT_EQ(QDir::cleanPath(MapStoredPath(ResolveLabelRelativePath(QStringLiteral("..\\..\\x\\p.png")))),
              QStringLiteral("/home/ann/x/p.png"));
    EXPECT_EQ(ResolveLabelRelativePath(QStringLiteral("C:\\p.png")), QStringLiteral("C:\\p.png"));

    // The stored form: relative under the preference, the export's prefix in a zip export.
    const QString picture = QStringLiteral("/home/ann/labels/p.png");
    EXPECT_EQ(StoredLabelPath(picture), picture);
    g_StoreRelativePaths = 1;
    EXPECT_EQ(StoredLabelPath(picture), QStringLiteral("..\\p.png"));
    EXPECT_EQ(StoredLabelPath(QStringLiteral("D:\\p.png")), QStringLiteral("D:\\p.png"));
    EXPECT_EQ(StoredLabelPath(QString()), QString());
    g_ZipExportMode = true;
    g_ZipPicturePrefix = QStringLiteral(".\\pictures\\");
    g_ZipPackedPictures = { picture };
    EXPECT_EQ(StoredLabelPath(picture), QStringLiteral(".\\pictures\\p.png"));
    EXPECT_EQ(StoredLabelPath(QString()), QString());
    // A picture the export does not pack (its file is missing) keeps its usual reference.
    EXPECT_EQ(StoredLabelPath(QStringLiteral("/home/ann/labels/gone.png")), QStringLiteral("..\\gone.png"));
    g_ZipPackedPictures.clear();
    // An export that does not pack the pictures keeps their usual reference.
    g_ZipPicturePrefix.clear();
    EXPECT_EQ(StoredLabelPath(picture), QStringLiteral("..\\p.png"));
    g_ZipExportMode = false;
    g_StoreRelativePaths = 0;
    g_LabelFolder.clear();
}

TEST(TextHelpers, LineBreaks)
{
    EXPECT_EQ(NormalizeLineBreaks(QStringLiteral("a\r\nb")), QStringLiteral("a\nb"));
    EXPECT_EQ(NormalizeLineBreaks(QStringLiteral("a\n\rb")), QStringLiteral("a\nb"));
    EXPECT_EQ(NormalizeLineBreaks(QStringLiteral("a\n\nb")), QStringLiteral("a\nb"));
    EXPECT_EQ(NormalizeLineBreaks(QStringLiteral("a\n\n\nb")), QStringLiteral("a\n\nb"));
    EXPECT_EQ(NormalizeLineBreaks(QStringLiteral("a\fb\vc")), QStringLiteral("a\nb\nc"));
    EXPECT_EQ(LfToCrLf(QStringLiteral("a\r\nb\nc")), QStringLiteral("a\r\r\nb\r\nc"));
}

TEST(GeometryHelpers, RotatePointTruncatesTowardZero)
{
    struct Case {
        int degrees, x, y;
    };
    const Case cases[] = {{90, 0, 10}, {180, -9, 0}, {270, 0, -9}, {0, 10, 0}};
    for (const auto& c : cases) {
        QPoint p(10, 0);
        RotatePoint(p, 0, 0, c.degrees);
        EXPECT_EQ(p, QPoint(c.x, c.y)) << c.degrees;
    }
    QPoint about(20, 5);
    RotatePoint(about, 10, 5, 90);
    EXPECT_EQ(about, QPoint(10, 15));
}

TEST(GeometryHelpers, RotateRectAboutItsTopLeft)
{
    struct Case {
        int degrees;
        CRect out;
    };
    const Case cases[] = {{90, CRect(-50, 0, 0, 100)}, {180, CRect(-99, -49, 0, 0)}, {270, CRect(0, -99, 49, 0)}};
    for (const auto& c : cases) {
        CRect r(0, 0, 100, 50);
        RotateRect(r, c.degrees);
        EXPECT_EQ(r, c.out) << c.degrees;
    }
}

TEST(GeometryHelpers, InchAndMillimetreRounding)
{
    double v = 1;
    InchesToMm(v);
    EXPECT_DOUBLE_EQ(v, 25.4);
    v = 100;
    MmToInches(v);
    EXPECT_DOUBLE_EQ(v, 3.94);
}

TEST(GeometryHelpers, SizeConversionsFollowTheViewAndIgnoreSigns)
{
    CView view;
    // Zoom 200 %: 1 device pixel per 5 label units, y axis flipped.
    view.SetMapping({0, 0}, {10, -10}, {100, 50}, {2, 2});
    EXPECT_EQ(LogicalToDeviceSize(&view, 25, 25), QSize(5, 5));
    EXPECT_EQ(DeviceToLogicalSize(&view, 8, 8), QSize(40, 40));
    EXPECT_EQ(DeviceToLogicalSize(nullptr, 8, 8), QSize(8, 8));
    EXPECT_EQ(GetDeviceInvalidRect(nullptr, 10, 20, 30, 40), CRect(9, 19, 32, 42));
    // Rounding half away from zero, as the system's conversions round.
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
}

TEST(FileHelpers, SizesDatesAndTemporaryNames)
{
    QTemporaryDir dir;
    const auto make = [&](const char* name, int size) {
        QFile f(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        return f.fileName();
    };
    EXPECT_EQ(FormatFileSizeKB(make("one", 1)), QStringLiteral("1KB"));
    EXPECT_EQ(FormatFileSizeKB(make("kb", 1024)), QStringLiteral("1KB"));
    EXPECT_EQ(FormatFileSizeKB(make("more", 1025)), QStringLiteral("2KB"));
    EXPECT_EQ(FormatFileSizeKB(dir.filePath(QStringLiteral("missing"))), QString());
    EXPECT_EQ(GetFileLength(dir.filePath(QStringLiteral("missing"))), 0);
    EXPECT_EQ(GetLastWriteTime(dir.filePath(QStringLiteral("missing"))).toSecsSinceEpoch(), 0);
    EXPECT_TRUE(FileExists(dir.filePath(QStringLiteral("m*"))));

    // Each call creates its file, so two calls never hand out the same name.
    const QString a = GetUniqueTempFileName();
    const QString b = GetUniqueTempFileName();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(QLatin1String("PRE")));
    QFile::remove(a);
    QFile::remove(b);
}

TEST(FileHelpers, AtomicWriteReplacesOnlyWhenComplete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("label.labz"));
    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    ASSERT_TRUE(WriteFileAtomically(path, "second"));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("second"));
    EXPECT_FALSE(WriteFileAtomically(dir.filePath(QStringLiteral("no/such/folder/x")), "x"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"label.labz"}));
}

TEST(MessageHelpers, NumberedMessagesAndDatabaseErrors)
{
    MessageRecorder rec;
    rec.Answer(IDNO);
    EXPECT_EQ(AppMessageBox(63061, MB_YESNO), IDNO);
    ASSERT_EQ(rec.Messages().size(), 1u);
    EXPECT_EQ(rec.Messages()[0].stringId, 63061);
    EXPECT_EQ(rec.Messages()[0].helpId, 63061);
    EXPECT_FALSE(rec.Messages()[0].text.isEmpty());

    rec.Clear();
    EXPECT_EQ(ReportComError({0x80040E37u, QStringLiteral("Stock"), QString()}), 0);
    EXPECT_TRUE(rec.Messages()[0].text.contains(QLatin1String("Stock")));
    EXPECT_EQ(ReportComError({0x800A0E7Au, QStringLiteral("no provider"), QString()}), 0);
    EXPECT_EQ(rec.Messages()[1].text, QStringLiteral("Desc: no provider Error: Unknown error 0x800A0E7A"));
    EXPECT_EQ(ComErrorMessage({0x80040E14u, {}, {}}), QStringLiteral("IDispatch error #3092"));
    EXPECT_EQ(ComErrorMessage({0x80004005u, {}, QStringLiteral("Unspecified error\r\n")}),
              QStringLiteral("Unspecified error"));
    rec.Clear();
    ReportComError({0x80004005u, QStringLiteral("disk full"), QString()});
    EXPECT_EQ(rec.Messages()[0].text, QStringLiteral("\"disk full\""));
}

} // namespace
