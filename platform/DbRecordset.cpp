/*
 * Runs one SELECT, copies its rows into memory and offers them as records with a cursor, a sort
 * and edits. Load fills m_rows; m_order lists the indexes of the rows still present in view order,
 * and m_cur is a place in m_order, so sorting and deleting leave the stored rows where they are.
 * SetValue changes a row in memory and notes the field, and Update writes the noted fields by
 * INSERT or UPDATE. Writing needs a rowid read beside each row; a result without one has an empty
 * m_table and is read-only.
 */
#include "platform/DbRecordset.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <atomic>
#include <optional>

#include "platform/DbConnection.h"

namespace {
const QString kClosed = QStringLiteral("The recordset is closed.");
const QString kNoCurrent = QStringLiteral("Either BOF or EOF is True, or the current record has been deleted.");

// What a value kept in a row takes beyond its own place: the characters of a
// text, the bytes of a binary value.
qint64 ValueBytes(const QVariant& value)
{
    // A four-character text counts 8 bytes, since a QChar is two bytes wide. Other types add
    // nothing, because Load already counts a QVariant for each field.
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return qint64(value.toString().size()) * qint64(sizeof(QChar));
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    default:
        return 0;
    }
}
}

// Close runs first, so the rows, sort and pending edits of an earlier query are gone even when the
// new one fails. A failed Load clears the connection again, and Requery then refuses.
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

// Runs the kept command text again. The sort stays in force, as Load applies m_sort to the new
// rows.
bool CDbRecordset::Requery()
{
    if (!m_connection) {
        m_error = {kDbErrClosed, kClosed};
        return false;
    }
    return Load();
}

void CDbRecordset::Close()
{
    m_connection = nullptr;
    m_fields.clear();
    m_rows.clear();
    m_rowIds.clear();
    m_removed.clear();
    m_order.clear();
    m_sort.clear();
    m_table.clear();
    m_rowidName.clear();
    m_cur = -1;
    m_onDeleted = false;
    m_pendingRow = -1;
    m_pendingFields.clear();
}

