#pragma once

#include <QString>

// The program builds its SQL with the syntax characters of the label file:
// [names], "texts" and #dates#. Each back end gets the statement in its own
// dialect; literals are written out so that their content cannot change the
// statement.
struct DbDialect {
    QChar nameOpen = QLatin1Char('"');
    QChar nameClose = QLatin1Char('"');
    bool odbcDateEscapes = false; // {ts '...'} rather than a plain '...' text
};

QString TranslateJetSql(const QString& sql, const DbDialect& dialect);
// A text as a literal of standard SQL: single quotes, inner ones doubled.
QString SqlTextLiteral(const QString& text);
