#include "platform/DbParadoxReader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTime>

// The library's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include "platform/Ansi.h"

namespace {
QString Quoted(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

int TypeOfParadoxField(int type, int length, int& size)
{
    size = 0;
    switch (type) {
    case pxfAlpha:
        size = length;
        return kDbVarWChar;
    case pxfDate: return kDbDate;
    case pxfShort: return kDbSmallInt;
    case pxfLong:
    case pxfAutoInc: return kDbInteger;
    case pxfCurrency: return kDbCurrency;
    case pxfNumber: return kDbDouble;
    case pxfLogical: return kDbBoolean;
    case pxfTime:
    case pxfTimestamp: return kDbDate;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb: return kDbLongVarWChar;
    case pxfBCD: return kDbNumeric;
    default: return kDbLongVarBinary;
    }
}

bool HoldsText(int type)
{
    return type == pxfAlpha || type == pxfMemoBLOb || type == pxfBLOb || type == pxfFmtMemoBLOb || type == pxfOLE
           || type == pxfGraphic || type == pxfBCD || type == pxfBytes;
}

// The library's messages go to the error text instead of the terminal.
void KeepError(pxdoc_t*, int, const char* message, void* data)
{
    if (data && message && static_cast<QString*>(data)->isEmpty())
        *static_cast<QString*>(data) = QString::fromLocal8Bit(message);
}

QString DateText(long days)
{
    int y = 0, m = 0, d = 0;
    PX_SdnToGregorian(days + 1721425, &y, &m, &d);
    return QDate(y, m, d).toString(Qt::ISODate);
}

class CParadoxDoc {
public:
    explicit CParadoxDoc(QString* errorText)
    {
        PX_boot();
        m_doc = PX_new3(KeepError, nullptr, nullptr, nullptr, errorText);
    }
    ~CParadoxDoc()
    {
        if (m_doc) {
            if (m_open)
                PX_close(m_doc);
            PX_delete(m_doc);
        }
        PX_shutdown();
    }
    pxdoc_t* m_doc = nullptr;
    bool m_open = false;
};
}

bool LoadParadoxFile(const QString& localPath, QSqlDatabase& target, DbError& error)
{
    QString libraryError;
    CParadoxDoc px(&libraryError);
    if (!px.m_doc || PX_open_file(px.m_doc, QFile::encodeName(localPath).constData()) < 0) {
        error = {kDbErrFailed, QStringLiteral("The file '%1' is not a Paradox table that can be read. %2").arg(localPath, libraryError).trimmed()};
        return false;
    }
    px.m_open = true;
    // Texts come in the table's code page unless the library can convert them.
    const bool utf8 = PX_set_targetencoding(px.m_doc, "UTF-8") == 0;
    const int fields = PX_get_num_fields(px.m_doc);
    pxfield_t* info = PX_get_fields(px.m_doc);
    if (fields <= 0 || !info) {
        error = {kDbErrFailed, QStringLiteral("The Paradox table '%1' has no fields.").arg(localPath)};
        return false;
    }
    const QString table = QFileInfo(localPath).baseName();
    QStringList defs;
    QList<int> types;
    auto text = [&](const char* s, int len) {
        const QByteArray bytes(s, len >= 0 ? qsizetype(qstrnlen(s, size_t(len))) : qsizetype(qstrlen(s)));
        return utf8 ? QString::fromUtf8(bytes) : FromAnsi(bytes);
    };
    for (int i = 0; i < fields; ++i) {
        int size = 0;
        const int type = TypeOfParadoxField(info[i].px_ftype, info[i].px_flen, size);
        types << type;
        defs << Quoted(text(info[i].px_fname, -1)) + QLatin1Char(' ') + DbDeclaredType(type, size);
    }
    const int keyFields = px.m_doc->px_head ? px.m_doc->px_head->px_primarykeyfields : 0;
    if (keyFields > 0 && keyFields <= fields) {
        QStringList keys;
        for (int i = 0; i < keyFields; ++i)
            keys << Quoted(text(info[i].px_fname, -1));
        defs << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QLatin1Char(',')));
    }
    QSqlQuery q(target);
    if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Quoted(table), defs.join(QStringLiteral(", "))))) {
        error = {kDbErrFailed, q.lastError().text()};
        return false;
    }
    QStringList marks;
    for (int i = 0; i < fields; ++i)
        marks << QStringLiteral("?");
    q.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(Quoted(table), marks.join(QLatin1Char(','))));
    target.transaction();
    const int records = PX_get_num_records(px.m_doc);
    for (int r = 0; r < records; ++r) {
        pxval_t** values = PX_retrieve_record(px.m_doc, r);
        if (!values)
            continue;
        for (int i = 0; i < fields; ++i) {
            const pxval_t* v = values[i];
            QVariant value;
            if (v && !v->isnull) {
                switch (info[i].px_ftype) {
                case pxfAlpha:
                case pxfMemoBLOb:
                case pxfFmtMemoBLOb:
                case pxfBCD:
                    value = v->value.str.val ? text(v->value.str.val, v->value.str.len) : QString();
                    break;
                case pxfDate:
                    value = DateText(v->value.lval);
                    break;
                case pxfTime:
                    value = QStringLiteral("1899-12-30 ") + QTime(0, 0).addMSecs(int(v->value.lval)).toString(QStringLiteral("HH:mm:ss"));
                    break;
                case pxfTimestamp: {
                    const double ms = v->value.dval;
                    const long days = long(ms / 86400000.0);
                    const QTime t = QTime(0, 0).addMSecs(int(ms - double(days) * 86400000.0));
                    value = t == QTime(0, 0) ? DateText(days) : DateText(days) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
                    break;
                }
                case pxfShort:
                case pxfLong:
                case pxfAutoInc:
                    value = qlonglong(v->value.lval);
                    break;
                case pxfLogical:
                    value = v->value.lval != 0;
                    break;
                case pxfCurrency:
                case pxfNumber:
                    value = v->value.dval;
                    break;
                default:
                    break;
                }
            }
            q.bindValue(i, value);
        }
        for (int i = 0; i < fields; ++i) {
            if (values[i] && !values[i]->isnull && HoldsText(info[i].px_ftype) && values[i]->value.str.val)
                px.m_doc->free(px.m_doc, values[i]->value.str.val);
            px.m_doc->free(px.m_doc, values[i]);
        }
        px.m_doc->free(px.m_doc, values);
        if (!q.exec()) {
            error = {kDbErrFailed, q.lastError().text()};
            target.rollback();
            return false;
        }
    }
    target.commit();
    return true;
}
