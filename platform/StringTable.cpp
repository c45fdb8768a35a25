#include "platform/StringTable.h"
#include "platform/StringTableFolder.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QResource>

#include <vector>

namespace
{
struct Table {
    QString path;
    QHash<int, QString> strings;
    // Pictures are read once: forms that are made again (the settings pane is
    // made for every new label) share the decoded picture.
    QHash<int, QImage> pictures;
    QMutex picturesLock;
    bool loaded = false;
};
Table& TheTable()
{
    static Table table;
    return table;
}

// One string a line: "number<TAB>text", with \n and \t escapes in the text.
void Parse(const QByteArray& data, QHash<int, QString>& out)
{
    for (const QByteArray& raw : data.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0)
            continue;
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        if (!ok)
            continue;
        QString text;
        const QString value = line.mid(tab + 1);
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
                const QChar n = value[++i];
                text += n == QLatin1Char('n') ? QChar('\n') : n == QLatin1Char('t') ? QChar('\t') : n;
            } else {
                text += value[i];
            }
        }
        out.insert(id, text);
    }
}
}

bool LoadResourceModule(const QString& path)
{
    return LoadResourceModule(path, QStringLiteral(":/quorvane/strings"));
}

bool LoadResourceModule(const QString& path, const QString& tableFolder)
{
    Table& t = TheTable();
    if (t.loaded)
        return true;
    if (!QResource::registerResource(path))
        return false;
    const QString base = QStringLiteral(":/quorvane/strings");
    const QDir dir(tableFolder);
    const QStringList files = dir.entryList({ QStringLiteral("*.txt") }, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        QResource::unregisterResource(path);
        return false;
    }
    // Another table goes over the designer's: the dialogs both programs
    // share keep their texts, and the other program's own numbers win.
    std::vector<QString> paths;
    if (dir != QDir(base)) {
        const QDir baseDir(base);
        for (const QString& name : baseDir.entryList({ QStringLiteral("*.txt") }, QDir::Files, QDir::Name))
            paths.push_back(baseDir.filePath(name));
    }
    for (const QString& name : files)
        paths.push_back(dir.filePath(name));
    for (const QString& name : paths) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly))
            Parse(file.readAll(), t.strings);
    }
    t.path = path;
    t.loaded = true;
    return true;
}

bool IsResourceModuleLoaded()
{
    return TheTable().loaded;
}

void UnloadResourceModule()
{
    Table& t = TheTable();
    if (!t.loaded)
        return;
    QResource::unregisterResource(t.path);
    t.strings.clear();
    {
        const QMutexLocker lock(&t.picturesLock);
        t.pictures.clear();
    }
    t.loaded = false;
}

QString LoadResString(int id)
{
    return TheTable().strings.value(id);
}

QImage LoadResPicture(int id)
{
    Table& t = TheTable();
    if (!t.loaded)
        return QImage();
    const QMutexLocker lock(&t.picturesLock);
    const auto found = t.pictures.constFind(id);
    if (found != t.pictures.constEnd())
        return *found;
    // Every picture of the module is a PNG: naming the format spares asking
    // each image plugin whether it reads the file.
    const QImage picture(QStringLiteral(":/quorvane/pictures/%1.png").arg(id), "PNG");
    t.pictures.insert(id, picture);
    return picture;
}