// Collects fields, rows and rowids in local variables and moves them into the members after the
// last point of failure, so an error leaves the recordset as it was apart from m_error. An exit
// after BeginReading has to pass EndReading.
bool CDbRecordset::Load()
{
    m_error = DbError();
    if (!m_connection->IsOpen()) {
        m_error = {kDbErrClosed, QStringLiteral("The connection is closed.")};
        return false;
    }
    const DbStatement statement = m_connection->TranslateStatement(m_commandText, m_syntax);
    if (!statement.error.isEmpty()) {
        m_error = {kDbErrSyntax, statement.error};
        return false;
    }
    if (!statement.IsSingleSelect()) {
        m_error = {kDbErrSyntax, QStringLiteral("A query may hold one SELECT statement only, so this text is not run: %1")
                                     .arg(m_commandText.trimmed())};
        return false;
    }

    // Rows of one table of a writable SQLite database are read with their
    // rowid, under a name that no column of the table takes.
    QString table;
    QString rowidName;
    const CDbConnection::Backend backend = m_connection->GetBackend();
    // A rowid is asked for only where a write could use it. A read-only connection, another
    // backend or a statement without a single table goes straight to the plain query.
    if (!statement.singleTable.isEmpty() && !m_connection->IsReadOnly()
        && (backend == CDbConnection::kSqlite || backend == CDbConnection::kAccess)) {
        QList<DbColumn> columns;
        QList<DbTableInfo> tables;
        const bool isTable = m_connection->GetTables(tables)
                             && std::any_of(tables.begin(), tables.end(), [&](const DbTableInfo& t) {
                                    return t.type == QLatin1String("TABLE")
                                           && t.name.compare(statement.singleTable, Qt::CaseInsensitive) == 0;
                                });
        if (isTable && m_connection->GetColumns(statement.singleTable, columns)) {
            table = m_connection->FindTable(statement.singleTable);
            // SQLite answers to these three names for the rowid, but a real column of the same
            // name hides it. A table with a column called RowId is read through _rowid_; one that
            // uses up all three gets no rowid and cannot be edited.
            for (const char* candidate : {"rowid", "_rowid_", "oid"}) {
                const QString name = QLatin1String(candidate);
                if (std::none_of(columns.begin(), columns.end(),
                                 [&](const DbColumn& c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; })) {
                    rowidName = name;
                    break;
                }
            }
        }
        if (rowidName.isEmpty())
            table.clear();
    }

    if (!m_connection->BeginReading()) {
        m_error = m_connection->LastError();
        return false;
    }
    QSqlQuery q(m_connection->Database());
    q.setForwardOnly(true);
    // High precision makes the driver hand numbers over as text, so the digits of a decimal are
    // not rounded through a double.
    if (backend == CDbConnection::kOdbc)
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ran = false;
    if (!table.isEmpty()) {
        QString sql = statement.sql;
        // SELECT * FROM t becomes SELECT rowid, * FROM t, which puts the rowid in column 0 and
        // moves the real fields to column 1 and on.
        sql.insert(sql.indexOf(QLatin1Char('*')), rowidName + QStringLiteral(", "));
        // A view or a table without rowid refuses; its rows are then read only.
        ran = q.exec(sql);
        if (!ran)
            table.clear();
    }
    if (!ran && !q.exec(statement.sql)) {
        m_error = CDbConnection::MapSqlError(q.lastError(), backend);
        // The error is taken first, because replacing the query discards it; the statement is then
        // released before reading ends.
        q = QSqlQuery();
        m_connection->EndReading();
        m_connection->ExplainStoppedRead(m_error);
        return false;
    }
    const int first = table.isEmpty() ? 0 : 1;
    // Field types come from the catalog where the driver names the column's
    // table; the values alone would not tell a short from a long integer.
    QHash<QString, QList<DbColumn>> tableColumns;
    const QSqlRecord rec = q.record();
    std::vector<Field> fields;
    for (int i = first; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        Field field{f.name(), kDbVarWChar, 0, false};
        bool known = false;
        // ODBC drivers may pad the table's name with NULs.
        QString source = f.tableName();
        if (const qsizetype nul = source.indexOf(QChar(0)); nul >= 0)
            source.truncate(nul);
        if (!source.isEmpty()) {
            const QString key = source.toLower();
            // A source table is looked up once and kept under its lower-case name, even when the
            // list comes back empty, so a query of many columns does not ask the catalog for each
            // one.
            if (!tableColumns.contains(key)) {
                QList<DbColumn> cols;
                m_connection->GetColumns(source, cols);
                tableColumns.insert(key, cols);
            }
            for (const DbColumn& c : tableColumns.value(key))
                if (c.name.compare(f.name(), Qt::CaseInsensitive) == 0) {
                    field.type = c.type;
                    field.size = c.size;
                    field.numberTexts = c.numberTexts;
                    known = true;
                    break;
                }
        }
        // Reached when no catalog column matches, as for an expression or an alias. The type then
        // comes from the ODBC type code or from the Qt type the driver reports.
        if (!known)
            field.type = backend == CDbConnection::kOdbc ? DbTypeFromOdbc(f.typeID()) : DbTypeFromMetaType(f.metaType().id());
        fields.push_back(field);
    }
    std::vector<std::vector<QVariant>> rows;
    std::vector<qint64> rowIds;
    bool held = true;
    while (held && q.next()) {
        std::vector<QVariant> row(fields.size());
        qint64 bytes = qint64(sizeof row) + qint64(fields.size() * sizeof(QVariant));
        for (size_t i = 0; i < fields.size(); ++i) {
            row[i] = DbCoerceValue(q.value(int(i) + first), fields[i].type);
            bytes += ValueBytes(row[i]);
        }
        rows.push_back(std::move(row));
        if (first)
            rowIds.push_back(q.value(0).toLongLong());
        held = m_connection->HoldRead(bytes);
    }
    const QSqlError fetchError = q.lastError();
    q = QSqlQuery();
    m_connection->EndReading();
    // When next() returns false it may mean the end or a failure, so the saved error decides. A
    // result stopped by HoldRead is dropped whole, not shown in part.
    if (fetchError.isValid() || !held) {
        m_error = fetchError.isValid() ? CDbConnection::MapSqlError(fetchError, backend) : DbError();
        m_connection->ExplainStoppedRead(m_error);
        return false;
    }
    m_fields = std::move(fields);
    m_rows = std::move(rows);
    m_rowIds = std::move(rowIds);
    m_removed.assign(m_rows.size(), 0);
    m_table = table;
    m_rowidName = rowidName;
    // Remembers which state of the source the rows came from; PrepareWrite compares it with the
    // connection and reads again when they differ.
    m_generation = m_connection->Generation();
    m_pendingRow = -1;
    m_pendingFields.clear();
    m_onDeleted = false;
    // ApplySort fills m_order, so it has to run before the cursor is set from it.
    ApplySort();
    m_cur = m_order.empty() ? -1 : 0;
    RowsChanged();
    return true;
}

