#include "app/core/Quorvane.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/LocalPath.h"

bool CQuorvane::m_printMode = false;

QString CQuorvane::GetDataFolder(int flag)
{
    QString folder = qEnvironmentVariable("QUORVANE_DATA");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quorvane ZPL");
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return flag == 1 ? folder + QLatin1Char('/') : folder;
}

QString CQuorvane::GetDataFilePath(const QString& extension)
{
    return GetDataFolder(1) + QStringLiteral("Quorvane") + extension;
}

QString CQuorvane::GetProgramFolder() { return QCoreApplication::applicationDirPath(); }

bool CQuorvane::InstallDataFiles()
{
    // The shipped files travel inside the resource file under data/.
    const QString source = QStringLiteral(":/quorvane/data");
    const QString target = GetDataFolder(0);
    if (!QDir().mkpath(target))
        return false;
    bool ok = true;
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString relative = from.mid(source.size() + 1);
        const QString to = target + QLatin1Char('/') + relative;
        if (QFile::exists(to))
            continue;
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly) || !WriteFileAtomically(to, in.readAll()))
            ok = false;
    }
    return ok;
}
