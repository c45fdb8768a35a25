#include "platform/DbExcelReader.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QXmlStreamReader>

#include <map>
#include <memory>
#include <vector>

#include "platform/DbSql.h"
#include "platform/DbTableReader.h"
#include "platform/ZipLibrary.h"

namespace {
// The largest sheet a workbook has, and the most bytes of one part of an
// .xlsx file and of all of them that are read: a damaged file must not fill
// the memory.
constexpr int kMaxSheetRows = 1048576;
constexpr int kMaxSheetColumns = 16384;
constexpr qint64 kMaxPartBytes = qint64(128) << 20;
constexpr qint64 kMaxWorkbookBytes = qint64(256) << 20;

class CZipFile {
public:
    explicit CZipFile(const QString& path)
    {
        int err = 0;
        if (ZipLibrary().Functions())
            m_zip = OpenZipArchive(path, 0, err);
    }
    ~CZipFile()
    {
        if (m_zip)
            Zip().zip_discard(m_zip);
    }
    bool IsOpen() const { return m_zip != nullptr; }
    // False once a part was larger than a part can be, or all of them together.
    bool WithinLimits() const { return m_withinLimits; }
    // The whole entry; a null array when the workbook has no such part. The
    // bytes are read as they come, whatever size the entry declares.
    QByteArray Read(const QString& name)
    {
        const QByteArray n = name.toUtf8();
        zip_file_t* f = Zip().zip_fopen(m_zip, n.constData(), 0);
        if (!f)
            return QByteArray();
        QByteArray data;
        char chunk[65536];
        zip_int64_t got = 0;
        while ((got = Zip().zip_fread(f, chunk, sizeof chunk)) > 0) {
            m_total += got;
            if (data.size() + got > kMaxPartBytes || m_total > kMaxWorkbookBytes) {
                m_withinLimits = false;
                data.clear();
                break;
            }
            data.append(chunk, qsizetype(got));
        }
        Zip().zip_fclose(f);
        return got < 0 ? QByteArray() : data;
    }

private:
    zip_t* m_zip = nullptr;
    qint64 m_total = 0;
    bool m_withinLimits = true;
};

QStringList SharedStrings(const QByteArray& xml)
{
    QStringList out;
    QXmlStreamReader r(xml);
    QString current;
    bool inItem = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("si")) {
            inItem = true;
            current.clear();
        } else if (r.isStartElement() && r.name() == QLatin1String("t") && inItem) {
            current += r.readElementText();
        } else if (r.isStartElement() && r.name() == QLatin1String("rPh")) {
            r.skipCurrentElement(); // phonetic hints are not part of the text
        } else if (r.isEndElement() && r.name() == QLatin1String("si")) {
            out << current;
            inItem = false;
        }
    }
    return out;
}

bool IsDateFormatCode(const QString& code)
{
    bool quoted = false;
    bool bracket = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('['))
            bracket = true;
        else if (!quoted && c == QLatin1Char(']'))
            bracket = false;
        else if (!quoted && c == QLatin1Char('\\'))
            ++i;
        else if (!quoted && !bracket && QStringLiteral("dmyhsDMYHS").contains(c))
            return true;
    }
    return false;
}

// For each cell style, whether its number format shows a date or time.
std::vector<bool> DateStyles(const QByteArray& xml)
{
    QSet<int> dateFormats = {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47};
    std::vector<bool> styles;
    QXmlStreamReader r(xml);
    bool inCellXfs = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("numFmt")) {
            if (IsDateFormatCode(r.attributes().value(QLatin1String("formatCode")).toString()))
                dateFormats.insert(r.attributes().value(QLatin1String("numFmtId")).toInt());
        } else if (r.isStartElement() && r.name() == QLatin1String("cellXfs")) {
            inCellXfs = true;
        } else if (r.isEndElement() && r.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        } else if (inCellXfs && r.isStartElement() && r.name() == QLatin1String("xf")) {
            styles.push_back(dateFormats.contains(r.attributes().value(QLatin1String("numFmtId")).toInt()));
        }
    }
    return styles;
}

struct Cell {
    enum Kind { Empty, Number, Date, Bool, Text } kind = Empty;
    QVariant value;
};

// The column of a cell reference ("B7" is 1); beyond the widest sheet for
// letters that no sheet has.
int ColumnOfReference(QStringView ref)
{
    int col = 0;
    for (QChar c : ref) {
        const QChar u = c.toUpper();
        if (u < QLatin1Char('A') || u > QLatin1Char('Z'))
            break;
        col = col * 26 + (u.unicode() - 'A' + 1);
        if (col > kMaxSheetColumns)
            return kMaxSheetColumns;
    }
    return col - 1;
}