void CDbRecordset::RowsChanged()
{
    // The counter is shared by all recordsets, so two of them do not get the same version number,
    // and a holder of an old number can tell that the rows have changed.
    static std::atomic<quint64> versions { 0 };
    m_rowsVersion = ++versions;
}

QString CDbRecordset::FieldName(int index) const
{
    return index >= 0 && index < FieldCount() ? m_fields[size_t(index)].name : QString();
}

int CDbRecordset::FieldType(int index) const
{
    // An index out of range answers -1 here, while FieldSize gives 0, which is also the size of a
    // field not found in the catalog.
    return index >= 0 && index < FieldCount() ? m_fields[size_t(index)].type : -1;
}

bool CDbRecordset::FieldHoldsNumberTexts(int index) const
{
    return index >= 0 && index < FieldCount() && m_fields[size_t(index)].numberTexts;
}

int CDbRecordset::FieldSize(int index) const
{
    return index >= 0 && index < FieldCount() ? m_fields[size_t(index)].size : 0;
}

// Accepts a name bare or in the quotes of m_syntax, ignoring case. With square brackets as quotes,
// [a]]b] loses its outer pair and the doubled ] becomes one, giving a]b. Of several fields with
// the same name the first is found.
int CDbRecordset::FieldIndex(const QString& name) const
{
    QString n = name.trimmed();
    if (n.size() >= 2 && n.startsWith(m_syntax.nameOpen) && n.endsWith(m_syntax.nameClose)) {
        n = n.mid(1, n.size() - 2);
        n.replace(QString(2, m_syntax.nameClose), QString(m_syntax.nameClose));
    }
    for (int i = 0; i < FieldCount(); ++i)
        if (m_fields[size_t(i)].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Succeeds on an empty result too, leaving m_cur at -1, so true is no proof of a current record.
bool CDbRecordset::MoveFirst()
{
    if (!IsOpen()) {
        m_error = {kDbErrClosed, kClosed};
        return false;
    }
    m_onDeleted = false;
    m_cur = m_order.empty() ? -1 : 0;
    return true;
}

bool CDbRecordset::MoveLast()
{
    if (!IsOpen()) {
        m_error = {kDbErrClosed, kClosed};
        return false;
    }
    m_onDeleted = false;
    m_cur = m_order.empty() ? -1 : int(m_order.size()) - 1;
    return true;
}

bool CDbRecordset::MoveNext()
{
    if (IsOpen() && m_onDeleted) {
        // The record after the deleted one has taken its place.
        m_onDeleted = false;
        return true;
    }
    if (!IsOpen() || IsEOF()) {
        m_error = {IsOpen() ? kDbErrBofEof : kDbErrClosed, kNoCurrent};
        return false;
    }
    // The step past the last record succeeds: with three records m_cur goes from 2 to 3, which
    // AbsolutePosition reports as kPosEOF.
    ++m_cur;
    return true;
}

bool CDbRecordset::MovePrevious()
{
    if (IsOpen() && m_onDeleted) {
        m_onDeleted = false;
        // m_cur already points at the record after the deleted one, so one step back reaches the
        // record before it. After deleting the first record this gives -1, the place before the
        // first.
        --m_cur;
        return true;
    }
    if (!IsOpen() || m_cur < 0 || m_order.empty()) {
        m_error = {IsOpen() ? kDbErrBofEof : kDbErrClosed, kNoCurrent};
        return false;
    }
    --m_cur;
    return true;
}

// Positions count from 1, so m_cur 0 is position 1. An empty recordset and a cursor on a deleted
// record have no position; this is tested first because m_cur still holds a number then.
int CDbRecordset::AbsolutePosition() const
{
    if (!m_connection || m_order.empty() || m_onDeleted)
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
    m_onDeleted = false;
    m_cur = position - 1;
    return true;
}

// A bookmark is an index into m_rows, not a position. Deleted rows are flagged and not erased, so
// it survives sorting and the deletion of other records, but a new Load numbers the rows afresh.
int CDbRecordset::Bookmark() const
{
    if (!m_connection || m_onDeleted || m_cur < 0 || m_cur >= int(m_order.size()))
        return -1;
    return m_order[size_t(m_cur)];
}

int CDbRecordset::BookmarkAt(int position) const
{
    if (!m_connection || position < 1 || position > int(m_order.size()))
        return -1;
    return m_order[size_t(position - 1)];
}

bool CDbRecordset::ValueAt(int position, int field, QVariant& value) const
{
    const int row = BookmarkAt(position);
    if (row < 0 || field < 0 || field >= FieldCount())
        return false;
    value = m_rows[size_t(row)][size_t(field)];
    return true;
}

bool CDbRecordset::SetBookmark(int bookmark)
{
    // Searching m_order and not m_rows means that the bookmark of a deleted row is refused.
    const auto it = std::find(m_order.begin(), m_order.end(), bookmark);
    if (!IsOpen() || it == m_order.end()) {
        m_error = {kDbErrBofEof, QStringLiteral("The bookmark is not valid.")};
        return false;
    }
    m_onDeleted = false;
    m_cur = int(it - m_order.begin());
    return true;
}

// 0 stands for no rowid: there is no current record, the result was read without rowids, or the
// record was added and not yet inserted.
qint64 CDbRecordset::RowId() const
{
    const int row = Bookmark();
    return row >= 0 && size_t(row) < m_rowIds.size() ? m_rowIds[size_t(row)] : 0;
}

bool CDbRecordset::MoveToRowId(qint64 rowid)
{
    // 0 is refused up front, because new records carry it until Update and it would match any of
    // them.
    if (IsOpen() && rowid != 0)
        for (size_t i = 0; i < m_order.size(); ++i)
            if (size_t(m_order[i]) < m_rowIds.size() && m_rowIds[size_t(m_order[i])] == rowid) {
                m_onDeleted = false;
                m_cur = int(i);
                return true;
            }
    m_error = {kDbErrBofEof, QStringLiteral("The record is not in the recordset.")};
    return false;
}

namespace {
bool IsIntegral(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool IsNumeric(const QVariant& v, bool decimalField)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    // Text counts as a number only in a decimal field, whose values can be held as text.
    case QMetaType::QString:
        return decimalField;
    default:
        return false;
    }
}

// Texts compare in the collator's order when one is given (the session's,
// as a sort has it), else by code point, case ignored.
int CompareValues(const QVariant& a, const QVariant& b, bool decimalField, const QCollator* collator = nullptr)
{
    // Nulls equal each other and come before other values.
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Whole numbers are compared before the double branch, since a double keeps only 53 bits:
    // 9007199254740993 and 9007199254740992 would come out equal there.
    if (IsIntegral(a) && IsIntegral(b)) {
        const qlonglong x = a.toLongLong();
        const qlonglong y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (IsNumeric(a, decimalField) && IsNumeric(b, decimalField)) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    switch (a.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QByteArray:
        if (a.typeId() == b.typeId()) {
            const QPartialOrdering o = QVariant::compare(a, b);
            return o == QPartialOrdering::Less ? -1 : (o == QPartialOrdering::Greater ? 1 : 0);
        }
        break;
    default:
        break;
    }
    // Reached by two texts and by values of unlike types. Outside a decimal field the number 10
    // beside the text "9" is compared as text, so 10 comes first.
    if (collator)
        return collator->compare(a.toString(), b.toString());
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

// The parts of a sort text: each name (quoted or bare) with its direction.
struct SortKey {
    QString name;
    bool descending = false;
};
// With square brackets as quotes, "[Last, First] DESC, Age" keeps the comma inside the brackets
// and gives [Last, First] descending and Age ascending. Names keep their quotes here; FieldIndex
// removes them.
QList<SortKey> SplitSort(const QString& sort, const DbSyntax& syntax)
{
    QList<SortKey> keys;
    QString part;
    bool quoted = false;
    auto finish = [&]() {
        QString name = part.trimmed();
        part.clear();
        while (name.endsWith(QLatin1Char(';')))
            name = name.chopped(1).trimmed();
        // A trailing comma or an empty sort text ends here without a key, which is how an empty
        // text removes a sort.
        if (name.isEmpty())
            return;
        SortKey key;
        const QString upper = name.toUpper();
        // The leading space is part of the test, so a field named just Desc is not taken for a
        // direction.
        if (upper.endsWith(QLatin1String(" DESC")) && !name.endsWith(syntax.nameClose)) {
            key.descending = true;
            name.chop(5);
        } else if (upper.endsWith(QLatin1String(" ASC")) && !name.endsWith(syntax.nameClose)) {
            name.chop(4);
        }
        key.name = name.trimmed();
        keys.append(key);
    };
    for (const QChar c : sort) {
        // The else matters when the opening and closing quote are the same character: one such
        // character then either opens or closes, not both.
        if (!quoted && c == syntax.nameOpen)
            quoted = true;
        else if (quoted && c == syntax.nameClose)
            quoted = false;
        if (!quoted && c == QLatin1Char(',')) {
            finish();
            continue;
        }
        part += c;
    }
    finish();
    return keys;
}
}

bool CDbRecordset::SetSort(const QString& sort)
{
    if (!IsOpen()) {
        m_error = {kDbErrClosed, kClosed};
        return false;
    }
    // All names are checked before anything changes, so an unknown one leaves the old order and
    // the cursor alone.
    for (const SortKey& key : SplitSort(sort, m_syntax))
        if (FieldIndex(key.name) < 0) {
            m_error = {kDbErrNotFound, QStringLiteral("Item cannot be found in the collection: %1.").arg(key.name)};
            return false;
        }
    m_sort = sort.trimmed();
    ApplySort();
    m_onDeleted = false;
    m_cur = m_order.empty() ? -1 : 0;
    return true;
}

namespace {
// One sort key made ready for fast comparisons: every value of the field as a
// whole number, a number, a text's key in the session's collation (letters
// with and without accents where the session's language puts them, case
// ignored) or a time, chosen by what the field holds; fields of mixed values
// compare value by value.
struct SortColumn {
    enum Kind { kInteger, kReal, kText, kTime, kMixed } kind = kInteger;
    bool descending = false;
    bool decimal = false;
    int field = 0;
    std::vector<char> null;
    std::vector<qint64> integers;
    std::vector<double> reals;
    std::vector<QCollatorSortKey> texts;
    // A mixed field's texts among themselves; none in the C locale, whose
    // collator would keep case apart.
    std::optional<QCollator> mixedTexts;

    // Picks one kind that fits all values of the field that are not null. 1 and 2.5 rule out
    // kInteger and give kReal; 1 and the text x outside a decimal field give kMixed. A field of
    // nulls alone ends as kInteger, and Compare settles nulls before it looks at the kind.
    void Build(const std::vector<std::vector<QVariant>>& rows)
    {
        bool integral = true, numeric = true, text = true, time = true;
        for (const auto& row : rows) {
            const QVariant& v = row[size_t(field)];
            if (v.isNull() || !v.isValid())
                continue;
            const int id = v.typeId();
            integral = integral && IsIntegral(v);
            numeric = numeric && IsNumeric(v, decimal);
            text = text && id == QMetaType::QString;
            time = time && id == QMetaType::QDateTime;
        }
        // The order matters: whole numbers also pass the numeric test, and number texts of a
        // decimal field pass both the numeric and the text test but must sort by value, 9 before
        // 10.
        kind = integral ? kInteger : numeric ? kReal : text ? kText : time ? kTime : kMixed;
        null.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const QVariant& v = rows[i][size_t(field)];
            null[i] = v.isNull() || !v.isValid();
        }
        switch (kind) {
        case kInteger:
        case kTime:
            integers.resize(rows.size());
            for (size_t i = 0; i < rows.size(); ++i)
                if (!null[i]) {
                    const QVariant& v = rows[i][size_t(field)];
                    integers[i] = kind == kTime ? v.toDateTime().toMSecsSinceEpoch() : v.toLongLong();
                }
            break;
        case kReal:
            reals.resize(rows.size());
            for (size_t i = 0; i < rows.size(); ++i)
                if (!null[i])
                    reals[i] = rows[i][size_t(field)].toDouble();
            break;
        case kText: {
            const QLocale session;
            QCollator collator(session);
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            // The C locale's collator orders by code point and keeps case in
            // its keys: the texts are folded for it.
            const bool plain = session.language() == QLocale::C;
            // A null row gets the key of an empty text to keep texts in step with rows.
            // QCollatorSortKey has no public default constructor, so the vector is filled by
            // push_back instead of resize.
            texts.reserve(rows.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                const QString text = null[i] ? QString() : rows[i][size_t(field)].toString();
                texts.push_back(collator.sortKey(plain ? text.toCaseFolded() : text));
            }
            break;
        }
        case kMixed: {
            const QLocale session;
            if (session.language() != QLocale::C) {
                mixedTexts.emplace(session);
                mixedTexts->setCaseSensitivity(Qt::CaseInsensitive);
            }
            break;
        }
        }
    }

    // x and y are indexes into rows, and Build must have run on the same rows, since its arrays
    // are read at these indexes.
    int Compare(const std::vector<std::vector<QVariant>>& rows, int x, int y) const
    {
        if (null[size_t(x)] || null[size_t(y)])
            return null[size_t(x)] == null[size_t(y)] ? 0 : (null[size_t(x)] ? -1 : 1);
        switch (kind) {
        case kInteger:
        case kTime: {
            const qint64 a = integers[size_t(x)], b = integers[size_t(y)];
            return a < b ? -1 : (a > b ? 1 : 0);
        }
        case kReal: {
            const double a = reals[size_t(x)], b = reals[size_t(y)];
            return a < b ? -1 : (a > b ? 1 : 0);
        }
        case kText:
            return texts[size_t(x)].compare(texts[size_t(y)]);
        case kMixed:
            break;
        }
        return CompareValues(rows[size_t(x)][size_t(field)], rows[size_t(y)][size_t(field)], decimal,
            mixedTexts ? &*mixedTexts : nullptr);
    }
};
}

// Rebuilds m_order from storage order without the removed rows, then sorts it. m_cur is not
// adjusted here; Load and SetSort set it afterwards.
void CDbRecordset::ApplySort()
{
    std::vector<SortColumn> keys;
    for (const SortKey& key : SplitSort(m_sort, m_syntax)) {
        const int field = FieldIndex(key.name);
        // SetSort has checked the names, but a later read can bring other columns. A key whose
        // field is gone is dropped and the others still apply.
        if (field < 0)
            continue;
        SortColumn column;
        column.field = field;
        column.descending = key.descending;
        column.decimal = FieldType(field) == kDbNumeric || FieldType(field) == kDbDecimal;
        keys.push_back(std::move(column));
    }
    m_order.clear();
    m_order.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!m_removed[i])
            m_order.push_back(int(i));
    if (keys.empty())
        return;
    // Keys are built for removed rows too, so that the indexes in m_order fit them directly.
    for (SortColumn& k : keys)
        k.Build(m_rows);
    // A stable sort keeps records with equal keys in storage order. Descending turns the whole
    // comparison round, so nulls come last there.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int x, int y) {
        for (const SortColumn& k : keys) {
            const int c = k.Compare(m_rows, x, y);
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return false;
    });
}

