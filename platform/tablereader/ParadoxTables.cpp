#include "platform/tablereader/TableReaders.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <cmath>
#include <cstdio>
#include <memory>

// The library's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include "platform/Ansi.h"

namespace {
// The most fields a Paradox table has.
constexpr int kMaxParadoxFields = 255;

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

// A day number as a date; none for a number no calendar holds.
QVariant DateText(long days)
{
    if (days < -1000000 || days > 10000000)
        return QVariant();
    int y = 0, m = 0, d = 0;
    PX_SdnToGregorian(days + 1721425, &y, &m, &d);
    const QDate date(y, m, d);
    return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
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
} // namespace

bool WriteParadoxTable(const QString& path, CDbTableStreamWriter& out, QString& error)
{
    // The library opens a file by name for writing too; the reader may only
    // read it, so the table goes to the library as a stream opened here, which
    // outlives the document.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(QFile::encodeName(path).constData(), "rb"), std::fclose);
    QString libraryError;
    CParadoxDoc px(&libraryError);
    if (!file || !px.m_doc || PX_open_fp(px.m_doc, file.get()) < 0) {
        error = (ParadoxReadError(path) + QLatin1Char(' ') + libraryError).trimmed();
        return false;
    }
    px.m_open = true;
    error = ParadoxReadError(path);
    // Texts come in the table's code page unless the library can convert them.
    const bool utf8 = PX_set_targetencoding(px.m_doc, "UTF-8") == 0;
    const int fields = PX_get_num_fields(px.m_doc);
    pxfield_t* info = PX_get_fields(px.m_doc);
    const pxhead_t* head = px.m_doc->px_head;
    if (fields <= 0 || !info || !head) {
        error = QStringLiteral("The Paradox table '%1' has no fields.").arg(path);
        return false;
    }
    // Every record the header counts must fit in the file.
    const int records = PX_get_num_records(px.m_doc);
    if (fields > kMaxParadoxFields || head->px_recordsize <= 0 || records < 0
        || qint64(records) * head->px_recordsize > QFileInfo(path).size())
        return false;
    auto text = [&](const char* s, int len) {
        if (!s)
            return QString();
        const QByteArray bytes(s, len >= 0 ? qsizetype(qstrnlen(s, size_t(len))) : qsizetype(qstrlen(s)));
        return utf8 ? QString::fromUtf8(bytes) : FromAnsi(bytes);
    };
    QList<DbColumn> columns;
    for (int i = 0; i < fields; ++i) {
        DbColumn column;
        column.name = text(info[i].px_fname, -1);
        column.type = TypeOfParadoxField(info[i].px_ftype, info[i].px_flen, column.size);
        columns << column;
    }
    QStringList key;
    const int keyFields = head->px_primarykeyfields;
    if (keyFields > 0 && keyFields <= fields)
        for (int i = 0; i < keyFields; ++i)
            key << columns[i].name;
    out.Table(QFileInfo(path).baseName(), columns, key);

    QList<QVariant> values;
    for (int r = 0; r < records; ++r) {
        pxval_t** record = PX_retrieve_record(px.m_doc, r);
        if (!record)
            continue;
        values.clear();
        bool memoUnread = false;
        for (int i = 0; i < fields; ++i) {
            const pxval_t* v = record[i];
            QVariant value;
            // A memo longer than what the record keeps of it lies in the
            // table's memo file, which is not read: printed, it would be
            // empty, with nothing said.
            if (v && !v->isnull && !v->value.str.val
                && (info[i].px_ftype == pxfMemoBLOb || info[i].px_ftype == pxfFmtMemoBLOb) && !memoUnread) {
                memoUnread = true;
                error = QStringLiteral("The Paradox table '%1' keeps the memo of the field %2 of record %3 in its "
                                       "memo file (.MB), which is not read: only memos that fit in the table's own "
                                       "record can be.")
                            .arg(path, columns[i].name)
                            .arg(r + 1);
            }
            if (v && !v->isnull) {
                switch (info[i].px_ftype) {
                case pxfAlpha:
                case pxfMemoBLOb:
                case pxfFmtMemoBLOb:
                case pxfBCD:
                    value = text(v->value.str.val, v->value.str.len);
                    break;
                case pxfDate:
                    value = DateText(v->value.lval);
                    break;
                case pxfTime:
                    if (v->value.lval >= 0 && v->value.lval < 86400000)
                        value = QStringLiteral("1899-12-30 ")
                                + QTime(0, 0).addMSecs(int(v->value.lval)).toString(QStringLiteral("HH:mm:ss"));
                    break;
                case pxfTimestamp: {
                    const double ms = v->value.dval;
                    if (!std::isfinite(ms) || std::abs(ms) > 1e15)
                        break;
                    const long days = long(ms / 86400000.0);
                    const QTime t = QTime(0, 0).addMSecs(int(ms - double(days) * 86400000.0));
                    const QVariant date = DateText(days);
                    if (date.isValid())
                        value = t == QTime(0, 0) ? date
                                                 : date.toString() + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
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
            values << value;
        }
        for (int i = 0; i < fields; ++i) {
            if (record[i] && !record[i]->isnull && HoldsText(info[i].px_ftype) && record[i]->value.str.val)
                px.m_doc->free(px.m_doc, record[i]->value.str.val);
            px.m_doc->free(px.m_doc, record[i]);
        }
        px.m_doc->free(px.m_doc, record);
        if (memoUnread)
            return false;
        out.Row(values);
        if (!out.IsGood())
            return false;
    }
    return true;
}
