#include "platform/DbSql.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

QString SqlTextLiteral(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

namespace {
QString DateLiteral(const QString& text, const DbDialect& dialect)
{
    const QString t = text.trimmed();
    QDateTime dt;
    static const char* const formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "M/d/yyyy H:mm:ss", "M/d/yyyy",
                                          "yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd"};
    for (const char* f : formats) {
        dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            break;
    }
    if (!dt.isValid()) {
        const QDate d = QLocale::system().toDate(t, QLocale::ShortFormat);
        if (d.isValid())
            dt = d.startOfDay();
    }
    if (!dt.isValid())
        return QString();
    const bool hasTime = dt.time() != QTime(0, 0);
    const QString value = dt.toString(hasTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
    if (dialect.odbcDateEscapes)
        return hasTime ? QStringLiteral("{ts '%1'}").arg(value) : QStringLiteral("{d '%1'}").arg(value);
    return SqlTextLiteral(value);
}

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
}

QString TranslateJetSql(const QString& sql, const DbDialect& dialect)
{
    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('[')) {
            const qsizetype end = sql.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0) {
                out += sql.mid(i);
                break;
            }
            QString name = sql.mid(i + 1, end - i - 1);
            name.replace(dialect.nameClose, QString(2, dialect.nameClose));
            out += dialect.nameOpen + name + dialect.nameClose;
            i = end;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A Jet text literal; a doubled quote inside stands for one.
            QString text;
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        text += c;
                        ++j;
                        continue;
                    }
                    break;
                }
                text += sql[j];
            }
            out += SqlTextLiteral(text);
            i = j;
        } else if (c == QLatin1Char('#')) {
            const qsizetype end = sql.indexOf(QLatin1Char('#'), i + 1);
            const QString literal = end > 0 ? DateLiteral(sql.mid(i + 1, end - i - 1), dialect) : QString();
            if (literal.isEmpty()) {
                out += c;
            } else {
                out += literal;
                i = end;
            }
        } else if (c == QLatin1Char('<') && i + 1 < n && sql[i + 1] == QLatin1Char('>')) {
            // Jet compares with NULL by "<> NULL"; standard SQL needs IS NOT NULL.
            static const QRegularExpression nullRe(QStringLiteral("^<>\\s*NULL\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
            const auto m = nullRe.match(sql.mid(i, 12));
            if (m.hasMatch() && (i + m.capturedLength() >= n || !IsWordChar(sql[i + m.capturedLength()]))) {
                out += QStringLiteral("IS NOT NULL");
                i += m.capturedLength() - 1;
            } else {
                out += QStringLiteral("<>");
                ++i;
            }
        } else {
            out += c;
        }
    }
    return out;
}
