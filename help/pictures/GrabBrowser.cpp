// Takes the manual's picture of the label browser from the program itself, on
// the offscreen platform, showing the sample labels of a fresh data folder.
// Run by hand when the window changes:
//   quorvane_grab_browser OUTPUT_FOLDER
// then copy the picture into help/manual/images.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include "app/core/Quorvane.h"
#include "app/splash/SplashScreen.h"
#include "browser/Halvane.h"
#include "browser/MainFrame.h"
#include "platform/ProcessLocale.h"
#include "platform/Profile.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    for (const char* name : { "QUORVANE_CONFIG", "XDG_CACHE_HOME" })
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());
    // The status bar shows the folder: a name an operator would recognise.
    QTemporaryDir data(QDir::tempPath() + QStringLiteral("/Quorvane ZPL-XXXXXX"));
    qputenv("QUORVANE_DATA", data.path().toLocal8Bit());
    QApplication application(argc, argv);
    SetProgramLocale();
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorvane_grab_browser OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    if (!halvane::LoadHalvaneResources())
        return 1;
    CQuorvane::InstallDataFiles();
    Profile::SetProgramName(QStringLiteral("Halvane"));
    Profile::WriteString(QStringLiteral("Explorer"), QStringLiteral("LastTemplate"),
        CQuorvane::GetDataFolder(1) + QStringLiteral("Samples"));
    Profile::WriteInt(QStringLiteral("Explorer"), QStringLiteral("cxThumb"), 170);
    halvane::CHalvane app;
    if (!app.InitInstance())
        return 1;
    CSplashScreen::HideSplashScreen();
    halvane::CMainFrame* frame = app.MainFrame();
    frame->resize(760, 460);
    // The file pane alone: the tree would show the machine's own folders.
    frame->SendCommand(32908);
    // The thumbnails are read on threads of their own.
    QEventLoop wait;
    QTimer::singleShot(2000, &wait, &QEventLoop::quit);
    wait.exec();
    QImage picture = frame->grab().toImage();
    if (picture.width() > 760)
        picture = picture.scaledToWidth(760, Qt::SmoothTransformation);
    const bool ok = picture.save(out.filePath(QStringLiteral("browser.png")), "PNG", 9);
    app.ExitInstance();
    return ok ? 0 : 1;
}