QString SerialToDateText(double serial)
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime dt = epoch.addMSecs(qint64(serial * 86400000.0 + (serial >= 0 ? 0.5 : -0.5)));
    const QDateTime rounded = dt.addMSecs(-(dt.time().msec() % 1000));
    return rounded.time() == QTime(0, 0) ? rounded.date().toString(Qt::ISODate)
                                         : rounded.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The cells of one worksheet by row and column, rows in order; false for a
// cell outside the largest sheet.
bool ReadSheet(const QByteArray& xml, const QStringList& strings, const std::vector<bool>& dateStyles,
               std::map<int, std::map<int, Cell>>& rows)
{
    QXmlStreamReader r(xml);
    int rowIndex = -1;
    int nextColumn = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("row")) {
            const auto attr = r.attributes().value(QLatin1String("r"));
            rowIndex = attr.isEmpty() ? rowIndex + 1 : attr.toInt() - 1;
            if (rowIndex >= kMaxSheetRows)
                return false;
            nextColumn = 0;
        } else if (r.isStartElement() && r.name() == QLatin1String("c")) {
            const auto attrs = r.attributes();
            const auto ref = attrs.value(QLatin1String("r"));
            const int column = ref.isEmpty() ? nextColumn : ColumnOfReference(ref);
            if (column >= kMaxSheetColumns)
                return false;
            nextColumn = column + 1;
            const QString type = attrs.value(QLatin1String("t")).toString();
            const int style = attrs.value(QLatin1String("s")).toInt();
            QString value;
            QString inlineText;
            while (!(r.isEndElement() && r.name() == QLatin1String("c")) && !r.atEnd()) {
                r.readNext();
                if (r.isStartElement() && r.name() == QLatin1String("v"))
                    value = r.readElementText();
                else if (r.isStartElement() && r.name() == QLatin1String("t"))
                    inlineText += r.readElementText();
            }
            Cell cell;
            if (type == QLatin1String("s")) {
                const int i = value.toInt();
                if (!value.isEmpty() && i >= 0 && i < strings.size())
                    cell = {Cell::Text, strings[i]};
            } else if (type == QLatin1String("inlineStr")) {
                cell = {Cell::Text, inlineText};
            } else if (type == QLatin1String("str")) {
                cell = {Cell::Text, value};
            } else if (type == QLatin1String("b")) {
                if (!value.isEmpty())
                    cell = {Cell::Bool, value.trimmed() == QLatin1String("1")};
            } else if (type == QLatin1String("d")) {
                cell = {Cell::Date, QDateTime::fromString(value, Qt::ISODate).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
            } else if (type != QLatin1String("e") && !value.isEmpty()) {
                bool ok = false;
                const double d = value.toDouble(&ok);
                if (ok) {
                    const bool isDate = style >= 0 && size_t(style) < dateStyles.size() && dateStyles[size_t(style)];
                    cell = isDate ? Cell{Cell::Date, SerialToDateText(d)} : Cell{Cell::Number, d};
                }
            }
            if (cell.kind != Cell::Empty && rowIndex >= 0 && column >= 0)
                rows[rowIndex][column] = cell;
        }
    }
    return true;
}

struct Sheet {
    QString name;
    std::map<int, std::map<int, Cell>> rows;
};

