#include "platform/tablereader/TableReaders.h"

#include <QFile>

#include <memory>
#include <vector>

#include <mdbtools.h>

namespace {
// The most columns an Access table has.
constexpr unsigned kMaxAccessColumns = 255;
// The longest value read of one column of one row.
constexpr size_t kBindSize = 65536;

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

// A name of the library's fixed-size name fields, whatever a damaged file put there.
QString NameOf(const char* name) { return QString::fromUtf8(name, qsizetype(qstrnlen(name, MDB_MAX_OBJ_NAME + 1))); }

// An entry of one of the library's arrays, or none when the array is shorter
// than the count the file claims.
template <class T>
T* Entry(const GPtrArray* array, unsigned index)
{
    return array && index < array->len ? static_cast<T*>(g_ptr_array_index(array, index)) : nullptr;
}
} // namespace

bool WriteAccessTables(const QString& path, CDbTableStreamWriter& out, QString& error)
{
    error = AccessReadError(path);
    const QByteArray name = QFile::encodeName(path);
    std::unique_ptr<MdbHandle, void (*)(MdbHandle*)> mdb(mdb_open(name.constData(), MDB_NOFLAGS), mdb_close);
    if (!mdb || !mdb_read_catalog(mdb.get(), MDB_TABLE) || !mdb->catalog)
        return false;
    const bool jet3 = IS_JET3(mdb.get());
    mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb.get(), "%Y-%m-%d");
    mdb_set_boolean_fmt_numbers(mdb.get());
    mdb_set_bind_size(mdb.get(), kBindSize);

    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = Entry<MdbCatalogEntry>(mdb->catalog, i);
        if (!entry)
            return false;
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> table(mdb_read_table(entry), mdb_free_tabledef);
        if (!table)
            continue;
        if (!mdb_read_columns(table.get()) || !table->columns || table->num_cols == 0
            || table->num_cols > kMaxAccessColumns || table->num_cols > table->columns->len)
            return false;
        mdb_read_indices(table.get());

        QList<DbColumn> columns;
        for (unsigned c = 0; c < table->num_cols; ++c) {
            auto* col = Entry<MdbColumn>(table->columns, c);
            if (!col)
                return false;
            DbColumn column;
            column.name = NameOf(col->name);
            column.type = TypeOfMdbColumn(col, jet3, &column.size);
            columns << column;
        }
        QStringList key;
        for (unsigned x = 0; x < table->num_idxs; ++x) {
            auto* idx = Entry<MdbIndex>(table->indices, x);
            if (!idx)
                break;
            if (idx->index_type != 1)
                continue;
            for (unsigned k = 0; k < idx->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
                const int colNum = idx->key_col_num[k] - 1;
                if (colNum >= 0 && colNum < columns.size())
                    key << columns[colNum].name;
            }
            break;
        }
        out.Table(NameOf(table->name), columns, key);

        std::vector<std::vector<char>> buffers(table->num_cols, std::vector<char>(kBindSize + 1));
        std::vector<int> lengths(table->num_cols);
        for (unsigned c = 0; c < table->num_cols; ++c)
            mdb_bind_column(table.get(), int(c) + 1, buffers[c].data(), &lengths[c]);
        mdb_rewind_table(table.get());
        QList<QVariant> values;
        while (mdb_fetch_row(table.get())) {
            values.clear();
            for (unsigned c = 0; c < table->num_cols; ++c) {
                const int type = columns[int(c)].type;
                const int length = lengths[c];
                if (length <= 0 || size_t(length) > kBindSize || type == kDbLongVarBinary || type == kDbBinary) {
                    values << QVariant();
                    continue;
                }
                QString text = QString::fromUtf8(buffers[c].data(), length);
                // Dates stay in SQLite's own text form, a midnight as the date
                // alone, so that they compare with the date literals of a
                // translated statement.
                if (type == kDbDate && text.endsWith(QLatin1String(" 00:00:00")))
                    text.chop(9);
                values << (type == kDbDate ? QVariant(text) : DbCoerceValue(text, type));
            }
            out.Row(values);
            if (!out.IsGood())
                return false;
        }
    }
    return true;
}
