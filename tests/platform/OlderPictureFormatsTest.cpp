// The older picture formats of the choosers, read through the reader program:
// each is made by a real tool where Debian has one that writes it (GraphicsMagick's
// gm, FFmpeg's ffmpeg), the others are laid out here byte by byte, and each
// must open and draw. FlashPix has tests of its own (FlashPixTest.cpp).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <functional>
#include <utility>

#include "platform/Bitmap.h"
#include "platform/PictureReader.h"
#include "platform/ProgressDialog.h"
#include "tests/common/TestSupport.h"

namespace
{
// Every picture here is 40 by 20 pixels, black on its left half and white on
// its right (Photo CD's one size is 768 by 512).
constexpr int kW = 40, kH = 20;

// Photoshop: three 8-bit planes, not compressed.
QByteArray Photoshop(quint32 width = kW, quint32 height = kH)
{
    QByteArray b = "8BPS" + Be16(1) + QByteArray(6, 0) + Be16(3) + Be32(height) + Be32(width) + Be16(8) + Be16(3);
    b += Be32(0) + Be32(0) + Be32(0) + Be16(0);
    QByteArray plane;
    for (quint32 y = 0; y < height && width <= 1000; ++y)
        plane += QByteArray(int(width / 2), '\0') + QByteArray(int(width - width / 2), '\xff');
    return b + plane + plane + plane;
}

// A placeable Windows metafile: a white rectangle over the window, then a
// black one over its left half, without pen.
QByteArray Metafile()
{
    const auto rec = [](int function, std::initializer_list<int> params) {
        QByteArray r = Le32(quint32(3 + params.size())) + Le16(function);
        for (int p : params)
            r += Le16(p);
        return r;
    };
    const auto brush = [](quint32 colour) { return Le32(7) + Le16(0x02FC) + Le16(0) + Le32(colour) + Le16(0); };
    QByteArray records = rec(0x020B, { 0, 0 }) + rec(0x020C, { kH, kW });
    records += Le32(8) + Le16(0x02FA) + Le16(5) + Le16(0) + Le16(0) + Le32(0) + rec(0x012D, { 0 });
    records += brush(0xFFFFFF) + rec(0x012D, { 1 }) + rec(0x041B, { kH, kW, 0, 0 }) + rec(0x01F0, { 1 });
    records += brush(0) + rec(0x012D, { 1 }) + rec(0x041B, { kH, kW / 2, 0, 0 }) + rec(0, {});
    const QByteArray header
        = Le16(1) + Le16(9) + Le16(0x0300) + Le32(quint32(18 + records.size()) / 2) + Le16(2) + Le32(8) + Le16(0);
    QByteArray placeable = Le32(0x9AC6CDD7) + Le16(0) + Le16(0) + Le16(0) + Le16(kW) + Le16(kH) + Le16(72) + Le32(0);
    int check = 0;
    for (int i = 0; i < 10; ++i)
        check ^= qFromLittleEndian<quint16>(placeable.constData() + 2 * i);
    return placeable + Le16(check) + header + records;
}

// WordPerfect Graphics 1: a palette of black and white and an 8-bit bitmap,
// each row two runs.
QByteArray WordPerfect()
{
    QByteArray rows;
    for (int y = 0; y < kH; ++y)
        rows += QByteArray("\x94\x00\x94\x01", 4);
    const QByteArray bitmap = Le16(kW) + Le16(kH) + Le16(8) + Le16(75) + Le16(75) + rows;
    const QByteArray palette = Le16(0) + Le16(2) + QByteArray("\0\0\0\xff\xff\xff", 6);
    QByteArray b = "\xffWPC" + Le32(16) + QByteArray("\x01\x16\x01\x00\x00\x00\x00\x00", 8);
    b += QByteArray("\x0f\x02\x01\x00", 4);
    b += char(0x0E) + QByteArray(1, char(palette.size())) + palette;
    b += char(0x0B) + QByteArray(1, char(bitmap.size())) + bitmap;
    return b + QByteArray("\x10\x00", 2);
}

// An enhanced metafile of a black rectangle over the left half of its frame,
// the frame given in pixels of its reference device (one pixel a millimetre).
QByteArray EnhancedMetafile(int frameWidth = kW, int frameHeight = kH)
{
    const auto le32s = [](std::initializer_list<quint32> values) {
        QByteArray b;
        for (quint32 v : values)
            b += Le32(v);
        return b;
    };
    QByteArray records = le32s({ 39, 24, 1, 0, 0x000000, 0 }); // a solid black brush, object 1
    records += le32s({ 37, 12, 1 }) + le32s({ 37, 12, 0x80000008 }); // it and no pen selected
    records += le32s({ 43, 24, 0, 0, kW / 2, kH }); // the rectangle
    records += le32s({ 14, 20, 0, 16, 20 }); // the end
    QByteArray header = le32s({ 1, 88, 0, 0, kW - 1, kH - 1 });
    header += le32s({ 0, 0, quint32(frameWidth * 100), quint32(frameHeight * 100) }) + " EMF";
    header += le32s({ 0x10000, quint32(88 + records.size()), 6 }) + Le16(2) + Le16(0);
    header += le32s({ 0, 0, 0, 1000, 1000, 1000, 1000 });
    return header + records;
}

// Microsoft Paint, version 1 (rows as they are) or 2 (run-length rows), 40
// by 20, its left half black; a check word that does not come out breaks it.
QByteArray Paint(bool version2, int width = kW, int height = kH, bool goodCheck = true)
{
    QByteArray header = (version2 ? "LinS" : "DanM") + Le16(width) + Le16(height) + Le16(1) + Le16(1);
    header += Le16(1) + Le16(1) + Le16(0) + Le16(0) + Le16(1) + Le16(1);
    quint16 check = goodCheck ? 0 : 1;
    for (int i = 0; i < header.size(); i += 2)
        check ^= qFromLittleEndian<quint16>(header.constData() + i);
    header += Le16(check) + QByteArray(6, '\0');
    // Pixels 0 to 19 black, 20 to 39 white: set bits are white.
    const QByteArray row = QByteArray::fromHex("00000fffff");
    QByteArray body;
    if (version2) {
        const QByteArray coded = QByteArray::fromHex("000200") + QByteArray::fromHex("030fffff");
        for (int y = 0; y < height; ++y)
            body += Le16(int(coded.size()));
        for (int y = 0; y < height; ++y)
            body += coded;
    } else {
        for (int y = 0; y < height && width == kW; ++y)
            body += row;
    }
    return header + body;
}

QString Ffmpeg()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QString Gm()
{
    return QStandardPaths::findExecutable(QStringLiteral("gm"));
}

class OlderPictureFormatsTest : public ::testing::Test
{
protected:
    QString Write(const QString& name, const QByteArray& bytes) { return WriteFileBytes(m_dir.path(), name, bytes); }
    // The picture in that format, made by GraphicsMagick from a PNG.
    QString Made(const QString& name, const QString& format, int width = kW, int height = kH)
    {
        QImage source(width, height, QImage::Format_RGB32);
        // 72 dots an inch: a PostScript picture's points are then its pixels.
        source.setDotsPerMeterX(2835);
        source.setDotsPerMeterY(2835);
        source.fill(Qt::white);
        QPainter(&source).fillRect(0, 0, width / 2, height, Qt::black);
        const QString png = m_dir.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(source.save(png));
        const QString path = m_dir.filePath(name);
        EXPECT_EQ(QProcess::execute(Gm(), { QStringLiteral("convert"), png, format + QLatin1Char(':') + path }), 0);
        return path;
    }
    // An AVI of one frame, made by ffmpeg from a PNG, in the given video coder
    // (uncompressed: in the order of bytes that AVI keeps).
    QString Video(const QString& name, const QString& codec)
    {
        QImage source(kW, kH, QImage::Format_RGB32);
        source.fill(Qt::white);
        QPainter(&source).fillRect(0, 0, kW / 2, kH, Qt::black);
        const QString png = m_dir.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(source.save(png));
        const QString path = m_dir.filePath(name);
        EXPECT_EQ(
            QProcess::execute(Ffmpeg(),
                { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                    QStringLiteral("-i"), png, QStringLiteral("-c:v"), codec, QStringLiteral("-pix_fmt"),
                    codec == QLatin1String("rawvideo") ? QStringLiteral("bgr24") : QStringLiteral("yuv420p"), path }),
            0);
        return path;
    }
    QTemporaryDir m_dir;
};

// Grey level of the painted picture at a point given as a share of its size.
int PaintedGrey(const CBitmap& bitmap, double fx, double fy)
{
    QImage canvas(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    canvas.fill(QColor(255, 0, 0));
    {
        QPainter p(&canvas);
        bitmap.Paint(p, CRect(0, 0, bitmap.Width(), bitmap.Height()));
    }
    return qGray(canvas.pixel(int(fx * bitmap.Width()), int(fy * bitmap.Height())));
}
}

TEST_F(OlderPictureFormatsTest, EachOfferedFormatOpensAndDraws)
{
    const auto gm = [] { return Gm(); };
    const auto ffmpeg = [] { return Ffmpeg(); };
    struct Case {
        const char* format;
        std::function<QString()> make;
        std::function<QString()> tool;
        QSize size;
    } cases[] = {
        { "Photoshop", [&] { return Write(QStringLiteral("a.psd"), Photoshop()); }, nullptr, { kW, kH } },
        { "Windows metafile", [&] { return Write(QStringLiteral("a.wmf"), Metafile()); }, nullptr, { kW, kH } },
        { "enhanced metafile", [&] { return Write(QStringLiteral("a.emf"), EnhancedMetafile()); }, nullptr,
            { kW, kH } },
        { "WordPerfect Graphics", [&] { return Write(QStringLiteral("a.wpg"), WordPerfect()); }, nullptr, { kW, kH } },
        { "Microsoft Paint 1", [&] { return Write(QStringLiteral("a.msp"), Paint(false)); }, nullptr, { kW, kH } },
        { "Microsoft Paint 2", [&] { return Write(QStringLiteral("b.msp"), Paint(true)); }, nullptr, { kW, kH } },
        { "ZSoft PCX", [&] { return Made(QStringLiteral("a.pcx"), QStringLiteral("pcx")); }, gm, { kW, kH } },
        { "ZSoft DCX", [&] { return Made(QStringLiteral("a.dcx"), QStringLiteral("dcx")); }, gm, { kW, kH } },
        { "SUN Raster", [&] { return Made(QStringLiteral("a.ras"), QStringLiteral("sun")); }, gm, { kW, kH } },
        { "Macintosh Pict", [&] { return Made(QStringLiteral("a.pct"), QStringLiteral("pict")); }, gm, { kW, kH } },
        { "Encapsulated PostScript", [&] { return Made(QStringLiteral("a.eps"), QStringLiteral("eps")); }, gm,
            { kW, kH } },
        { "Photo CD", [&] { return Made(QStringLiteral("a.pcd"), QStringLiteral("pcd"), 768, 512); }, gm,
            { 768, 512 } },
        { "AVI, MPEG-4", [&] { return Video(QStringLiteral("a.avi"), QStringLiteral("mpeg4")); }, ffmpeg, { kW, kH } },
        { "AVI, Motion JPEG", [&] { return Video(QStringLiteral("b.avi"), QStringLiteral("mjpeg")); }, ffmpeg,
            { kW, kH } },
        { "AVI, uncompressed", [&] { return Video(QStringLiteral("c.avi"), QStringLiteral("rawvideo")); }, ffmpeg,
            { kW, kH } },
    };
    QStringList skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        if (c.tool && c.tool().isEmpty()) {
            skipped += QString::fromLatin1(c.format);
            continue;
        }
        CBitmap bitmap;
        ASSERT_EQ(bitmap.Load(c.make()), CBitmap::kLoadOk);
        EXPECT_EQ(QSize(bitmap.Width(), bitmap.Height()), c.size);
        EXPECT_LT(PaintedGrey(bitmap, 0.2, 0.5), 64);
        EXPECT_GT(PaintedGrey(bitmap, 0.8, 0.5), 192);
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "the tool that makes these is not installed (GraphicsMagick's gm, ffmpeg): "
                     << skipped.join(QStringLiteral(", ")).toStdString();
}

TEST_F(OlderPictureFormatsTest, FormatsWithoutAReaderAndDamagedOrHugeFilesAreRefused)
{
    const QByteArray pcx = QByteArray::fromHex("0a050108") + QByteArray(124, '\0');
    // An enhanced metafile whose second record claims no size.
    QByteArray loopingEmf = EnhancedMetafile();
    loopingEmf.replace(92, 4, Le32(0));
    struct Case {
        const char* what;
        QString path;
        int result;
    } cases[] = {
        { "AVI header alone", Write(QStringLiteral("d.avi"), "RIFF" + Le32(4) + "AVI LIST"), CBitmap::kLoadBadFormat },
        { "enhanced metafile cut short", Write(QStringLiteral("b.emf"), EnhancedMetafile().left(120)),
            CBitmap::kLoadBadFormat },
        { "enhanced metafile with a record of no size", Write(QStringLiteral("c.emf"), loopingEmf),
            CBitmap::kLoadBadFormat },
        { "enhanced metafile of 40000 x 20 pixels", Write(QStringLiteral("d.emf"), EnhancedMetafile(40000, kH)),
            CBitmap::kLoadTooLarge },
        { "Microsoft Paint 1 cut short", Write(QStringLiteral("c.msp"), Paint(false).left(100)),
            CBitmap::kLoadBadFormat },
        { "Microsoft Paint 2 cut short", Write(QStringLiteral("d.msp"), Paint(true).left(100)),
            CBitmap::kLoadBadFormat },
        { "Microsoft Paint with a wrong check word", Write(QStringLiteral("e.msp"), Paint(false, kW, kH, false)),
            CBitmap::kLoadBadFormat },
        { "Microsoft Paint of 40000 x 20", Write(QStringLiteral("f.msp"), Paint(false, 40000, kH)),
            CBitmap::kLoadTooLarge },
        // Damaged: a header and nothing behind it, a Photoshop file cut short.
        { "PCX header alone", Write(QStringLiteral("b.pcx"), pcx), CBitmap::kLoadBadFormat },
        { "Photoshop cut short", Write(QStringLiteral("b.psd"), Photoshop().left(60)), CBitmap::kLoadBadFormat },
        // A header that declares more than the bound is refused before decoding.
        { "Photoshop of 30000 x 30000", Write(QStringLiteral("c.psd"), Photoshop(30000, 30000)),
            CBitmap::kLoadTooLarge },
        // An interpreter that fails is no picture too large.
        { "PostScript with an error",
            Write(QStringLiteral("d.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\nnosuchoperator\n"),
            CBitmap::kLoadBadFormat },
        { "PostScript that quits",
            Write(QStringLiteral("e.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\nquit\n"),
            CBitmap::kLoadBadFormat },
        { "PostScript of 20000 x 20000 points",
            Write(QStringLiteral("c.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20000 20000\nshowpage\n"),
            CBitmap::kLoadTooLarge },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap bitmap;
        EXPECT_EQ(bitmap.Load(c.path), c.result);
        EXPECT_FALSE(bitmap.IsAllocated());
    }
}

TEST_F(OlderPictureFormatsTest, VideosCutShortOrDeclaringHugeFramesAreRefused)
{
    if (Ffmpeg().isEmpty())
        GTEST_SKIP() << "ffmpeg, which makes the videos, is not installed";
    QFile made(Video(QStringLiteral("a.avi"), QStringLiteral("rawvideo")));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray video = made.readAll();
    const qsizetype movi = video.indexOf("movi"), format = video.indexOf("strf");
    ASSERT_TRUE(movi > 0 && format > 0);
    // The stream format's bitmap header: its width and height after its size.
    QByteArray huge = video;
    huge.replace(format + 12, 8, Le32(40000) + Le32(40000));
    struct Case {
        const char* what;
        QByteArray bytes;
        int result;
    } cases[] = {
        { "cut before its first frame", video.left(movi + 4), CBitmap::kLoadBadFormat },
        { "a frame of 40000 x 40000 declared", huge, CBitmap::kLoadTooLarge },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap bitmap;
        EXPECT_EQ(bitmap.Load(Write(QStringLiteral("b.avi"), c.bytes)), c.result);
        EXPECT_FALSE(bitmap.IsAllocated());
    }
}

// PostScript is a program: the interpreter, in its safe mode, still reads,
// writes and deletes in its temporary folder, and each of these pictures
// tries that in the system's one. The reader's own folder is the only one it
// gets: nothing outside changes, and nothing read from there reaches the
// picture, which paints itself black where an attempt succeeds and is white
// where the interpreter refuses it.
TEST_F(OlderPictureFormatsTest, PostScriptTouchesNoFileOutsideItsOwnFolder)
{
    const QString system = QDir::tempPath();
    const QString mark = QStringLiteral("%1/quorvane-test-%2-").arg(system).arg(QCoreApplication::applicationPid());
    const QString secret = mark + QStringLiteral("secret.txt");
    const QString victim = mark + QStringLiteral("victim");
    const QString written = mark + QStringLiteral("written");
    const QString program = mark + QStringLiteral("program.ps");
    Write(QStringLiteral("unused"), {});
    for (const auto& [path, bytes] : { std::pair { secret, QByteArray("secret line\n") },
             std::pair { victim, QByteArray("keep") }, std::pair { program, QByteArray("/ran true def\n") } }) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const auto removeMarks = [&] {
        for (const QString& name :
            QDir(system).entryList({ QFileInfo(mark).fileName() + QLatin1Char('*') }, QDir::Files))
            QFile::remove(system + QLatin1Char('/') + name);
    };
    const QByteArray ps = QFile::encodeName(system);
    // An interpreter of the operator's own, first on the PATH, is never the
    // one that runs.
    const QString own = m_dir.filePath(QStringLiteral("bin"));
    const QString ran = m_dir.filePath(QStringLiteral("own-gs-ran"));
    ASSERT_TRUE(QDir().mkpath(own));
    {
        QFile gs(own + QStringLiteral("/gs"));
        ASSERT_TRUE(gs.open(QIODevice::WriteOnly));
        gs.write("#!/bin/sh\ntouch '" + QFile::encodeName(ran) + "'\nexit 1\n");
        gs.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(own) + ':' + path);
    const struct {
        const char* what;
        QByteArray attempt;
    } cases[] = {
        { "write", "(" + QFile::encodeName(written) + ") (w) file dup (owned) writestring closefile" },
        { "delete", "(" + QFile::encodeName(victim) + ") deletefile" },
        { "read", "(" + QFile::encodeName(secret) + ") (r) file 64 string readline pop pop" },
        { ".tempfile there", "(" + QFile::encodeName(mark) + "tmp) (w) .tempfile closefile pop" },
        { ".tempfile of its own, checked for where it lies",
            "null (w) .tempfile closefile (" + ps + "/gs_) anchorsearch { pop pop } { pop stop } ifelse" },
        { "run", "(" + QFile::encodeName(program) + ") run" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Write(QStringLiteral("attempt.eps"),
            "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n/ink { setgray 0 0 40 20 rectfill } def 1 ink\n{ "
                + c.attempt + " } stopped not { 0 ink } if\nshowpage\n");
        CBitmap bitmap;
        ASSERT_EQ(bitmap.Load(path), CBitmap::kLoadOk);
        EXPECT_GT(PaintedGrey(bitmap, 0.5, 0.5), 192);
        EXPECT_FALSE(QFileInfo::exists(written));
        EXPECT_TRUE(QFileInfo::exists(victim));
        EXPECT_EQ(QDir(system).entryList({ QFileInfo(mark).fileName() + QStringLiteral("tmp*") }).size(), 0);
    }
    qputenv("PATH", path);
    removeMarks();
    EXPECT_FALSE(QFileInfo::exists(ran));
}

namespace
{
// Whether a process still runs whose command line names the folder.
bool AnyProcessNames(const QString& folder)
{
    for (QDirIterator it(QStringLiteral("/proc")); it.hasNext();) {
        QFile cmdline(it.next() + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(QFile::encodeName(folder)))
            return true;
    }
    return false;
}

// A progress window whose Cancel the test presses: it hands the button's call
// to the test.
class CCancelWindow : public CTestProgressWindow
{
public:
    explicit CCancelWindow(std::function<void()>& cancel)
        : m_cancel(cancel)
    {
    }
    void EnableCancel(std::function<void()> onCancel) override { m_cancel = std::move(onCancel); }

private:
    std::function<void()>& m_cancel;
};
}

// A picture whose interpreter never ends: the window's events go on while the
// reader runs, its window comes after half a second, and Cancel ends the
// reader with the interpreter it started, and leaves no temporary file.
TEST_F(OlderPictureFormatsTest, CancelEndsAReaderThatRunsOnWithItsInterpreter)
{
    QTemporaryDir temp;
    const QByteArray systemTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    // Cancel, not the read's clock, is to end it, however long the reader
    // and its interpreter take to start on a loaded machine.
    const qint64 clockMs = PictureReadClockMs();
    SetPictureReadClockMs(120000);
    QElapsedTimer clock;
    qint64 windowAfter = -1;
    int windows = 0;
    std::function<void()> cancel;
    SetProgressWindowFactory([&](QWidget*, const QString&) -> std::unique_ptr<CProgressWindow> {
        ++windows;
        windowAfter = clock.elapsed();
        return std::make_unique<CCancelWindow>(cancel);
    });
    const QString path
        = Write(QStringLiteral("endless.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n{ } loop\n");
    // The operator presses Cancel once the interpreter runs, which the test
    // sees only if the window's events go on during the wait.
    bool interpreterSeen = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        interpreterSeen = interpreterSeen || AnyProcessNames(temp.path());
        if (interpreterSeen && cancel)
            std::exchange(cancel, nullptr)();
    });
    look.start(50);
    clock.start();
    CBitmap bitmap;
    EXPECT_EQ(bitmap.Load(path), CBitmap::kLoadCancelled);
    look.stop();
    SetProgressWindowFactory(nullptr);
    SetPictureReadClockMs(clockMs);
    if (systemTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", systemTemp);

    EXPECT_TRUE(interpreterSeen) << "the events ran during the wait";
    EXPECT_EQ(windows, 1);
    // A lower bound only: a loaded machine makes the window later, never sooner.
    EXPECT_GE(windowAfter, 500);
    const QDeadlineTimer deadline(60000);
    while (AnyProcessNames(temp.path()) && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_FALSE(AnyProcessNames(temp.path()));
    EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}
