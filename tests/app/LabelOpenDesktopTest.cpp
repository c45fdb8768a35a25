// The real program on a desktop of its own, opening a label whose pictures
// take their decoding threads seconds each: the "Reading label" window
// shows and paints, its title and its Cancel visible; Escape presses Cancel,
// which ends the read under way and every read after it, and the label opens
// with the pictures it did not read named in one message.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/app/DesktopRun.h"
#include "tests/common/EmptyGif.h"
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
    // Six GIFs of 34 bytes that declare 8000 x 8000 pixels: each decodes to
    // 64 million, seconds of its thread's time; six are within the label's
    // allowance, so that it would open without a word but for the Cancel.
    QStringList files;
    for (int i = 0; i < 6; ++i) {
        files << folder.filePath(QStringLiteral("empty%1.gif").arg(i));
        ASSERT_FALSE(WriteFileBytes(home.path(), QFileInfo(files.back()).fileName(), EmptyGif(8000, 8000)).isEmpty());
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
