// A small program that the clipboard test starts twice on a real X display,
// each with its own configuration folder:
//   clipboard_peer copy  <resources> <label> <picture> <ready> <done>
//     makes a label of a text, a box, a barcode and a picture, copies all of
//     them, saves the label, says it is ready, and keeps serving the
//     clipboard until the done file appears (at most a minute);
//   clipboard_peer paste <resources> <label>
//     pastes into a new label and saves it.
// The exit status is 0 when the role was carried out.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include "app/MainFrame.h"
#include "barcode/Barcode.h"
#include "design/DesignView.h"
#include "design/Selection.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Image.h"
#include "model/LogFont.h"
#include "model/Paper.h"
#include "model/SerialClasses.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "platform/ProcessLocale.h"
#include "platform/StringTable.h"
#include "tests/common/LabelStock.h"

namespace
{
int Copy(CMainFrame& frame, CSignData& document, const QStringList& args)
{
    if (args.size() < 7)
        return 64;
    const QString label = args[3], picturePath = args[4], ready = args[5], done = args[6];
    CDesignView* canvas = frame.GetDesignView();
    auto* text = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
    text->BeginCreate(canvas, 100, 100);
    text->SetText(canvas, QStringLiteral("Crate 12"));
    auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
    box->SetRect(canvas, { 100, 300, 400, 450 });
    CElement* barcode = g_ElementList.CreateElement(QStringLiteral("CCode128B"));
    barcode->BeginCreate(canvas, 500, 100);
    auto* picture = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
    if (!text || !box || !barcode || !picture || !picture->LoadFromFile(canvas, picturePath, 0, false))
        return 1;
    picture->BeginCreate(canvas, 500, 450);
    for (const auto& element : g_ElementList) {
        element->RecalcRects(canvas);
        canvas->GetSelection().Select(canvas, element.get());
    }
    if (!frame.SendCommand(57634))
        return 2;
    if (!document.DoSave(label))
        return 3;
    QFile flag(ready);
    if (!flag.open(QIODevice::WriteOnly))
        return 4;
    flag.close();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&done] {
        if (QFile::exists(done))
            QCoreApplication::quit();
    });
    poll.start(50);
    QTimer::singleShot(60000, [] { QCoreApplication::exit(5); });
    return QCoreApplication::exec();
}

int Paste(CMainFrame& frame, CSignData& document, const QStringList& args)
{
    const QString label = args[3];
    // The other program's copy reaches this one through the display server.
    QElapsedTimer waited;
    waited.start();
    while (!CSelection::CanPaste() && waited.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    frame.UpdateCommands();
    if (!frame.SendCommand(57637) || g_ElementList.IsEmpty())
        return 2;
    return document.DoSave(label) ? 0 : 3;
}
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetProgramLocale();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4)
        return 64;
    const QString resources = args[2];
    if (!LoadResourceModule(resources))
        return 65;
    RegisterSerialClasses();
    RegisterProgramFonts(QFileInfo(resources).absolutePath() + QStringLiteral("/fonts"));
    SelectTestStock();
    CSignData document;
    document.OnNewDocument();
    CMainFrame frame(&document);
    frame.resize(1000, 700);
    frame.show();
    frame.GetDesignView()->OnInitialUpdate();
    if (args[1] == QLatin1String("copy"))
        return Copy(frame, document, args);
    if (args[1] == QLatin1String("paste"))
        return Paste(frame, document, args);
    return 64;
}
