// The real program on a desktop of its own, opening a label whose pictures
// take their decoding thread seconds each: the "Reading label" window
// shows and paints, its title and its Cancel visible; Escape presses Cancel,
// which ends the read under way and every read after it, and the label opens
// with the pictures it did not read named in one message.
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/app/DesktopRun.h"
#include "tests/common/PictureLabel.h"
#include "tests/common/TestSupport.h"

namespace
{
constexpr const char* kImport = "/usr/bin/import-im6.q16";

// The colours of a part of a picture.
int Colours(const QImage& shot, const QRect& part)
{
    QSet<QRgb> colours;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            colours.insert(shot.pixel(x, y));
    return int(colours.size());
}

// A flat grey progressive JPEG of 8000 x 8000 pixels whose last scan comes
// again and again, as often as the walk lets a picture's scans pass over its
// million blocks: each repetition is a pass of libjpeg's over every block,
// on the decoding thread alone, before a row is made.
QByteArray SlowJpeg()
{
    QImage grey(8000, 8000, QImage::Format_Grayscale8);
    grey.fill(128);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(grey))
        return QByteArray();
    const qsizetype scan = jpeg.lastIndexOf("\xFF\xDA");
    const qsizetype end = jpeg.size() - 2;
    if (scan < 0 || !jpeg.endsWith("\xFF\xD9"))
        return QByteArray();
    return jpeg.left(end) + jpeg.mid(scan, end - scan).repeated(20) + jpeg.mid(end);
}
} // namespace

TEST(LabelOpenDesktopTest, TheReadingLabelWindowPaintsAndItsCancelEndsTheOpen)
{
    if (const QString why = WhyNoDesktopRun(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (!QFileInfo(QLatin1String(kImport)).isExecutable())
        GTEST_SKIP() << kImport << " is missing (scripts/setup installs it)";
    ResetLabelState();
    QTemporaryDir home;
    const QDir folder(home.path());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("config")) && folder.mkpath(QStringLiteral("data")));
    // Six pictures that each take the decoding thread seconds of libjpeg's
    // own work (SlowJpeg), which no other thread shares, whatever size they
    // are kept at; their pixels are well within the label's allowance, so
    // that it would open without a word but for the Cancel.
    const QByteArray jpeg = SlowJpeg();
    ASSERT_FALSE(jpeg.isEmpty());
    QStringList files;
    for (int i = 0; i < 6; ++i) {
        files << folder.filePath(QStringLiteral("slow%1.jpg").arg(i));
        ASSERT_FALSE(WriteFileBytes(home.path(), QFileInfo(files.back()).fileName(), jpeg).isEmpty());
    }
    const QString label = folder.filePath(QStringLiteral("slow.labz"));
    ASSERT_TRUE(WritePictureLabel(label, files));
    ResetLabelState();

    Desktop desktop;
    ASSERT_TRUE(desktop.Start()) << desktop.Why();
    const QStringList environment { QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY=") + desktop.Display(),
        QStringLiteral("QUORVANE_CONFIG=") + folder.filePath(QStringLiteral("config")),
        QStringLiteral("QUORVANE_DATA=") + folder.filePath(QStringLiteral("data")), QStringLiteral("HOME=") + home.path(),
        QStringLiteral("XDG_CONFIG_HOME=") + home.path(), QStringLiteral("XDG_RUNTIME_DIR=") + home.path(),
        QStringLiteral("PATH=/usr/bin:/bin") };
    Child program(QFileInfo(QStringLiteral(QUORVANE_TEST_RCC)).absolutePath() + QStringLiteral("/quorvane"), { label },
        environment);
    ASSERT_TRUE(program.Started());

    QString window;
    ASSERT_TRUE(Desktop::WaitFor([&] {
        window = desktop.Window(program.Pid(), "Reading label");
        return !window.isEmpty();
    })) << "the window shows, its title on it";
    // Painted: the status, the bar and, in the lower right corner, Cancel
    // show in the window's own pixels, where a window never painted shows
    // one colour.
    const QString shotFile = folder.filePath(QStringLiteral("shot.png"));
    QImage shot;
    ASSERT_TRUE(Desktop::WaitFor([&] {
        desktop.Tool({ QLatin1String(kImport), "-window", window, shotFile });
        shot = QImage(shotFile);
        if (shot.width() < 40 || shot.height() < 30)
            return false;
        const QRect cancel(shot.width() * 2 / 3, shot.height() * 2 / 3, shot.width() / 3, shot.height() / 3);
        return Colours(shot, shot.rect()) > 8 && Colours(shot, cancel) > 3;
    })) << "the window paints while the label is read";

    ASSERT_TRUE(desktop.Send(window, { "key", "Escape" }));
    QString message;
    ASSERT_TRUE(Desktop::WaitFor([&] {
        for (const QString& shown : desktop.Windows(program.Pid()))
            if (desktop.Type(shown).contains(QLatin1String("DIALOG"))
                && desktop.Tool({ "xdotool", "getwindowname", shown }) == QLatin1String("Quorvane"))
                message = shown;
        return !message.isEmpty();
    })) << "one message names the pictures not read";
    EXPECT_TRUE(desktop.Windows(program.Pid(), "Reading label").isEmpty());
}
