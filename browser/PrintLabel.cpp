// The quick print: the designer started on one label, and the browser
// waiting for it.
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include "app/core/LoginHandOff.h"
#include "browser/FileView.h"
#include "browser/Halvane.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

namespace halvane
{
namespace
{
bool g_printing = false;
QProcess* g_process = nullptr;
// How long the end of the session waits for the designer to end in turn.
const int kDesignerEndMs = 3000;

QString& ProgramOverride()
{
    static QString path;
    return path;
}

// Why a print run printed nothing, by the designer's exit status; 0 when it
// ended well.
int ReasonOfStatus(int status)
{
    switch (status) {
    case 0:
        return 0;
    case 1:
        return 64926; // the label did not open
    case 2:
        return 64927; // the designer already runs
    case 3:
        return 64928; // login cancelled or refused
    case 4:
        return 64932; // the last print failed
    case 5:
        return 64933; // the operator cancelled the last print
    case 6:
        return 64935; // the print pane closed before any label was printed
    default:
        return 64929;
    }
}

MessageRequest Report(const QString& label, int reasonId, const QString& reason)
{
    const QString text = LoadResString(64925).arg(QDir::toNativeSeparators(label), reason);
    return { reasonId, text, MB_OK | MB_ICONWARNING, -1 };
}

// A print the operator cancelled is no failure: the labels before it went
// out, and the designer said how many, which the operator must know before
// printing the label again.
MessageRequest CancelReport(const QString& label, const QString& said)
{
    const QString text
        = LoadResString(64933).arg(QDir::toNativeSeparators(label), said.isEmpty() ? LoadResString(64934) : said);
    return { 64933, text, MB_OK | MB_ICONWARNING, -1 };
}
}

bool CFileView::IsPrinting() { return g_printing; }

QProcess* CFileView::PrintProcess() { return g_process; }

void CFileView::SetProgramPath(const QString& path) { ProgramOverride() = path; }

QString CFileView::ProgramPath()
{
    return ProgramOverride().isEmpty() ? CHalvane::GetProgramFolder(true) + QStringLiteral("quorvane")
                                       : ProgramOverride();
}

bool CFileView::PrintLabel(const QString& path)
{
    // One print at a time.
    if (g_printing || path.isEmpty())
        return false;
    g_printing = true;
    const QString label = QFileInfo(path).absoluteFilePath();
    QPointer<QWidget> frame = window();
    const Qt::WindowStates state = frame->windowState();
    // Minimised, its input off, its painting still served while it waits.
    frame->setWindowState(state | Qt::WindowMinimized);
    frame->setEnabled(false);
    MessageRequest failure;
    const bool printed = PrintLabelUnderWait(label, ProgramPath(), failure);
    if (frame) {
        frame->setEnabled(true);
        frame->setWindowState(state & ~Qt::WindowMinimized);
        frame->show();
        frame->activateWindow();
    }
    // Why nothing was printed, over the window it was asked from.
    if (failure.stringId != 0)
        ShowMessage(failure);
    g_printing = false;
    emit PrintEnded();
    return printed;
}

bool CFileView::PrintLabelUnderWait(const QString& label, const QString& program, MessageRequest& failure)
{
    QProcess process;
    // The program and its two arguments as they stand: no shell, no quoting.
    process.setProgram(program);
    process.setArguments({ QStringLiteral("/p"), label });
    // The designer's output goes where the browser's goes: a pipe nobody
    // reads would stop it once full.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // A label that does not open is reported here, not by the designer too,
    // with why it did not open: the designer leaves that in a file of a
    // folder of our own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kQuickPrintVariable), QStringLiteral("1"));
    const QTemporaryDir reasonFolder;
    const QString reasonFile = reasonFolder.isValid() ? reasonFolder.filePath(QStringLiteral("reason")) : QString();
    if (reasonFile.isEmpty())
        environment.remove(QString::fromLatin1(kQuickPrintReasonVariable));
    else
        environment.insert(QString::fromLatin1(kQuickPrintReasonVariable), reasonFile);
    process.setProcessEnvironment(environment);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop, &process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart || process.state() == QProcess::NotRunning)
            loop.quit();
    });
    process.start();
    if (!process.waitForStarted(60000)) {
        const QString why = process.errorString();
        process.kill();
        process.waitForFinished(5000);
        failure = Report(label, 64931, LoadResString(64931).arg(QDir::toNativeSeparators(program), why));
        return false;
    }
    // The operator's login goes over on the standard input, which then closes.
    QByteArray handOff = LoginHandOff();
    if (!handOff.isEmpty())
        process.write(handOff);
    handOff.fill('\0');
    process.closeWriteChannel();
    g_process = &process;
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    g_process = nullptr;
    // The wait ends early only when the session ends: the designer is asked
    // to end as well, so that it keeps what its exit writes.
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        process.waitForFinished(kDesignerEndMs);
        return false;
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        failure = Report(label, 64930, LoadResString(64930));
        return false;
    }
    const int reason = ReasonOfStatus(process.exitCode());
    if (reason == 0)
        return true;
    if (reason == 64933) {
        failure = CancelReport(label, TakeQuickPrintReason(reasonFile));
        return false;
    }
    // The designer's own words for a label that did not open, where it left them.
    const QString said = reason == 64926 ? TakeQuickPrintReason(reasonFile) : QString();
    if (!said.isEmpty()) {
        failure = Report(label, reason, said);
        return false;
    }
    failure = Report(
        label, reason, reason == 64929 ? LoadResString(reason).arg(process.exitCode()) : LoadResString(reason));
    return false;
}
}
