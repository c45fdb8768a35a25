#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string_view>

#include "platform/SqlCallBudget.h"

// The program builds its SQL with the syntax characters of the label file:
// [names], "texts", #dates# and the '%' wildcard by default, any seven
// characters when a label changes them. Each back end gets the statement in
// its own dialect; literals are written out by the layer so that their
// content cannot change the statement.
struct DbSyntax {
    QChar nameOpen = QLatin1Char('[');
    QChar nameClose = QLatin1Char(']');
    QChar textOpen = QLatin1Char('"');
    QChar textClose = QLatin1Char('"');
    QChar dateOpen = QLatin1Char('#');
    QChar dateClose = QLatin1Char('#');
    QChar wildcard = QLatin1Char('%');
    // The seven characters in their stored order (name, text, date quotes, wildcard).
    static DbSyntax FromChars(const char* seven);
};

struct DbDialect {
    QChar nameOpen = QLatin1Char('"');
    QChar nameClose = QLatin1Char('"');
    bool odbcDateEscapes = false; // {ts '...'} rather than a plain '...' text
    // PostgreSQL: texts as E'...' literals, which read alike whatever the
    // server's string settings, and Like as a match on the field's text that
    // ignores case, with no escape character.
    bool postgres = false;
    QString likeCollation; // a collation that lower-cases every letter; empty: the database's own
};

// One statement of the program's SQL, translated.
struct DbStatement {
    QString sql;        // in the back end's dialect
    QString error;      // why the text cannot be run; empty when it can
    int statementCount = 0;
    QString firstWord;  // the first keyword, upper-cased
    // The table of a "SELECT * FROM table [WHERE ...]" statement, whose rows
    // are the table's own; empty for any other statement.
    QString singleTable;
    // One statement that only reads.
    bool IsSingleSelect() const { return error.isEmpty() && statementCount == 1 && firstWord == QLatin1String("SELECT"); }
};

DbStatement TranslateJetStatement(const QString& sql, const DbDialect& dialect, const DbSyntax& syntax = DbSyntax());
// The translated text alone, with the default syntax characters.
QString TranslateJetSql(const QString& sql, const DbDialect& dialect);
// A text as a literal of standard SQL: single quotes, inner ones doubled.
QString SqlTextLiteral(const QString& text);
// A text as a literal of the dialect.
QString SqlTextLiteral(const QString& text, const DbDialect& dialect);
// A name between the dialect's quotes, an inner closing quote doubled; by
// default standard SQL's double quotes, as SQLite reads them.
QString SqlQuoteName(const QString& name, const DbDialect& dialect = DbDialect());
// Jet's Like on UTF-8 texts: '%' any run of characters, '_' one character,
// letters compared ignoring case (each text read as QString::fromUtf8 reads it,
// and case folded); escape, when not null, makes the next character plain.
// The runs between '%' are found one after the other, each at its first place,
// those of plain characters in time linear in the text. A run with '_' is
// tried at each place in turn: when that takes more than maxSteps character
// comparisons, the answer is none.
//
// The call holds the two texts case folded, about as long as they are, and
// four bytes a character of the longest run of plain characters; the budget is
// asked for that first, and for time as it works. When it refuses, the answer
// is none too.
constexpr qint64 kJetLikeSteps = qint64(1) << 26;
std::optional<bool> JetLikeMatch(std::string_view pattern, std::string_view text, QChar escape = QChar(),
    qint64 maxSteps = kJetLikeSteps, CSqlCallBudget* budget = nullptr);

// SQLite's replace() on UTF-8 text, in time linear in the sizes of text and
// find (SQLite's own compares find at every place of text). The result's
// size goes to make, which answers where to write it (null: nowhere, and the
// call ends there); the call holds four bytes a byte of find beside it. find
// is not empty. The result's size, or none when make or the budget refused.
std::optional<size_t> SqlReplace(std::string_view text, std::string_view find, std::string_view with,
    const std::function<char*(size_t)>& make, CSqlCallBudget* budget = nullptr);
// SQLite's trim(), ltrim() and rtrim() on UTF-8 text: what is left of text
// when every character that chars holds is taken off its start (left) and its
// end (right), in time linear in both (SQLite's own compares each character
// of text with each of chars). The call holds a set of chars' characters, of
// at most 64 bytes a character; none when the budget refused.
std::optional<std::string_view> SqlTrim(
    std::string_view text, std::string_view chars, bool left, bool right, CSqlCallBudget* budget = nullptr);

// The parts of "ALTER TABLE t ALTER [COLUMN] c type", a statement that
// changes the declared type of one column.
struct DbAlterColumn {
    QString table;
    QString column;
    QString type; // as written, e.g. "LONGTEXT" or "VARCHAR(80)"
};
// Whether the statement is one such change; its parts go to alter.
bool ParseAlterColumn(const QString& sql, const DbSyntax& syntax, DbAlterColumn& alter);
