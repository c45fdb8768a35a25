#include "platform/OutsideUrl.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QtMessageHandler g_passedOn = nullptr;

// Qt's word that the session names no runtime folder; every other message
// goes on as it would have.
void DropRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    g_passedOn(type, context, text);
}

// The folder that Qt makes in the temporary folder in place of the
// session's runtime folder: "runtime-" and the user's name.
QByteArray StandInRuntimeFolder()
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE
        && buffer.size() < 1048576)
        buffer.resize(buffer.size() * 2);
    const QString name = found && found->pw_name ? QFile::decodeName(found->pw_name) : QString();
    return QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") + name);
}
}

bool OpenOutsideUrl(const QUrl& url)
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return QDesktopServices::openUrl(url);
    const QByteArray standIn = StandInRuntimeFolder();
    struct stat info {
    };
    const bool there = ::lstat(standIn.constData(), &info) == 0;
    g_passedOn = qInstallMessageHandler(DropRuntimeFolderWarning);
    const bool opened = QDesktopServices::openUrl(url);
    qInstallMessageHandler(g_passedOn);
    // Only a folder that the look made, and still empty: one that another
    // program of the user's made or uses meanwhile stays.
    if (!there && ::lstat(standIn.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
        ::rmdir(standIn.constData());
    return opened;
}
