#include "platform/DbRecordset.h"

#include <QHash>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

#include "platform/DbConnection.h"

bool CDbRecordset::Open(CDbConnection& connection, const QString& jetSql)
{
    Close();
    m_connection = &connection;
    m_commandText = jetSql;
    if (!Load()) {
        m_connection = nullptr;
        return false;
    }
    return true;
}

bool CDbRecordset::Requery()
{
    if (!m_connection) {
        m_error = {kDbErrClosed, QStringLiteral("The recordset is closed.")};
        return false;
    }
    return Load();
}

void CDbRecordset::Close()
{
    m_connection = nullptr;
    m_fields.clear();
    m_rows.clear();
    m_order.clear();
    m_sort.clear();
    m_cur = -1;
}

bool CDbRecordset::Load()
{
    m_error = DbError();
    if (!m_connection->IsOpen()) {
        m_error = {kDbErrClosed, QStringLiteral("The connection is closed.")};
        return false;
    }
    QSqlQuery q(m_connection->Database());
    q.setForwardOnly(true);
    if (!q.exec(m_connection->Translate(m_commandText))) {
        m_error = CDbConnection::MapSqlError(q.lastError(), m_connection->GetBackend());
        return false;
    }
    // Field types come from the catalog where the driver names the column's
    // table; the values alone would not tell a short from a long integer.
    QHash<QString, QList<DbColumn>> tableColumns;
    const QSqlRecord rec = q.record();
    std::vector<Field> fields;
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        Field field{f.name(), kDbVarWChar, 0};
        bool known = false;
        if (!f.tableName().isEmpty()) {
            const QString key = f.tableName().toLower();
            if (!tableColumns.contains(key)) {
                QList<DbColumn> cols;
                m_connection->GetColumns(f.tableName(), cols);
                tableColumns.insert(key, cols);
            }
            for (const DbColumn& c : tableColumns.value(key))
                if (c.name.compare(f.name(), Qt::CaseInsensitive) == 0) {
                    field.type = c.type;
                    field.size = c.size;
                    known = true;
                    break;
                }
        }
        if (!known)
            field.type = m_connection->GetBackend() == CDbConnection::kOdbc ? DbTypeFromOdbc(f.typeID())
                                                                           : DbTypeFromMetaType(f.metaType().id());
        fields.push_back(field);
    }
    std::vector<std::vector<QVariant>> rows;
    while (q.next()) {
        std::vector<QVariant> row(fields.size());
        for (size_t i = 0; i < fields.size(); ++i)
            row[i] = DbCoerceValue(q.value(int(i)), fields[i].type);
        rows.push_back(std::move(row));
    }
    if (q.lastError().isValid()) {
        m_error = CDbConnection::MapSqlError(q.lastError(), m_connection->GetBackend());
        return false;
    }
    m_fields = std::move(fields);
    m_rows = std::move(rows);
    m_order.resize(m_rows.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = int(i);
    ApplySort();
    m_cur = m_order.empty() ? -1 : 0;
    return true;
}

QString CDbRecordset::FieldName(int index) const
{
    return index >= 0 && index < FieldCount() ? m_fields[size_t(index)].name : QString();
}

int CDbRecordset::FieldType(int index) const
{
    return index >= 0 && index < FieldCount() ? m_fields[size_t(index)].type : -1;
}

int CDbRecordset::FieldSize(int index) const
{
    return index >= 0 && index < FieldCount() ? m_fields[size_t(index)].size : 0;
}

