#pragma once

#include <QString>

class QLabel;

// The text of a message in a dialog of its own (a data source's error, a
// file that cannot be found): shown as it stands, an "&" or markup of a
// file's name or a reader's reason included, and wrapped only past the
// width a message box gives its text, so that a long reason reads in a few
// wide lines rather than a tall narrow column.
void SetMessageText(QLabel* label, const QString& text);

// The width up to which a message's text stays on one line, as the program's
// message boxes lay it out: half the screen, at most 500 pixels.
int MessageTextWidth(const QLabel* label);
