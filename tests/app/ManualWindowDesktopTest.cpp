// The manual's window on screens smaller than the size it asks for, on the
// real program under a window manager: its whole frame (title bar and
// borders included) lies within the screen, however small the screen.
#include <QDir>
#include <QFileInfo>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/app/DesktopRun.h"
#include "tests/app/DesktopWindows.h"

namespace
{
// The window's frame on the screen: its client where the X server has it
// (xwininfo; xdotool counts a reparenting manager's offset twice), grown by
// the edges the window manager declares; empty until it declares them.
QRect FrameOnScreen(const Desktop& desktop, const QString& window)
{
    // The window manager sets this property on the client window, in the order left, right, top,
    // bottom. The value follows an equals sign, for instance "= 1, 1, 24, 1"; output without that
    // sign means it is not set yet.
    const QString extents = desktop.Tool({ "xprop", "-id", window, "_NET_FRAME_EXTENTS" });
    if (!extents.contains(QLatin1Char('=')))
        return QRect();
    const QStringList edges = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    if (edges.size() != 4)
        return QRect();
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString& line : desktop.Tool({ "xwininfo", "-id", window }).split('\n')) {
        // Takes what follows the first colon, so "Width: 600" gives "600".
        const QString value = line.section(QLatin1Char(':'), 1).trimmed();
        if (line.contains(QLatin1String("Absolute upper-left X:")))
            x = value.toInt();
        else if (line.contains(QLatin1String("Absolute upper-left Y:")))
            y = value.toInt();
        else if (line.trimmed().startsWith(QLatin1String("Width:")))
            width = value.toInt();
        else if (line.trimmed().startsWith(QLatin1String("Height:")))
            height = value.toInt();
    }
    // Sizes stay 0 when xwininfo printed no such lines, as for a window that has gone; the caller
    // then sees an empty frame and tries again.
    if (width <= 0 || height <= 0)
        return QRect();
    // QMargins wants left, top, right, bottom, hence the edges in the order 0, 2, 1, 3. A client
    // of 600 by 400 at (100, 124) with edges 1, 1, 24, 1 gives a frame of 602 by 425 at (99, 100).
    return QRect(x, y, width, height)
        .marginsAdded(QMargins(edges[0].trimmed().toInt(), edges[2].trimmed().toInt(), edges[1].trimmed().toInt(),
            edges[3].trimmed().toInt()));
}
} // namespace

TEST(ManualWindowDesktopTest, TheManualLiesWithinTheScreenWithItsFrame)
{
    if (const QString why = WhyNoDesktopRun(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (const QSize screen : { QSize(1000, 700), QSize(1000, 1000), QSize(800, 600) }) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()).toStdString());
        // Each screen size gets its own empty home, so no window placement carries over from the
        // pass before. Declared ahead of the desktop and the program, it is removed only after
        // both are gone.
        QTemporaryDir home;
        const QDir folder(home.path());
        ASSERT_TRUE(folder.mkpath(QStringLiteral("config")) && folder.mkpath(QStringLiteral("data")));
        // A plain window: no welcome page.
        QSettings(folder.filePath(QStringLiteral("config/Quorvane.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("Settings/WelcomeDialog"), 0);
        Desktop desktop;
        ASSERT_TRUE(desktop.Start(QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())))
            << desktop.Why();
        // Sends the windows to this pass's X server through the xcb plugin, and points settings,
        // data and home into the temporary folder.
        const QStringList environment { QStringLiteral("QT_QPA_PLATFORM=xcb"),
            QStringLiteral("DISPLAY=") + desktop.Display(),
            QStringLiteral("QUORVANE_CONFIG=") + folder.filePath(QStringLiteral("config")),
            QStringLiteral("QUORVANE_DATA=") + folder.filePath(QStringLiteral("data")),
            QStringLiteral("HOME=") + home.path(), QStringLiteral("XDG_CONFIG_HOME=") + home.path(),
            QStringLiteral("XDG_RUNTIME_DIR=") + home.path(), QStringLiteral("PATH=/usr/bin:/bin") };
        // The program is expected in the same folder as the resource file the tests were built
        // with.
        Child program(QFileInfo(QStringLiteral(QUORVANE_TEST_RCC)).absolutePath() + QStringLiteral("/quorvane"),
            { QStringLiteral("/nosplash") }, environment);
        ASSERT_TRUE(program.Started());
        const pid_t pid = program.Pid();
        QString main;
        // The predicate stores the window it finds, so main is ready for use once the wait
        // succeeds. The pattern matches the end of the title, whatever the label is called.
        ASSERT_TRUE(Desktop::WaitFor([&] { return !(main = desktop.Window(pid, " - Quorvane$")).isEmpty(); }))
            << "no main window; windows: " << DescribeWindows(desktop, pid);
        ASSERT_TRUE(desktop.Send(main, { "key", "F1" })) << desktop.SendWhy();
        QString manual;
        ASSERT_TRUE(Desktop::WaitFor([&] { return !(manual = desktop.Window(pid, "^Quorvane Help$")).isEmpty(); }))
            << "no manual; windows: " << DescribeWindows(desktop, pid);
        const QRect room(QPoint(0, 0), screen);
        QRect frame;
        // Polled, because the manager may declare the edges or move the window some time after it
        // appears. The last frame measured stays in the variable for the failure message.
        EXPECT_TRUE(Desktop::WaitFor([&] {
            frame = FrameOnScreen(desktop, manual);
            return !frame.isEmpty() && room.contains(frame);
        })) << "the manual's frame is " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height();
        // Ended within the pass, so that the program is gone before its desktop and home are taken
        // away.
        program.Signal(SIGTERM);
        EXPECT_TRUE(program.Wait(60000));
    }
}