int CDbRecordset::FieldIndex(const QString& name) const
{
    QString n = name;
    if (n.size() >= 2 && n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']')))
        n = n.mid(1, n.size() - 2);
    for (int i = 0; i < FieldCount(); ++i)
        if (m_fields[size_t(i)].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool CDbRecordset::MoveFirst()
{
    if (!IsOpen()) {
        m_error = {kDbErrClosed, QStringLiteral("The recordset is closed.")};
        return false;
    }
    m_cur = m_order.empty() ? -1 : 0;
    return true;
}

bool CDbRecordset::MoveLast()
{
    if (!IsOpen()) {
        m_error = {kDbErrClosed, QStringLiteral("The recordset is closed.")};
        return false;
    }
    m_cur = m_order.empty() ? -1 : int(m_order.size()) - 1;
    return true;
}

bool CDbRecordset::MoveNext()
{
    if (!IsOpen() || IsEOF()) {
        m_error = {IsOpen() ? kDbErrBofEof : kDbErrClosed,
                   QStringLiteral("Either BOF or EOF is True, or the current record has been deleted.")};
        return false;
    }
    ++m_cur;
    return true;
}

bool CDbRecordset::MovePrevious()
{
    if (!IsOpen() || m_cur < 0 || m_order.empty()) {
        m_error = {IsOpen() ? kDbErrBofEof : kDbErrClosed,
                   QStringLiteral("Either BOF or EOF is True, or the current record has been deleted.")};
        return false;
    }
    --m_cur;
    return true;
}

int CDbRecordset::AbsolutePosition() const
{
    if (!m_connection || m_order.empty())
        return kPosUnknown;
    if (m_cur < 0)
        return kPosBOF;
    if (m_cur >= int(m_order.size()))
        return kPosEOF;
    return m_cur + 1;
}

bool CDbRecordset::SetAbsolutePosition(int position)
{
    if (!IsOpen() || position < 1 || position > RecordCount()) {
        m_error = {kDbErrBofEof, QStringLiteral("The position %1 is not a record of the recordset.").arg(position)};
        return false;
    }
    m_cur = position - 1;
    return true;
}

int CDbRecordset::Bookmark() const
{
    if (!m_connection || m_cur < 0 || m_cur >= int(m_order.size()))
        return -1;
    return m_order[size_t(m_cur)];
}

bool CDbRecordset::SetBookmark(int bookmark)
{
    const auto it = std::find(m_order.begin(), m_order.end(), bookmark);
    if (!IsOpen() || it == m_order.end()) {
        m_error = {kDbErrBofEof, QStringLiteral("The bookmark is not valid.")};
        return false;
    }
    m_cur = int(it - m_order.begin());
    return true;
}

namespace {
int CompareValues(const QVariant& a, const QVariant& b)
{
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (a.typeId()) {
    case QMetaType::QString:
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QByteArray:
        return QVariant::compare(a, b) == QPartialOrdering::Less ? -1 : (QVariant::compare(a, b) == QPartialOrdering::Greater ? 1 : 0);
    default: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
}
}

bool CDbRecordset::SetSort(const QString& sort)
{
    if (!IsOpen()) {
        m_error = {kDbErrClosed, QStringLiteral("The recordset is closed.")};
        return false;
    }
    const QString old = m_sort;
    m_sort = sort.trimmed();
    for (const QString& part : m_sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString name = part.trimmed();
        const QString upper = name.toUpper();
        if (upper.endsWith(QLatin1String(" DESC")))
            name.chop(5);
        else if (upper.endsWith(QLatin1String(" ASC")))
            name.chop(4);
        if (FieldIndex(name.trimmed()) < 0) {
            m_sort = old;
            m_error = {kDbErrNotFound, QStringLiteral("Item cannot be found in the collection: %1.").arg(name.trimmed())};
            return false;
        }
    }
    ApplySort();
    m_cur = m_order.empty() ? -1 : 0;
    return true;
}

void CDbRecordset::ApplySort()
{
    struct Key {
        int field;
        bool descending;
    };
    std::vector<Key> keys;
    for (const QString& part : m_sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString name = part.trimmed();
        bool descending = false;
        if (name.toUpper().endsWith(QLatin1String(" DESC"))) {
            descending = true;
            name.chop(5);
        } else if (name.toUpper().endsWith(QLatin1String(" ASC"))) {
            name.chop(4);
        }
        const int field = FieldIndex(name.trimmed());
        if (field >= 0)
            keys.push_back({field, descending});
    }
    std::sort(m_order.begin(), m_order.end());
    if (keys.empty())
        return;
    std::stable_sort(m_order.begin(), m_order.end(), [&](int x, int y) {
        for (const Key& k : keys) {
            const int c = CompareValues(m_rows[size_t(x)][size_t(k.field)], m_rows[size_t(y)][size_t(k.field)]);
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return false;
    });
}

bool CDbRecordset::HasCurrent()
{
    if (!IsOpen()) {
        m_error = {kDbErrClosed, QStringLiteral("The recordset is closed.")};
        return false;
    }
    if (m_cur < 0 || m_cur >= int(m_order.size())) {
        m_error = {kDbErrBofEof, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted.")};
        return false;
    }
    return true;
}

bool CDbRecordset::Value(int field, QVariant& value)
{
    if (!HasCurrent())
        return false;
    if (field < 0 || field >= FieldCount()) {
        m_error = {kDbErrNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the "
                                                  "requested name or ordinal.")};
        return false;
    }
    value = m_rows[size_t(m_order[size_t(m_cur)])][size_t(field)];
    return true;
}

bool CDbRecordset::Value(const QString& field, QVariant& value)
{
    const int index = FieldIndex(field);
    if (index < 0 && IsOpen()) {
        m_error = {kDbErrNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the "
                                                  "requested name or ordinal: %1.").arg(field)};
        return false;
    }
    return Value(index, value);
}
