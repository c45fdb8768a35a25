#pragma once

#include <QString>

#include <functional>

// The search for a file that a label or a stock refers to but that is not
// where it was: the program's window lets the operator locate it; a headless
// run finds nothing. The result is the located path, or empty when the
// operator gave up.
using MissingFileSearch = std::function<QString(const QString& missingPath)>;
void SetMissingFileSearch(MissingFileSearch search);
QString LocateMissingFile(const QString& missingPath);
