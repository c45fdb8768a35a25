#include "model/MissingFile.h"

#include <QDir>

#include "platform/LocalPath.h"
#include "platform/MessageBox.h"

namespace
{
MissingFileSearch& Search()
{
    static MissingFileSearch search;
    return search;
}
}

void SetMissingFileSearch(MissingFileSearch search)
{
    Search() = std::move(search);
}

QString LocateMissingFile(const QString& missingPath, GivingUp givingUp)
{
    if (!Search())
        return QString();
    const CPromptScope prompt;
    return Search()(missingPath, givingUp);
}

QString ShownFilePath(const QString& path)
{
    if (path.isEmpty())
        return path;
    QString shown = QDir::cleanPath(MapStoredPath(path));
    const bool driveLetter = shown.size() >= 2 && shown.at(1) == QLatin1Char(':') && shown.at(0).isLetter();
    if (driveLetter)
        shown.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return shown;
}
