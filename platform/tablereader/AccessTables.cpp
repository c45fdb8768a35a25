#include "platform/tablereader/TableReaders.h"

#include <QFile>
#include <QHash>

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
// One row of the catalogue of saved queries: a part of one query's statement.
struct QueryPart {
    int attribute = 0;
    QString expression;
    int flag = 0;
    QString name1;
    QString name2;
};

// The parts of every saved query by its object id, in the catalogue's order;
// none when the file has no such catalogue.
bool ReadQueryParts(MdbHandle* mdb, QHash<unsigned long, QList<QueryPart>>& parts)
{
    MdbCatalogEntry* entry = nullptr;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = Entry<MdbCatalogEntry>(mdb->catalog, i);
        if (e && e->object_type == MDB_TABLE && NameOf(e->object_name) == QLatin1String("MSysQueries"))
            entry = e;
    }
    if (!entry)
        return true;
    std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> table(mdb_read_table(entry), mdb_free_tabledef);
    if (!table || !mdb_read_columns(table.get()) || !table->columns || table->num_cols > table->columns->len)
        return false;
    const char* names[] = { "Attribute", "Expression", "Flag", "Name1", "Name2", "ObjectId" };
    std::vector<std::vector<char>> buffers(6, std::vector<char>(kBindSize + 1));
    std::vector<int> lengths(6);
    for (int c = 0; c < 6; ++c)
        if (mdb_bind_column_by_name(
                table.get(), const_cast<gchar*>(names[c]), buffers[size_t(c)].data(), &lengths[size_t(c)])
            < 0)
            return true;
    const auto text = [&](int c) {
        const int length = lengths[size_t(c)];
        return length > 0 && size_t(length) <= kBindSize ? QString::fromUtf8(buffers[size_t(c)].data(), length)
                                                         : QString();
    };
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        QueryPart part;
        part.attribute = text(0).toInt();
        part.expression = text(1);
        part.flag = text(2).toInt();
        part.name1 = text(3);
        part.name2 = text(4);
        parts[text(5).toULong() & 0x00FFFFFFul].append(part);
    }
    return true;
}