bool CDbRecordset::HasCurrent()
{
    if (!IsOpen()) {
        m_error = {kDbErrClosed, kClosed};
        return false;
    }
    if (m_onDeleted || m_cur < 0 || m_cur >= int(m_order.size())) {
        m_error = {kDbErrBofEof, kNoCurrent};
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
    // Two steps lead to the row: m_cur picks a place in m_order, and the entry there is the index
    // in m_rows.
    value = m_rows[size_t(m_order[size_t(m_cur)])][size_t(field)];
    return true;
}

bool CDbRecordset::Value(const QString& field, QVariant& value)
{
    const int index = FieldIndex(field);
    // A closed recordset is passed on with index -1, so that the other overload reports it as
    // closed and not as a missing field.
    if (index < 0 && IsOpen()) {
        m_error = {kDbErrNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the "
                                                  "requested name or ordinal: %1.").arg(field)};
        return false;
    }
    return Value(index, value);
}

// --- Writes ------------------------------------------------------------------

QString CDbRecordset::QuotedTable() const
{
    return SqlQuoteName(m_table, m_connection->Dialect());
}

// Makes the source writable before the first change. A source replaced by
// that (an Access file of the program's own, now an SQLite file) is read
// again, and the current record found again at its position.
bool CDbRecordset::PrepareWrite()
{
    if (!IsOpen()) {
        m_error = {kDbErrClosed, kClosed};
        return false;
    }
    if (m_connection->IsReadOnly()) {
        m_error = {kDbErrReadOnly, QStringLiteral("The data source is open for reading only; the record is not changed.")};
        return false;
    }
    if (!m_connection->PrepareWrite()) {
        m_error = m_connection->LastError();
        return false;
    }
    if (m_connection->Generation() != m_generation) {
        // Load resets the cursor, so the position is taken beforehand. If the new result is
        // shorter than that, the cursor stays where Load put it.
        const int position = AbsolutePosition();
        if (!Load())
            return false;
        if (position > 0)
            SetAbsolutePosition(position);
    }
    // Tested after the possible second read, since Load decides anew whether the rows belong to a
    // table with a usable rowid.
    if (m_table.isEmpty()) {
        m_error = {kDbErrReadOnly, QStringLiteral("The records of this query cannot be changed: they are not the rows "
                                                  "of one table.")};
        return false;
    }
    return true;
}

