#pragma once

#include <QByteArray>
#include <QString>

// Text is Unicode inside the program; files, stores and printers hold the
// Windows-1252 code page. Characters that page cannot hold become "?".
QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);
QString FromAnsi(const char* data, qsizetype size);
// The code-page byte of one character, or '?' when it has none.
char AnsiByte(QChar c);
// Capitals and small letters as the code page has them: a character whose
// other case it lacks (the capital of "µ" is Greek, "ß" has none of its
// own) stays as it is, so that nothing becomes "?" on the way to a file or
// a printer.
QChar AnsiUpper(QChar c);
QChar AnsiLower(QChar c);
QString AnsiUpper(const QString& text);
QString AnsiLower(const QString& text);