QString Bracketed(const QString& name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// A saved select query as one SELECT statement in Jet SQL; empty for a query
// that is no select query, or that cannot run without more than the file
// holds (parameters, another database, a share of the rows).
QString QueryStatement(const QList<QueryPart>& parts)
{
    struct Source {
        QString name, alias;
        QString Ref() const { return alias.isEmpty() ? name : alias; }
        QString Sql() const
        {
            return Bracketed(name) + (alias.isEmpty() ? QString() : QStringLiteral(" AS ") + Bracketed(alias));
        }
    };
    bool select = false;
    bool allFields = false;
    bool distinct = false;
    QString limit;
    QStringList columns, groups, orders;
    QList<Source> sources;
    QList<const QueryPart*> joins;
    QString where, having;
    for (const QueryPart& p : parts) {
        for (const QString& name : { p.name1, p.name2 })
            if (name.contains(QLatin1Char(']')) || name.contains(QLatin1Char('[')))
                return QString();
        switch (p.attribute) {
        case 0: // the kind of query
            select = p.flag == 1;
            break;
        case 1: // another database's connection
        case 2: // a parameter
        case 4: // another database
            if (!p.expression.isEmpty() || !p.name1.isEmpty() || p.attribute == 2)
                return QString();
            break;
        case 3: // the predicate: all fields, distinct, distinct rows, top
            allFields = p.flag & 0x01;
            distinct = p.flag & 0x02;
            if (p.flag & 0x20)
                return QString();
            if (p.flag & 0x10) {
                bool number = false;
                p.name1.toUInt(&number);
                if (!number)
                    return QString();
                limit = p.name1;
            }
            break;
        case 5: // a table or query of the FROM clause
            if (p.name1.isEmpty() || !p.expression.isEmpty())
                return QString();
            sources.append({ p.name1, p.name2 });
            break;
        case 6: // an output column
            if (p.expression.isEmpty())
                return QString();
            columns << p.expression + (p.name1.isEmpty() ? QString() : QStringLiteral(" AS ") + Bracketed(p.name1));
            break;
        case 7: // a join of two of the sources
            if (p.flag < 1 || p.flag > 3 || p.expression.isEmpty())
                return QString();
            joins << &p;
            break;
        case 8:
            where = p.expression;
            break;
        case 9:
            groups << p.expression;
            break;
        case 10:
            having = p.expression;
            break;
        case 11:
            orders << p.expression + (p.name1 == QLatin1String("D") ? QStringLiteral(" DESC") : QString());
            break;
        default:
            break;
        }
    }
    if (!select || sources.isEmpty() || (columns.isEmpty() && !allFields))
        return QString();
    if (allFields)
        columns.prepend(QStringLiteral("*"));

    // The FROM clause: each join takes the source it names that is not yet
    // in; sources that no join names follow with a comma.
    const auto find = [&](const QString& ref) -> int {
        for (int i = 0; i < sources.size(); ++i)
            if (sources[i].Ref().compare(ref, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    std::vector<bool> used(size_t(sources.size()), false);
    QString from;
    for (const QueryPart* j : joins) {
        const int left = find(j->name1), right = find(j->name2);
        if (left < 0 || right < 0 || left == right)
            return QString();
        int add = right;
        int kind = j->flag;
        if (used[size_t(right)] && !used[size_t(left)]) {
            add = left;
            kind = kind == 2 ? 3 : kind == 3 ? 2 : kind;
        } else if (!used[size_t(left)]) {
            from += (from.isEmpty() ? QString() : QStringLiteral(", ")) + sources[left].Sql();
            used[size_t(left)] = true;
        } else if (used[size_t(right)]) {
            return QString();
        }
        from += kind == 1 ? QStringLiteral(" INNER JOIN ")
            : kind == 2   ? QStringLiteral(" LEFT JOIN ")
                          : QStringLiteral(" RIGHT JOIN ");
        from += sources[add].Sql() + QStringLiteral(" ON ") + j->expression;
        used[size_t(add)] = true;
    }
    for (int i = 0; i < sources.size(); ++i)
        if (!used[size_t(i)])
            from += (from.isEmpty() ? QString() : QStringLiteral(", ")) + sources[i].Sql();

    QString sql = QStringLiteral("SELECT ") + (distinct ? QStringLiteral("DISTINCT ") : QString())
        + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!groups.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + groups.join(QStringLiteral(", "));
    if (!having.isEmpty())
        sql += QStringLiteral(" HAVING ") + having;
    if (!orders.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orders.join(QStringLiteral(", "));
    if (!limit.isEmpty())
        sql += QStringLiteral(" LIMIT ") + limit;
    return sql;
}

// Every saved select query of the file as a view: its name and statement.
bool WriteAccessQueries(MdbHandle* mdb, CDbTableStreamWriter& out)
{
    QHash<unsigned long, QList<QueryPart>> parts;
    if (!ReadQueryParts(mdb, parts))
        return false;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = Entry<MdbCatalogEntry>(mdb->catalog, i);
        if (!entry)
            return false;
        const QString name = NameOf(entry->object_name);
        // Queries whose name starts with '~' are the file's own, behind its forms and reports.
        if (entry->object_type != MDB_QUERY || name.isEmpty() || name.startsWith(QLatin1Char('~')))
            continue;
        const QString sql = QueryStatement(parts.value(entry->table_pg & 0x00FFFFFFul));
        if (!sql.isEmpty())
            out.View(name, sql);
    }
    return out.IsGood();
}
} // namespace

bool WriteAccessTables(const QString& path, CDbTableStreamWriter& out, QString& error)
{
    error = AccessReadError(path);
    const QByteArray name = QFile::encodeName(path);
    std::unique_ptr<MdbHandle, void (*)(MdbHandle*)> mdb(mdb_open(name.constData(), MDB_NOFLAGS), mdb_close);
    if (!mdb || !mdb_read_catalog(mdb.get(), MDB_ANY) || !mdb->catalog)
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
    return WriteAccessQueries(mdb.get(), out);
}
