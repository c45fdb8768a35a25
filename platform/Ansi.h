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
