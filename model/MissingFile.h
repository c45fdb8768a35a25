#pragma once

#include <QString>

#include <functional>

// What giving up the search for a missing file does to the label's open: a
// picture element's or a data file's ends it unopened; a stock's background
// picture is left out and the open goes on.
enum class GivingUp { kOpenFails, kGoesOnWithout };

// The search for a file that a label or a stock refers to but that is not
// where it was: the program's window lets the operator locate it, saying
// what giving up does; a headless run finds nothing. The result is the
// located path, or empty when the operator gave up. The search is a prompt of
// the work in progress (CPromptScope) for as long as it shows.
using MissingFileSearch = std::function<QString(const QString& missingPath, GivingUp givingUp)>;
void SetMissingFileSearch(MissingFileSearch search);
QString LocateMissingFile(const QString& missingPath, GivingUp givingUp);

// A file's path as the operator is shown it: the local path, its "." and
// ".." steps resolved (a label's relative path leaves them in), with the
// separators of its kind (backslashes after a drive letter).
QString ShownFilePath(const QString& path);
