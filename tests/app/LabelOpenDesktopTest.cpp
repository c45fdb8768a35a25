// The real program on a desktop of its own, opening a label whose first
// picture is read for as long as the test wants (HeldOpen.h): the "Reading
// label" window shows and paints, its title and its Cancel visible; Escape
// presses Cancel, which ends the read under way and every read after it, and
// the label opens with the pictures it did not read named in one message.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/app/DesktopRun.h"
#include "tests/app/DesktopWindows.h"
#include "tests/app/HeldOpen.h"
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
    // Three GIFs of 34 bytes; the first one's read waits at the gate until
    // the test lets it go.
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files << folder.filePath(QStringLiteral("empty%1.gif").arg(i));
        ASSERT_FALSE(WriteFileBytes(home.path(), QFileInfo(files.back()).fileName(), EmptyGif(80, 80)).isEmpty());
    }
    const QString label = folder.filePath(QStringLiteral("slow.labz"));
    ASSERT_TRUE(WritePictureLabel(label, files));
    ResetLabelState();
    HeldOpen held(home.path(), QStringLiteral("empty0.gif"));
    ASSERT_TRUE(held.Shut());

    Desktop desktop;
    ASSERT_TRUE(desktop.Start()) << desktop.Why();
    const QStringList environment = QStringList { QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY=") + desktop.Display(),
        QStringLiteral("QUORVANE_CONFIG=") + folder.filePath(QStringLiteral("config")),
        QStringLiteral("QUORVANE_DATA=") + folder.filePath(QStringLiteral("data")), QStringLiteral("HOME=") + home.path(),
        QStringLiteral("XDG_CONFIG_HOME=") + home.path(), QStringLiteral("XDG_RUNTIME_DIR=") + home.path(),
        QStringLiteral("PATH=/usr/bin:/bin") } + held.Environment();
    Child program(QFileInfo(QStringLiteral(QUORVANE_TEST_RCC)).absolutePath() + QStringLiteral("/quorvane"), { label },
        environment);
    ASSERT_TRUE(program.Started());

    QString window;
    ASSERT_TRUE(Desktop::WaitFor([&] {
        window = desktop.Window(program.Pid(), "Reading label");
        return !window.isEmpty();
    })) << "the window shows, its title on it; windows: " << DescribeWindows(desktop, program.Pid());
    ASSERT_TRUE(Desktop::WaitFor([&] { return held.Began(); })) << "the first picture's read never came to its file";
    // Painted: the status, the bar and, in the lower right corner, Cancel
    // show in the window's own pixels, where a window never painted shows
    // one colour.
    const QString shotFile = folder.filePath(QStringLiteral("shot.png"));
    QImage shot;
    int colours = 0;
    int cancelColours = 0;
    const bool painted = Desktop::WaitFor([&] {
        desktop.Tool({ QLatin1String(kImport), "-window", window, shotFile });
        shot = QImage(shotFile);
        if (shot.width() < 40 || shot.height() < 30)
            return false;
        const QRect cancel(shot.width() * 2 / 3, shot.height() * 2 / 3, shot.width() / 3, shot.height() / 3);
        colours = Colours(shot, shot.rect());
        cancelColours = Colours(shot, cancel);
        return colours > 8 && cancelColours > 3;
    });
    ASSERT_TRUE(painted) << "the window paints while the label is read: the last shot was " << shot.width() << "x"
                         << shot.height() << " of " << colours << " colours, " << cancelColours
                         << " where Cancel is; windows: " << DescribeWindows(desktop, program.Pid());

    ASSERT_TRUE(desktop.Send(window, { "key", "Escape" }));
    QString message;
    ASSERT_TRUE(Desktop::WaitFor([&] {
        for (const QString& shown : desktop.Windows(program.Pid()))
            if (desktop.Type(shown).contains(QLatin1String("DIALOG"))
                && desktop.Tool({ "xdotool", "getwindowname", shown }) == QLatin1String("Quorvane"))
                message = shown;
        return !message.isEmpty();
    })) << "one message names the pictures not read; windows: " << DescribeWindows(desktop, program.Pid());
    EXPECT_TRUE(desktop.Windows(program.Pid(), "Reading label").isEmpty());
    // The read that waited goes on now, for nobody.
    held.LetGo();
}
