#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The element store's operations are members of CDatabaseLink; here are the
// pieces around them that other parts use.

// The names of the label's store objects in column order: the elements with a
// keyboard source, the option-list variables, the date-and-time variables with
// a keyboard input.
QStringList StoreObjectNames();

// A text's length in characters (a surrogate pair counts once), and its first
// characters without cutting a pair apart.
int StoreTextLength(const QString& text);
QString StoreTextLeft(const QString& text, int characters);

// Asks whether a record is written into the current record (6), not saved
// (7) or, with allowNew, added as a new record (8); 2 when cancelled. The
// program's window installs the dialog; without it the answer is 2.
int AskOverwriteRecord(bool allowNew);
void SetOverwriteRecordDialog(std::function<int(bool allowNew)> dialog);