// Adds a record in memory only; Update inserts it. Rowid 0 marks it as not yet in the database,
// and it goes to the end of m_order whatever the sort. m_rows, m_rowIds and m_removed grow
// together because they share one index.
bool CDbRecordset::AddNew()
{
    if (!PrepareWrite())
        return false;
    m_rows.emplace_back(m_fields.size());
    m_rowIds.push_back(0);
    m_removed.push_back(0);
    m_order.push_back(int(m_rows.size()) - 1);
    m_cur = int(m_order.size()) - 1;
    m_onDeleted = false;
    m_pendingRow = m_order[size_t(m_cur)];
    m_pendingFields.clear();
    RowsChanged();
    return true;
}

bool CDbRecordset::SetValue(int field, const QVariant& value)
{
    if (!HasCurrent())
        return false;
    if (field < 0 || field >= FieldCount()) {
        m_error = {kDbErrNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the "
                                                  "requested name or ordinal.")};
        return false;
    }
    // PrepareWrite may read the rows again and find fewer of them, so the current record is
    // checked a second time before its index is taken.
    if (!PrepareWrite() || !HasCurrent())
        return false;
    const int row = m_order[size_t(m_cur)];
    if (m_pendingRow != row) {
        m_pendingRow = row;
        m_pendingFields.clear();
    }
    m_rows[size_t(row)][size_t(field)] = DbCoerceValue(value, m_fields[size_t(field)].type);
    // A field set twice is listed once, or its column would appear twice in the statement. The
    // list holds indexes, not values: Update takes the latest value from m_rows.
    if (std::find(m_pendingFields.begin(), m_pendingFields.end(), field) == m_pendingFields.end())
        m_pendingFields.push_back(field);
    RowsChanged();
    return true;
}