// Each sheet becomes a table of the columns its cells span.
bool StoreSheets(const std::vector<Sheet>& sheets, bool header, QSqlDatabase& target, DbError& error)
{
    target.transaction();
    QSqlQuery q(target);
    for (const Sheet& sheet : sheets) {
        const auto& rows = sheet.rows;
        const QString& sheetName = sheet.name;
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
        const int lastRow = rows.rbegin()->first;
        // Rows between the cells become rows of empty values; a few cells far
        // apart must not make a table of millions of them.
        qint64 cells = 0;
        for (const auto& [row, rowCells] : rows)
            cells += qint64(rowCells.size());
        if (qint64(lastRow - firstRow + 1) * columns > 16 * cells + kMaxSheetRows) {
            error = {kDbErrFailed, QStringLiteral("The worksheet %1 is too sparse to be read as a table.").arg(sheetName)};
            target.rollback();
            return false;
        }
        QStringList names;
        QSet<QString> used;
        for (int c = 0; c < columns; ++c) {
            QString name;
            if (header) {
                const auto row = rows.find(firstRow);
                const auto cell = row->second.find(firstColumn + c);
                if (cell != row->second.end())
                    name = cell->second.kind == Cell::Number ? QString::number(cell->second.value.toDouble())
                                                              : cell->second.value.toString();
            }
            if (name.trimmed().isEmpty())
                name = QStringLiteral("F%1").arg(c + 1);
            QString unique = name;
            for (int n = 1; used.contains(unique.toLower()); ++n)
                unique = name + QString::number(n);
            used.insert(unique.toLower());
            names << unique;
        }
        const int dataFirst = header ? firstRow + 1 : firstRow;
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
            for (auto it = rows.lower_bound(dataFirst); it != rows.end(); ++it) {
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
            int type = kDbVarWChar;
            if (!mixed && kind == Cell::Number)
                type = kDbDouble;
            else if (!mixed && kind == Cell::Date)
                type = kDbDate;
            else if (!mixed && kind == Cell::Bool)
                type = kDbBoolean;
            else if (longText)
                type = kDbLongVarWChar;
            types[size_t(c)] = type;
            anyKind[size_t(c)] = mixed && numbers;
        }
        QStringList defs;
        for (int c = 0; c < columns; ++c)
            defs << SqlQuoteName(names[c]) + QLatin1Char(' ')
                    + (anyKind[size_t(c)] ? DbDeclaredAnyKind()
                                          : DbDeclaredType(types[size_t(c)], types[size_t(c)] == kDbVarWChar ? 255 : 0));
        const QString table = sheetName + QLatin1Char('$');
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(SqlQuoteName(table), defs.join(QStringLiteral(", "))))) {
            error = {kDbErrFailed, q.lastError().text()};
            target.rollback();
            return false;
        }
        QStringList marks;
        for (int c = 0; c < columns; ++c)
            marks << QStringLiteral("?");
        q.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(SqlQuoteName(table), marks.join(QLatin1Char(','))));
        for (int row = dataFirst; row <= lastRow; ++row) {
            const auto it = rows.find(row);
            for (int c = 0; c < columns; ++c) {
                QVariant v;
                if (it != rows.end()) {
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
                }
                q.bindValue(c, v);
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

QString Target(const QString& target)
{
    QString t = target;
    if (t.startsWith(QLatin1Char('/')))
        return t.mid(1);
    return QStringLiteral("xl/") + t;
}
}

bool LoadXlsxFile(const QString& localPath, bool header, QSqlDatabase& target, DbError& error)
{
    CZipFile zip(localPath);
    const QByteArray workbook = zip.IsOpen() ? zip.Read(QStringLiteral("xl/workbook.xml")) : QByteArray();
    if (workbook.isEmpty()) {
        error = {kDbErrFailed, WorkbookReadError(localPath)};
        return false;
    }
    QHash<QString, QString> relations;
    {
        QXmlStreamReader r(zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("Relationship"))
                relations.insert(r.attributes().value(QLatin1String("Id")).toString(),
                                 Target(r.attributes().value(QLatin1String("Target")).toString()));
        }
    }
    QList<QPair<QString, QString>> sheets;
    {
        QXmlStreamReader r(workbook);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("sheet")) {
                QString id;
                for (const auto& a : r.attributes())
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
                sheets.append({r.attributes().value(QLatin1String("name")).toString(), relations.value(id)});
            }
        }
    }
    const QStringList strings = SharedStrings(zip.Read(QStringLiteral("xl/sharedStrings.xml")));
    const std::vector<bool> dateStyles = DateStyles(zip.Read(QStringLiteral("xl/styles.xml")));

    std::vector<Sheet> read;
    for (const auto& [sheetName, part] : sheets) {
        read.push_back({sheetName, {}});
        if (!ReadSheet(zip.Read(part), strings, dateStyles, read.back().rows) || !zip.WithinLimits()) {
            error = {kDbErrFailed, WorkbookReadError(localPath)};
            return false;
        }
    }
    if (!zip.WithinLimits()) {
        error = {kDbErrFailed, WorkbookReadError(localPath)};
        return false;
    }
    return StoreSheets(read, header, target, error);
}

namespace {
using SheetData = Sheet;
using CellData = Cell;

// The worksheets as the reader program hands them.
class CSheetCollector : public CDbTableStreamHandler {
public:
    std::vector<SheetData> m_sheets;
    bool Table(const QString&, const QList<DbColumn>&, const QStringList&) override { return false; }
    bool Row(const QList<QVariant>&) override { return false; }
    bool Sheet(const QString& name) override
    {
        m_sheets.push_back({name, {}});
        return true;
    }
    bool Cell(int row, int column, DbCellKind kind, const QVariant& value) override
    {
        if (m_sheets.empty() || row >= kMaxSheetRows || column >= kMaxSheetColumns)
            return false;
        CellData cell;
        switch (kind) {
        case DbCellKind::Number:
            cell = {CellData::Number, value.toDouble()};
            break;
        case DbCellKind::Date:
            cell = {CellData::Date, value.toString()};
            break;
        case DbCellKind::Bool:
            cell = {CellData::Bool, value.toBool()};
            break;
        case DbCellKind::Text:
            cell = {CellData::Text, value.toString()};
            break;
        }
        m_sheets.back().rows[row][column] = cell;
        return true;
    }
};
} // namespace

bool LoadXlsFile(const QString& localPath, bool header, QSqlDatabase& target, DbError& error)
{
    CSheetCollector sheets;
    if (!RunTableReader(QStringLiteral("xls"), localPath, sheets, WorkbookReadError(localPath), error))
        return false;
    return StoreSheets(sheets.m_sheets, header, target, error);
}
