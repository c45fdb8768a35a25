#include "platform/DbLotusReader.h"
#include "platform/LocalPath.h"

#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

#include "platform/DbSql.h"
#include "platform/DbTableReader.h"
#include "platform/DbTableStream.h"
#include "platform/LotusSheet.h"

namespace
{
using namespace lotus;
// The program's tables from the cells: all tables together, empty rows
// included, and the fields of those rows, empty ones included (every sheet's
// rows in full, or a wide sheet's in part).
constexpr qint64 kMaxTableRows = 262144;
constexpr qint64 kMaxTableFields = 2 * 1024 * 1024;

// The cells as the reader program hands them, each checked against the
// bounds the reader keeps, since they come from another process.
class CCellTaker final : public CDbTableStreamHandler
{
public:
    std::vector<lotus::Sheet> sheets;

    bool Table(const QString&, const QList<DbColumn>&, const QStringList&) override { return false; }
    bool Row(const QList<QVariant>&) override { return false; }
    bool Sheet(const QString& name) override
    {
        if (int(sheets.size()) >= kMaxSheets)
            return false;
        sheets.push_back({ name, {} });
        return true;
    }
    bool Cell(int row, int column, DbCellKind kind, const QVariant& value) override
    {
        if (sheets.empty() || row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns
            || ++m_cells > kMaxCells)
            return false;
        lotus::Cell cell;
        switch (kind) {
        case DbCellKind::Number:
            if (value.typeId() != QMetaType::Double)
                return false;
            cell = { lotus::Cell::Number, value };
            break;
        case DbCellKind::Bool:
            if (value.typeId() != QMetaType::Bool)
                return false;
            cell = { lotus::Cell::Bool, value };
            break;
        case DbCellKind::Date:
        case DbCellKind::Text:
            if (value.typeId() != QMetaType::QString || value.toString().size() > kMaxTextLength)
                return false;
            cell = { kind == DbCellKind::Date ? lotus::Cell::Date : lotus::Cell::Text, value };
            break;
        default:
            return false;
        }
        sheets.back().rows[row][column] = std::move(cell);
        return true;
    }

private:
    int m_cells = 0;
};

quint16 U16At(const QByteArray& data, qsizetype at)
{
    return quint16(quint8(data[at]) | (quint8(data[at + 1]) << 8));
}

// A worksheet is a chain of records (type, length, data) that ends with an
// end-of-file record; a file cut short loses it. A chain that breaks at its
// first record after the header is no worksheet at all.
enum class Chain { Whole, Cut, TooLong, None };
Chain WalkRecords(const QByteArray& data)
{
    qsizetype at = 0;
    for (int records = 0; at + 4 <= data.size(); ++records) {
        const quint16 type = U16At(data, at);
        const quint16 length = U16At(data, at + 2);
        if (at + 4 + length > data.size())
            return records <= 1 ? Chain::None : Chain::Cut;
        if (type == 0x0001 && length == 0)
            return Chain::Whole;
        if (records >= kMaxRecords)
            return Chain::TooLong;
        at += 4 + length;
    }
    return at == 0 ? Chain::None : Chain::Cut;
}

// Each sheet becomes a table of the columns its cells span, with a row for
// every row of the sheet between its first and its last.
bool StoreSheets(const std::vector<Sheet>& sheets, QSqlDatabase& target, DbError& error, const QString& path)
{
    // A few cells far apart span a table of every row and column between
    // them, each of which a grid later reads: the rows and the fields are
    // counted before anything is written.
    qint64 tableRows = 0;
    qint64 tableFields = 0;
    for (const Sheet& sheet : sheets) {
        if (sheet.rows.empty())
            continue;
        int firstColumn = INT_MAX;
        int lastColumn = -1;
        for (const auto& [row, cells] : sheet.rows)
            if (!cells.empty()) {
                firstColumn = std::min(firstColumn, cells.begin()->first);
                lastColumn = std::max(lastColumn, cells.rbegin()->first);
            }
        const qint64 rows = sheet.rows.rbegin()->first - sheet.rows.begin()->first;
        tableRows += rows;
        if (lastColumn >= firstColumn)
            tableFields += rows * (lastColumn - firstColumn + 1);
    }
    if (tableRows > kMaxTableRows) {
        error = { kDbErrFailed,
            QStringLiteral("The worksheet '%1' has more than %2 rows, more than can be read.")
                .arg(path)
                .arg(kMaxTableRows) };
        return false;
    }
    if (tableFields > kMaxTableFields) {
        error = { kDbErrFailed,
            QStringLiteral("The worksheet '%1' spans more than %2 fields, more than can be read.")
                .arg(path)
                .arg(kMaxTableFields) };
        return false;
    }
    target.transaction();
    QSqlQuery q(target);
    QSqlQuery gaps(target);
    QSet<QString> tables;
    const auto fail = [&](const QSqlError& e) {
        error = { kDbErrFailed, e.text() };
        target.rollback();
        return false;
    };
    for (size_t s = 0; s < sheets.size(); ++s) {
        const auto& rows = sheets[s].rows;
        int firstColumn = INT_MAX;
        int lastColumn = -1;
        for (const auto& [row, cells] : rows)
            if (!cells.empty()) {
                firstColumn = std::min(firstColumn, cells.begin()->first);
                lastColumn = std::max(lastColumn, cells.rbegin()->first);
            }
        if (lastColumn < 0)
            continue; // an empty sheet has no columns, so no table
        const int columns = lastColumn - firstColumn + 1;
        const int firstRow = rows.begin()->first;
        QStringList names;
        QSet<QString> used;
        const auto& header = rows.begin()->second;
        for (int c = 0; c < columns; ++c) {
            QString name;
            const auto cell = header.find(firstColumn + c);
            if (cell != header.end())
                name = cell->second.kind == Cell::Number ? QString::number(cell->second.value.toDouble(), 'g', 15)
                                                         : cell->second.value.toString();
            if (name.trimmed().isEmpty())
                name = QStringLiteral("F%1").arg(c + 1);
            QString unique = name;
            for (int n = 1; used.contains(unique.toLower()); ++n)
                unique = name + QString::number(n);
            used.insert(unique.toLower());
            names << unique;
        }
        // One type per column: the one all its values share, else text.
        std::vector<int> types(size_t(columns), kDbVarWChar);
        // A column of number cells beside cells of other kinds keeps each
        // cell as what it is: a number cell stays a number, which reads as
        // such in every session, and a text cell a text.
        std::vector<char> anyKind(size_t(columns), 0);
        for (int c = 0; c < columns; ++c) {
            Cell::Kind kind = Cell::Empty;
            bool mixed = false;
            bool longText = false;
            bool numbers = false;
            for (auto it = rows.upper_bound(firstRow); it != rows.end(); ++it) {
                const auto cell = it->second.find(firstColumn + c);
                if (cell == it->second.end())
                    continue;
                if (cell->second.kind == Cell::Text && cell->second.value.toString().size() > 255)
                    longText = true;
                numbers = numbers || cell->second.kind == Cell::Number;
                if (kind == Cell::Empty)
                    kind = cell->second.kind;
                else if (kind != cell->second.kind)
                    mixed = true;
            }
            int type = longText ? kDbLongVarWChar : kDbVarWChar;
            if (!mixed && kind == Cell::Number)
                type = kDbDouble;
            else if (!mixed && kind == Cell::Date)
                type = kDbDate;
            else if (!mixed && kind == Cell::Bool)
                type = kDbBoolean;
            types[size_t(c)] = type;
            anyKind[size_t(c)] = mixed && numbers;
        }
        QStringList defs;
        for (int c = 0; c < columns; ++c)
            defs << SqlQuoteName(names[c]) + QLatin1Char(' ')
                    + (anyKind[size_t(c)] ? DbDeclaredAnyKind()
                                          : DbDeclaredType(types[size_t(c)], types[size_t(c)] == kDbVarWChar ? 255 : 0));
        const QString sheetName = sheets[s].name.isEmpty() ? QStringLiteral("Sheet%1").arg(s + 1) : sheets[s].name;
        QString table = sheetName;
        for (int n = 1; tables.contains(table.toLower()); ++n)
            table = sheetName + QLatin1Char('_') + QString::number(n);
        tables.insert(table.toLower());
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(SqlQuoteName(table), defs.join(QStringLiteral(", ")))))
            return fail(q.lastError());
        QStringList marks;
        for (int c = 0; c < columns; ++c)
            marks << QStringLiteral("?");
        q.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(SqlQuoteName(table), marks.join(QLatin1Char(','))));
        int next = firstRow + 1;
        for (auto it = rows.upper_bound(firstRow); it != rows.end(); ++it) {
            // The empty rows in between are written in one statement.
            if (it->first > next
                && !gaps.exec(
                    QStringLiteral("WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < %1) "
                                   "INSERT INTO %2 (%3) SELECT NULL FROM g")
                        .arg(it->first - next)
                        .arg(SqlQuoteName(table), SqlQuoteName(names[0]))))
                return fail(gaps.lastError());
            next = it->first + 1;
            for (int c = 0; c < columns; ++c) {
                QVariant v;
                const auto cell = it->second.find(firstColumn + c);
                if (cell != it->second.end()) {
                    const Cell& x = cell->second;
                    if (anyKind[size_t(c)] && x.kind == Cell::Number)
                        v = DbSheetNumber(x.value.toDouble()); // the digits the worksheet shows
                    else if (types[size_t(c)] == kDbVarWChar || types[size_t(c)] == kDbLongVarWChar)
                        v = x.kind == Cell::Bool ? (x.value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                                                 : x.value.toString();
                    else if (types[size_t(c)] == kDbDouble)
                        v = DbSheetNumber(x.value.toDouble()); // the digits the worksheet shows
                    else
                        v = x.value;
                }
                q.bindValue(c, v);
            }
            if (!q.exec())
                return fail(q.lastError());
        }
    }
    target.commit();
    return true;
}
}

