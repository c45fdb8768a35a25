// Takes the manual's pictures of the designer's windows from the program
// itself, on the offscreen platform, with the sample labels of a fresh data
// folder. Run by hand when the windows change:
//   quorvane_grab_designer OUTPUT_FOLDER
// then copy the pictures into help/manual/images.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "app/Application.h"
#include "app/MainFrame.h"
#include "app/core/Quorvane.h"
#include "app/splash/SplashScreen.h"
#include "app/ui/WelcomeDialog.h"
#include "design/DesignView.h"
#include "design/Selection.h"
#include "model/ElementList.h"
#include "model/LogFont.h"
#include "model/SerialClasses.h"
#include "platform/ProcessLocale.h"
#include "platform/Profile.h"
#include "printing/Printer.h"

namespace
{
// The picture as the manual shows it: no wider than its pages.
bool Save(const QImage& image, const QString& path)
{
    const QImage fitted = image.width() > 760 ? image.scaledToWidth(760, Qt::SmoothTransformation) : image;
    const bool ok = fitted.save(path, "PNG", 9);
    if (!ok)
        std::fprintf(stderr, "%s was not written\n", qPrintable(path));
    return ok;
}

// Any dialog that start-up or a command leaves open is answered, so that the
// tool never waits for a screen that is not there.
void CloseModals()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    for (const char* name : { "QUORVANE_CONFIG", "QUORVANE_DATA", "XDG_CACHE_HOME" })
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());
    QApplication application(argc, argv);
    SetProgramLocale();
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorvane_grab_designer OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    InstallMessageBoxHandler();
    RegisterSerialClasses();
    RegisterProgramFonts();
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &CloseModals);
    closer.start(200);

    Profile::SetProgramName(QStringLiteral("Quorvane"));
    Profile::WriteInt(QStringLiteral("Settings"), QStringLiteral("WelcomeDialog"), 0);
    CQuorvane::InstallDataFiles();
    const QString samples = CQuorvane::GetDataFolder(1) + QStringLiteral("Samples/");
    CQuorvaneApp app;
    if (!app.InitInstance({ samples + QStringLiteral("Shelf label.labz"), QStringLiteral("/nosplash") }))
        return 1;
    CSplashScreen::HideSplashScreen();
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(1040, 700);
    frame->show();
    frame->FitRightPane();
    frame->GetDesignView()->ZoomToFit();
    bool ok = true;

    // The main window with the shelf label's barcode selected.
    if (CElement* code = g_ElementList.FindByName(QStringLiteral("LocationCode"))) {
        frame->GetDesignView()->GetSelection().Select(frame->GetDesignView(), code);
        frame->ShowElementView(code);
    }
    QApplication::processEvents();
    ok = Save(frame->grab().toImage(), out.filePath(QStringLiteral("main-window.png"))) && ok;

    // The welcome page with the recent and sample labels.
    {
        CWelcomeDialog welcome(app.RecentFiles(), frame);
        welcome.show();
        QApplication::processEvents();
        ok = Save(welcome.grab().toImage(), out.filePath(QStringLiteral("welcome.png"))) && ok;
    }

    // The print pane of the product label, which asks for its weight.
    if (app.OpenLabel(samples + QStringLiteral("Product label EAN-13.labz"))) {
        // The queue of the manual's set-up example, as the output list names it.
        g_Printer.SetPrinterName(QStringLiteral("LabelPrinter"));
        frame->SendCommand(32847);
        QApplication::processEvents();
        // The panels, without the empty pane below them.
        const QImage pane = frame->GetRightPane()->grab().toImage();
        ok = Save(pane.copy(0, 0, pane.width(), std::min(pane.height(), 170)),
                 out.filePath(QStringLiteral("print-pane.png")))
            && ok;
        frame->SendCommand(32847);
    }
    app.ExitInstance();
    return ok ? 0 : 1;
}
