#include "platform/DbAccessReader.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include <mdbtools.h>

namespace {
QByteArray FileStart(const QString& path, int size)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(size) : QByteArray();
}

int TypeOfMdbColumn(const MdbColumn* col, bool jet3, int* size)
{
    *size = 0;
    switch (col->col_type) {
    case MDB_BOOL: return kDbBoolean;
    case MDB_BYTE: return kDbUnsignedTinyInt;
    case MDB_INT: return kDbSmallInt;
    case MDB_LONGINT: return kDbInteger;
    case MDB_MONEY: return kDbCurrency;
    case MDB_FLOAT: return kDbSingle;
    case MDB_DOUBLE: return kDbDouble;
    case MDB_DATETIME: return kDbDate;
    case MDB_BINARY: return kDbBinary;
    case MDB_TEXT:
        *size = jet3 ? col->col_size : col->col_size / 2;
        return kDbVarWChar;
    case MDB_OLE: return kDbLongVarBinary;
    case MDB_MEMO: return kDbLongVarWChar;
    case MDB_REPID: return kDbGuid;
    case MDB_NUMERIC: return kDbNumeric;
    default: return kDbInteger;
    }
}

QString Quoted(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// The reader formats numbers with the C library; keep it on the C locale
// while it runs, whatever the user's locale is.
class CNumericLocaleGuard {
public:
    CNumericLocaleGuard()
    {
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        m_old = old ? old : "C";
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumericLocaleGuard() { std::setlocale(LC_NUMERIC, m_old.c_str()); }

private:
    std::string m_old;
};
}

bool IsAccessFile(const QString& localPath)
{
    const QByteArray head = FileStart(localPath, 32);
    return head.size() >= 20 && head.startsWith(QByteArray("\x00\x01\x00\x00", 4))
           && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

bool IsSqliteFile(const QString& localPath) { return FileStart(localPath, 16) == QByteArray("SQLite format 3\0", 16); }

bool LoadAccessDatabase(const QString& localPath, QSqlDatabase& target, DbError& error)
{
    CNumericLocaleGuard localeGuard;
    const QByteArray name = QFile::encodeName(localPath);
    std::unique_ptr<MdbHandle, void (*)(MdbHandle*)> mdb(mdb_open(name.constData(), MDB_NOFLAGS), mdb_close);
    if (!mdb || !mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        error = {kDbErrFailed, QStringLiteral("The file '%1' is not a database that can be read.").arg(localPath)};
        return false;
    }
    const bool jet3 = IS_JET3(mdb.get());
    mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb.get(), "%Y-%m-%d");
    mdb_set_boolean_fmt_numbers(mdb.get());
    const size_t bindSize = 65536;
    mdb_set_bind_size(mdb.get(), bindSize);

    QSqlQuery q(target);
    target.transaction();
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> table(mdb_read_table(entry), mdb_free_tabledef);
        if (!table)
            continue;
        mdb_read_columns(table.get());
        mdb_read_indices(table.get());
        const QString tableName = QString::fromUtf8(table->name);

        QStringList defs;
        QList<int> types;
        for (unsigned c = 0; c < table->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            int size = 0;
            const int type = TypeOfMdbColumn(col, jet3, &size);
            types << type;
            defs << Quoted(QString::fromUtf8(col->name)) + QLatin1Char(' ') + DbDeclaredType(type, size);
        }
        for (unsigned x = 0; x < table->num_idxs; ++x) {
            auto* idx = static_cast<MdbIndex*>(g_ptr_array_index(table->indices, x));
            if (idx->index_type != 1)
                continue;
            QStringList keys;
            for (unsigned k = 0; k < idx->num_keys; ++k) {
                const int colNum = idx->key_col_num[k] - 1;
                if (colNum >= 0 && unsigned(colNum) < table->num_cols)
                    keys << Quoted(QString::fromUtf8(
                        static_cast<MdbColumn*>(g_ptr_array_index(table->columns, colNum))->name));
            }
            if (!keys.isEmpty())
                defs << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QLatin1Char(',')));
            break;
        }
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Quoted(tableName), defs.join(QStringLiteral(", "))))) {
            error = {kDbErrFailed, q.lastError().text()};
            target.rollback();
            return false;
        }

        std::vector<std::vector<char>> buffers(table->num_cols, std::vector<char>(bindSize + 1));
        std::vector<int> lengths(table->num_cols);
        for (unsigned c = 0; c < table->num_cols; ++c)
            mdb_bind_column(table.get(), int(c) + 1, buffers[c].data(), &lengths[c]);
        QStringList marks;
        for (unsigned c = 0; c < table->num_cols; ++c)
            marks << QStringLiteral("?");
        q.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(Quoted(tableName), marks.join(QLatin1Char(','))));
        mdb_rewind_table(table.get());
        while (mdb_fetch_row(table.get())) {
            for (unsigned c = 0; c < table->num_cols; ++c) {
                const int type = types[int(c)];
                if (lengths[c] <= 0 || type == kDbLongVarBinary || type == kDbBinary) {
                    q.bindValue(int(c), QVariant());
                    continue;
                }
                QString text = QString::fromUtf8(buffers[c].data(), lengths[c]);
                // Dates stay in SQLite's own text form, a midnight as the date
                // alone, so that they compare with the date literals of a
                // translated statement.
                if (type == kDbDate && text.endsWith(QLatin1String(" 00:00:00")))
                    text.chop(9);
                q.bindValue(int(c), type == kDbDate ? QVariant(text) : DbCoerceValue(text, type));
            }
            if (!q.exec()) {
                error = {kDbErrFailed, q.lastError().text()};
                target.rollback();
                return false;
            }
        }
    }
    target.commit();
    return true;
}
