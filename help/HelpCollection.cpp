#include "help/HelpCollection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEngineCore>
#include <QStandardPaths>

#include "platform/LocalPath.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"

namespace HelpCollection
{
namespace
{
QString& ProgramFolder()
{
    static QString folder;
    return folder;
}

QString InProgramFolder(const QString& name)
{
    return QDir(ProgramFolder().isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolder()).filePath(name);
}

const QString kStampName = QStringLiteral("stamp");

// What the cache copy was made from: the program's two files as they were.
QByteArray Stamp()
{
    QByteArray stamp;
    for (const QString& path : { HelpFilePath(), CollectionFilePath() }) {
        const QFileInfo info(path);
        stamp += path.toUtf8() + ' ' + QByteArray::number(info.size()) + ' '
            + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '\n';
    }
    return stamp;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The copy names the pages relative to itself; it must name the program's own.
bool PointAtProgramFile(const QString& collection, QString* error)
{
    const QString help = QFileInfo(HelpFilePath()).absoluteFilePath();
    QHelpEngineCore engine(collection);
    if (!engine.setupData()) {
        *error = engine.error();
        return false;
    }
    const QString ns = QString::fromLatin1(kNamespace);
    if (QFileInfo(engine.documentationFileName(ns)).absoluteFilePath() == help)
        return true;
    engine.unregisterDocumentation(ns);
    if (!engine.registerDocumentation(help)) {
        *error = engine.error();
        return false;
    }
    return true;
}
}

QUrl DefaultTopic()
{
    return QUrl(QStringLiteral("qthelp://%1/manual/index.html").arg(QLatin1String(kNamespace)));
}

void SetProgramFolder(const QString& folder)
{
    ProgramFolder() = folder;
}

QString HelpFilePath()
{
    return InProgramFolder(QStringLiteral("Quorvane.qch"));
}

QString CollectionFilePath()
{
    return InProgramFolder(QStringLiteral("Quorvane.qhc"));
}

QString CacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Brennicor/")
        + Profile::ProgramName() + QStringLiteral("/help");
}

QString Prepare(QString* error)
{
    QString reason;
    error = error ? error : &reason;
    for (const QString& path : { HelpFilePath(), CollectionFilePath() })
        if (!QFileInfo(path).isFile()) {
            *error = LoadResString(64951).arg(QDir::toNativeSeparators(path));
            return QString();
        }
    const QDir cache(CacheFolder());
    const QString copy = cache.filePath(QStringLiteral("Quorvane.qhc"));
    const QByteArray stamp = Stamp();
    if (QFileInfo(copy).isFile() && ReadAll(cache.filePath(kStampName)) == stamp)
        return copy;
    // The old copy and the search index built for it go together.
    QDir(CacheFolder()).removeRecursively();
    if (!QDir().mkpath(CacheFolder()) || !QFile::copy(CollectionFilePath(), copy)) {
        *error = LoadResString(64952).arg(QDir::toNativeSeparators(CacheFolder()));
        return QString();
    }
    // An installed file may be read-only, and so would be its copy.
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    if (!PointAtProgramFile(copy, error))
        return QString();
    if (!WriteFileAtomically(cache.filePath(kStampName), stamp)) {
        *error = LoadResString(64952).arg(QDir::toNativeSeparators(CacheFolder()));
        return QString();
    }
    return copy;
}
}
