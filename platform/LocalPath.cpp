#include "platform/LocalPath.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

namespace {
bool HasDriveLetter(const QString& p)
{
    return p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter();
}
}

QString ToLocalSeparators(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString ToStoredPath(const QString& local)
{
    QString p = local;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return p;
}

QString MapStoredPath(const QString& stored, const QString& baseFolder)
{
    if (stored.isEmpty())
        return stored;
    const QString p = ToLocalSeparators(stored);
    if (HasDriveLetter(p) || p.startsWith(QLatin1String("//")) || p.startsWith(QLatin1Char('/')))
        return p;
    if (baseFolder.isEmpty())
        return QDir::cleanPath(p);
    return QDir::cleanPath(ToLocalSeparators(baseFolder) + QLatin1Char('/') + p);
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // Unbuffered, so that a write the disk refuses fails here: a buffered
    // write that fails only while the file is committed still replaces the
    // old file with a cut-off one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QByteArray ReadAtMost(QIODevice& device, qint64 limit)
{
    QByteArray data;
    char piece[64 * 1024];
    while (data.size() <= limit) {
        const qint64 n = device.read(piece, qMin<qint64>(sizeof piece, limit + 1 - data.size()));
        if (n <= 0)
            break;
        data.append(piece, qsizetype(n));
    }
    return data;
}
