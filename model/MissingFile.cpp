#include "model/MissingFile.h"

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

QString LocateMissingFile(const QString& missingPath)
{
    return Search() ? Search()(missingPath) : QString();
}
