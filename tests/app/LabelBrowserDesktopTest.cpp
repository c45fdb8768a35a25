// The label browser on a desktop, as its operator meets it: the real program
// under a window manager, driven with the mouse.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include "tests/app/DesktopRun.h"
#include "tests/common/TestSupport.h"

namespace
{
// How long the browser and the designer may take to end.
const int kBrowserEndMs = 20000;

// The designer that prints the label: its process, or 0 while none runs.
pid_t DesignerPrinting(const QString& label)
{
    for (QDirIterator it(QStringLiteral("/proc")); it.hasNext();) {
        const QString dir = it.next();
        QFile comm(dir + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "quorvane")
            continue;
        QFile cmdline(dir + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(QFile::encodeName(label)))
            return pid_t(QFileInfo(dir).fileName().toInt());
    }
    return 0;
}
}

// A double-click on a label in the list while the splash still shows, whose
// first press the splash takes as it hides: the label prints, in each list
// kind (small icons, list, details).
TEST(LabelBrowserDesktopTest, ADoubleClickOnALabelWhileTheSplashShowsPrintsIt)
{
    if (const QString why = WhyNoDesktopRun(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString config = home.filePath(QStringLiteral("config"));
    const QString labels = QDir(home.path()).canonicalPath() + QStringLiteral("/labels");
    for (const QString& folder : { config, home.filePath(QStringLiteral("data")), labels })
        ASSERT_TRUE(QDir().mkpath(folder));
    const QString label = labels + QStringLiteral("/crate.labz");
    ASSERT_TRUE(SaveEmptyLabel(label));
    Desktop desktop;
    ASSERT_TRUE(desktop.Start()) << desktop.Why();
    const QStringList screen = desktop.ProgramEnvironment();
    if (!screen.join(QLatin1Char(' ')).contains(QLatin1String("DBUS_SESSION_BUS_ADDRESS")))
        GTEST_SKIP() << "the desktop has no session bus to tell where the label shows";
    const QStringList environment = QStringList { QStringLiteral("QT_QPA_PLATFORM=xcb"),
        QStringLiteral("QUORVANE_CONFIG=") + config,
        QStringLiteral("QUORVANE_DATA=") + home.filePath(QStringLiteral("data")), QStringLiteral("HOME=") + home.path(),
        QStringLiteral("XDG_CONFIG_HOME=") + home.path(), QStringLiteral("XDG_RUNTIME_DIR=") + home.path(),
        QStringLiteral("LANG=") + qEnvironmentVariable("LANG", QStringLiteral("C")),
        QStringLiteral("PATH=/usr/bin:/bin") }
        + screen;
    const QString browserProgram
        = QFileInfo(QStringLiteral(QUORVANE_TEST_RCC)).absolutePath() + QStringLiteral("/halvane");

    for (const int kind : { 1, 2, 3 }) {
        SCOPED_TRACE(kind);
        {
            QSettings profile(config + QStringLiteral("/Halvane.ini"), QSettings::IniFormat);
            profile.setValue(QStringLiteral("Explorer/ViewMode"), kind);
            profile.setValue(QStringLiteral("Explorer/LastTemplate"), labels);
        }
        // The moment: the list shows the label, and the splash is still up. A
        // machine so loaded that the splash has gone by then starts again.
        bool splashShown = false;
        for (int start = 0; start < 3 && !splashShown; ++start) {
            Child browser(browserProgram, {}, environment);
            ASSERT_TRUE(browser.Started());
            std::optional<QRect> item;
            ASSERT_TRUE(Desktop::WaitFor([&] {
                item = desktop.Extents(browser.Pid(), QStringLiteral("crate.labz"));
                return item || browser.Wait(0);
            })) << "the list does not show the label";
            ASSERT_TRUE(item) << "the browser ended with status " << browser.Status();
            splashShown = desktop.Shows(browser.Pid(), "SPLASH");
            if (splashShown) {
                const QPoint at = item->center();
                desktop.Tool({ "xdotool", "mousemove", "--sync", QString::number(at.x()), QString::number(at.y()),
                    "click", "--repeat", "2", "--delay", "80", "1" });
                pid_t designer = 0;
                EXPECT_TRUE(Desktop::WaitFor([&] { return (designer = DesignerPrinting(label)) != 0; }))
                    << "the double-click did not print the label";
                if (designer != 0) {
                    ::kill(designer, SIGTERM);
                    EXPECT_TRUE(Desktop::WaitFor([&] { return DesignerPrinting(label) == 0; }, kBrowserEndMs));
                }
            }
            browser.Signal(SIGTERM);
            ASSERT_TRUE(browser.Wait(kBrowserEndMs)) << "the browser runs on";
            EXPECT_EQ(browser.Status(), 0);
        }
        if (!splashShown)
            GTEST_SKIP() << "the splash was gone each time the list showed the label";
    }
}