bool LoadLotusFile(const QString& localPath, QSqlDatabase& target, DbError& error)
{
    // Opened once: the walk below and the reader program read the same file.
    CCheckedFile file;
    QByteArray data;
    FileRead read = file.Open(localPath, kMaxFileBytes);
    if (read == FileRead::Read)
        read = file.ReadAll(kMaxFileBytes, data);
    if (read == FileRead::TooLarge) {
        error = { kDbErrFailed,
            QStringLiteral("The worksheet '%1' is larger than the %2 MB that can be read.")
                .arg(localPath)
                .arg(kMaxFileBytes / (1024 * 1024)) };
        return false;
    }
    if (read != FileRead::Read) {
        error = { kDbErrFailed, QStringLiteral("Could not read the file '%1'.").arg(localPath) };
        return false;
    }
    // A compound file (1-2-3 97 and later) cannot be counted before libwps
    // reads it whole; the four worksheet kinds are plain record files. A
    // file cut short loses its end record, and libwps reads what it can of
    // such a file, so the chain is walked, and counted, before the reader
    // program starts.
    const QString notLotus = LotusNotReadableError(localPath);
    if (data.isEmpty() || data.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))) {
        error = { kDbErrFailed, notLotus };
        return false;
    }
    switch (WalkRecords(data)) {
    case Chain::Whole:
        break;
    case Chain::None:
        error = { kDbErrFailed, notLotus };
        return false;
    case Chain::Cut:
        error = { kDbErrFailed, LotusDamagedError(localPath) };
        return false;
    case Chain::TooLong:
        error = { kDbErrFailed,
            QStringLiteral("The worksheet '%1' has more than %2 records, more than can be read.")
                .arg(localPath)
                .arg(kMaxRecords) };
        return false;
    }
    CCellTaker taker;
    if (!RunTableReader(QStringLiteral("lotus"), file, taker, LotusDamagedError(localPath), error)) {
        if (error.description == LotusPasswordError(localPath))
            error.code = kDbErrPassword;
        return false;
    }
    return StoreSheets(taker.sheets, target, error, localPath);
}
