#include "platform/DbExcelReader.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QXmlStreamReader>

#include <map>
#include <memory>
#include <vector>

#include <freexl.h>
#include <zip.h>

namespace {
class CZipFile {
public:
    explicit CZipFile(const QString& path)
    {
        int err = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    }
    ~CZipFile()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    bool IsOpen() const { return m_zip != nullptr; }
    // The whole entry; a null array when the workbook has no such part.
    QByteArray Read(const QString& name) const
    {
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(m_zip, n.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > (1u << 30))
            return QByteArray();
        zip_file_t* f = zip_fopen(m_zip, n.constData(), 0);
        if (!f)
            return QByteArray();
        QByteArray data(qsizetype(st.size), '\0');
        const zip_int64_t got = zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        return got == zip_int64_t(st.size) ? data : QByteArray();
    }

private:
    zip_t* m_zip = nullptr;
};

QString Quoted(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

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

int ColumnOfReference(QStringView ref)
{
    int col = 0;
    for (QChar c : ref) {
        if (!c.isLetter())
            break;
        col = col * 26 + (c.toUpper().unicode() - 'A' + 1);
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

// The cells of one worksheet by row and column, rows in order.
std::map<int, std::map<int, Cell>> ReadSheet(const QByteArray& xml, const QStringList& strings,
                                             const std::vector<bool>& dateStyles)
{
    std::map<int, std::map<int, Cell>> rows;
    QXmlStreamReader r(xml);
    int rowIndex = -1;
    int nextColumn = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("row")) {
            const auto attr = r.attributes().value(QLatin1String("r"));
            rowIndex = attr.isEmpty() ? rowIndex + 1 : attr.toInt() - 1;
            nextColumn = 0;
        } else if (r.isStartElement() && r.name() == QLatin1String("c")) {
            const auto attrs = r.attributes();
            const auto ref = attrs.value(QLatin1String("r"));
            const int column = ref.isEmpty() ? nextColumn : ColumnOfReference(ref);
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
    return rows;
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
        for (int c = 0; c < columns; ++c) {
            Cell::Kind kind = Cell::Empty;
            bool mixed = false;
            bool longText = false;
            for (auto it = rows.lower_bound(dataFirst); it != rows.end(); ++it) {
                const auto cell = it->second.find(firstColumn + c);
                if (cell == it->second.end())
                    continue;
                if (cell->second.kind == Cell::Text && cell->second.value.toString().size() > 255)
                    longText = true;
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
        }
        QStringList defs;
        for (int c = 0; c < columns; ++c)
            defs << Quoted(names[c]) + QLatin1Char(' ') + DbDeclaredType(types[size_t(c)], types[size_t(c)] == kDbVarWChar ? 255 : 0);
        const QString table = sheetName + QLatin1Char('$');
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Quoted(table), defs.join(QStringLiteral(", "))))) {
            error = {kDbErrFailed, q.lastError().text()};
            target.rollback();
            return false;
        }
        QStringList marks;
        for (int c = 0; c < columns; ++c)
            marks << QStringLiteral("?");
        q.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(Quoted(table), marks.join(QLatin1Char(','))));
        for (int row = dataFirst; row <= lastRow; ++row) {
            const auto it = rows.find(row);
            for (int c = 0; c < columns; ++c) {
                QVariant v;
                if (it != rows.end()) {
                    const auto cell = it->second.find(firstColumn + c);
                    if (cell != it->second.end()) {
                        const Cell& x = cell->second;
                        if (types[size_t(c)] == kDbVarWChar || types[size_t(c)] == kDbLongVarWChar)
                            v = x.kind == Cell::Number ? QString::number(x.value.toDouble(), 'g', 15)
                                : x.kind == Cell::Bool ? (x.value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                                                       : x.value.toString();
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
        error = {kDbErrFailed, QStringLiteral("The file '%1' is not an Excel workbook that can be read.").arg(localPath)};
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
    for (const auto& [sheetName, part] : sheets)
        read.push_back({sheetName, ReadSheet(zip.Read(part), strings, dateStyles)});
    return StoreSheets(read, header, target, error);
}

bool LoadXlsFile(const QString& localPath, bool header, QSqlDatabase& target, DbError& error)
{
    const void* handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(localPath).constData(), &handle);
    // The handle is released even when opening failed.
    std::unique_ptr<const void, int (*)(const void*)> guard(handle, freexl_close);
    unsigned int sheetCount = 0;
    if (opened != FREEXL_OK || freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK) {
        error = {kDbErrFailed, QStringLiteral("The file '%1' is not an Excel workbook that can be read.").arg(localPath)};
        return false;
    }
    std::vector<Sheet> sheets;
    for (unsigned int s = 0; s < sheetCount; ++s) {
        const char* name = nullptr;
        unsigned int rowCount = 0;
        unsigned short columnCount = 0;
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(s), &name) != FREEXL_OK
            || freexl_select_active_worksheet(handle, static_cast<unsigned short>(s)) != FREEXL_OK
            || freexl_worksheet_dimensions(handle, &rowCount, &columnCount) != FREEXL_OK)
            continue;
        Sheet sheet{QString::fromUtf8(name ? name : ""), {}};
        for (unsigned int r = 0; r < rowCount; ++r) {
            for (unsigned short c = 0; c < columnCount; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                    continue;
                Cell cell;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    cell = {Cell::Number, double(v.value.int_value)};
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell = {Cell::Number, v.value.double_value};
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell = {Cell::Text, QString::fromUtf8(v.value.text_value)};
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    cell = {Cell::Date, QString::fromUtf8(v.value.text_value)};
                    break;
                case FREEXL_CELL_TIME:
                    cell = {Cell::Date, QStringLiteral("1899-12-30 ") + QString::fromUtf8(v.value.text_value)};
                    break;
                default:
                    break;
                }
                if (cell.kind != Cell::Empty)
                    sheet.rows[int(r)][int(c)] = cell;
            }
        }
        sheets.push_back(std::move(sheet));
    }
    return StoreSheets(sheets, header, target, error);
}