bool CDbRecordset::SetValue(const QString& field, const QVariant& value)
{
    const int index = FieldIndex(field);
    if (index < 0 && IsOpen()) {
        m_error = {kDbErrNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the "
                                                  "requested name or ordinal: %1.").arg(field)};
        return false;
    }
    return SetValue(index, value);
}

bool CDbRecordset::Update()
{
    if (!IsOpen()) {
        m_error = {kDbErrClosed, kClosed};
        return false;
    }
    const int row = m_pendingRow;
    // Having nothing to write counts as success. A new record with no field set still goes on,
    // because its insert is due.
    if (row < 0 || m_removed[size_t(row)] || (m_rowIds[size_t(row)] != 0 && m_pendingFields.empty()))
        return true;
    if (!PrepareWrite())
        return false;
    const DbDialect& dialect = m_connection->Dialect();
    QSqlQuery q(m_connection->Database());
    QStringList names;
    for (int f : m_pendingFields)
        names << SqlQuoteName(m_fields[size_t(f)].name, dialect);
    const bool insert = m_rowIds[size_t(row)] == 0;
    if (insert) {
        // An INSERT needs at least one name in its column list, so a record with no field set
        // takes DEFAULT VALUES.
        if (names.isEmpty())
            q.prepare(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuotedTable()));
        else
            q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(QuotedTable(), names.join(QStringLiteral(", ")),
                               QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
    } else {
        QStringList sets;
        for (const QString& n : names)
            sets << n + QStringLiteral(" = ?");
        q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(QuotedTable(), sets.join(QStringLiteral(", ")), m_rowidName));
    }
    // Values are bound in the order of the marks, the rowid last. With Name and Age set on rowid
    // 7, the text SET Name = ?, Age = ? WHERE rowid = ? receives the two values and then 7.
    for (int f : m_pendingFields)
        q.addBindValue(m_rows[size_t(row)][size_t(f)]);
    if (!insert)
        q.addBindValue(m_rowIds[size_t(row)]);
    // A failed statement leaves the pending row and its fields in place, so Update can be called
    // again.
    if (!q.exec()) {
        m_error = CDbConnection::MapSqlError(q.lastError(), m_connection->GetBackend());
        return false;
    }
    // From here on the record has a rowid, so its next edit runs as an UPDATE and Delete reaches
    // the stored row.
    if (insert)
        m_rowIds[size_t(row)] = q.lastInsertId().toLongLong();
    m_pendingRow = -1;
    m_pendingFields.clear();
    return true;
}

bool CDbRecordset::Delete()
{
    if (!HasCurrent() || !PrepareWrite() || !HasCurrent())
        return false;
    const int row = m_order[size_t(m_cur)];
    // A record added but not yet inserted exists in memory only, so no statement is run for it.
    if (m_rowIds[size_t(row)] != 0) {
        QSqlQuery q(m_connection->Database());
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QuotedTable(), m_rowidName));
        q.addBindValue(m_rowIds[size_t(row)]);
        if (!q.exec()) {
            m_error = CDbConnection::MapSqlError(q.lastError(), m_connection->GetBackend());
            return false;
        }
    }
    // Erasing the row from m_rows would shift the indexes held in m_order, in bookmarks and in
    // m_pendingRow, so it is only flagged.
    m_removed[size_t(row)] = 1;
    m_order.erase(m_order.begin() + m_cur);
    if (m_pendingRow == row) {
        m_pendingRow = -1;
        m_pendingFields.clear();
    }
    // m_cur now points at the following record: with A, B and C, deleting B leaves it at 1, where
    // C stands. The flag makes MoveNext stay there and MovePrevious go to A, and HasCurrent
    // refuses until the cursor is moved.
    m_onDeleted = true;
    RowsChanged();
    return true;
}
