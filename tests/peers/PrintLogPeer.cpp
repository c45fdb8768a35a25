// A small program that the print-log test starts several times at once:
//   printlog_peer <user> <records> <go file>
// logs that many jobs as that user, the n-th with the quantity n, to the print
// log of the data folder that QUORVANE_DATA names, with the logging settings
// of the profile folder that QUORVANE_CONFIG names. It says "ready" on its
// output when set up and starts once the go file exists, so that all of them
// start together. The exit status is the number of messages the log showed
// (0 when every record went in), 64 for wrong arguments, 65 when the go file
// did not come within a minute.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

#include "platform/MessageBox.h"
#include "platform/ProcessLocale.h"
#include "printing/PrintLog.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    SetProgramLocale();
    const QStringList args = QCoreApplication::arguments();
    bool ok = false;
    const int records = args.size() == 4 ? args[2].toInt(&ok) : 0;
    if (!ok || records <= 0)
        return 64;
    const QString user = args[1];
    int shown = 0;
    SetMessageHandler([&shown](const MessageRequest& request) {
        std::fprintf(stderr, "%s\n", request.text.toLocal8Bit().constData());
        ++shown;
        return DefaultMessageAnswer(request.type);
    });
    CPrintLog::SetUserNameSource([user] { return user; });
    g_PrintLog.LoadSettings();
    std::printf("ready\n");
    std::fflush(stdout);
    const QDeadlineTimer deadline(60000);
    while (!QFile::exists(args[3])) {
        if (deadline.hasExpired())
            return 65;
        QThread::usleep(500);
    }
    for (int n = 1; n <= records; ++n) {
        g_PrintLog.BeginJob(nullptr, false);
        g_PrintLog.AddQuantity(n);
        g_PrintLog.Append();
    }
    g_PrintLog.Close();
    SetMessageHandler(nullptr);
    return shown;
}
