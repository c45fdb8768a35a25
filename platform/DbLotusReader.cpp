#include "platform/DbLotusReader.h"
#include "platform/LocalPath.h"

#include <QDate>
#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTime>

#include <climits>
#include <cmath>
#include <map>
#include <vector>

#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>
#include <libwps/libwps.h>

namespace {
// libwps parses outside files: whatever it makes of a damaged one, the
// reader keeps the file, the cells and the tables within these bounds. It
// holds every record as a cell of its own (about half a kilobyte each) before
// it hands one over, so the records are counted before it reads them.
constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;
constexpr int kMaxRecords = 200000;
constexpr int kMaxCells = kMaxRecords;
constexpr int kMaxSheets = 256;       // 1-2-3's own limits of a workbook
constexpr int kMaxColumns = 256;
constexpr int kMaxRows = 65536;
constexpr qint64 kMaxTableRows = 262144; // all tables together, empty rows included
constexpr qsizetype kMaxTextLength = 65535;

struct Cell {
    enum Kind { Empty, Number, Date, Bool, Text } kind = Empty;
    QVariant value;
};

struct Sheet {
    QString name;
    std::map<int, std::map<int, Cell>> rows;
};

// Thrown from a callback to stop the parser at once; libwps catches it.
struct StopParsing {};

// Collects the cells of every sheet as libwps delivers them; everything but
// cells (page layout, styles, charts, pictures, comments) is passed over.
class CCellCollector final : public librevenge::RVNGSpreadsheetInterface {
public:
    std::vector<Sheet> sheets;
    QString failure; // why the collection stopped, empty while it goes on

    void openSheet(const librevenge::RVNGPropertyList& props) override
    {
        if (m_sheetDepth++ > 0 || !failure.isEmpty())
            return;
        if (int(sheets.size()) >= kMaxSheets)
            Fail(QStringLiteral("more than %1 sheets").arg(kMaxSheets));
        Sheet sheet;
        if (const auto* name = props["librevenge:sheet-name"])
            sheet.name = QString::fromUtf8(name->getStr().cstr()).trimmed();
        sheets.push_back(std::move(sheet));
        m_inSheet = true;
    }
    void closeSheet() override
    {
        if (m_sheetDepth > 0 && --m_sheetDepth == 0)
            m_inSheet = false;
    }
    void openSheetCell(const librevenge::RVNGPropertyList& props) override
    {
        m_inCell = m_inSheet && m_ignoreDepth == 0 && failure.isEmpty();
        m_text.clear();
        m_paragraphs = 0;
        m_cell = Cell();
        if (!m_inCell)
            return;
        const auto* row = props["librevenge:row"];
        const auto* column = props["librevenge:column"];
        m_row = row ? row->getInt() : -1;
        m_column = column ? column->getInt() : -1;
        m_cell = CellValue(props);
    }
    void closeSheetCell() override
    {
        if (!m_inCell)
            return;
        m_inCell = false;
        Cell cell = m_text.isEmpty() ? m_cell : Cell{Cell::Text, m_text};
        if (cell.kind == Cell::Empty)
            return;
        if (m_row < 0 || m_row >= kMaxRows || m_column < 0 || m_column >= kMaxColumns)
            Fail(QStringLiteral("a cell lies outside the sheet"));
        if (++m_cells > kMaxCells)
            Fail(QStringLiteral("more than %1 cells").arg(kMaxCells));
        sheets.back().rows[m_row][m_column] = std::move(cell);
    }

    void insertText(const librevenge::RVNGString& text) override { Append(QString::fromUtf8(text.cstr())); }
    void insertSpace() override { Append(QStringLiteral(" ")); }
    void insertTab() override { Append(QStringLiteral("\t")); }
    void insertLineBreak() override { Append(QStringLiteral("\n")); }
    void openParagraph(const librevenge::RVNGPropertyList&) override
    {
        if (m_paragraphs++ > 0)
            Append(QStringLiteral("\n"));
    }

    // Text that is not a cell's own: comments, headers, frames, charts.
    void openHeader(const librevenge::RVNGPropertyList&) override { Enter(); }
    void closeHeader() override { Leave(); }
    void openFooter(const librevenge::RVNGPropertyList&) override { Enter(); }
    void closeFooter() override { Leave(); }
    void openChart(const librevenge::RVNGPropertyList&) override { Enter(); }
    void closeChart() override { Leave(); }
    void openFootnote(const librevenge::RVNGPropertyList&) override { Enter(); }
    void closeFootnote() override { Leave(); }
    void openComment(const librevenge::RVNGPropertyList&) override { Enter(); }
    void closeComment() override { Leave(); }
    void openFrame(const librevenge::RVNGPropertyList&) override { Enter(); }
    void closeFrame() override { Leave(); }
    void openTable(const librevenge::RVNGPropertyList&) override { Enter(); }
    void closeTable() override { Leave(); }

    void setDocumentMetaData(const librevenge::RVNGPropertyList&) override {}
    void startDocument(const librevenge::RVNGPropertyList&) override {}
    void endDocument() override {}
    void definePageStyle(const librevenge::RVNGPropertyList&) override {}
    void defineEmbeddedFont(const librevenge::RVNGPropertyList&) override {}
    void openPageSpan(const librevenge::RVNGPropertyList&) override {}
    void closePageSpan() override {}
    void defineSheetNumberingStyle(const librevenge::RVNGPropertyList&) override {}
    void openSheetRow(const librevenge::RVNGPropertyList&) override {}
    void closeSheetRow() override {}
    void defineChartStyle(const librevenge::RVNGPropertyList&) override {}
    void openChartTextObject(const librevenge::RVNGPropertyList&) override {}
    void closeChartTextObject() override {}
    void openChartPlotArea(const librevenge::RVNGPropertyList&) override {}
    void closeChartPlotArea() override {}
    void insertChartAxis(const librevenge::RVNGPropertyList&) override {}
    void openChartSerie(const librevenge::RVNGPropertyList&) override {}
    void closeChartSerie() override {}
    void defineParagraphStyle(const librevenge::RVNGPropertyList&) override {}
    void closeParagraph() override {}
    void defineCharacterStyle(const librevenge::RVNGPropertyList&) override {}
    void openSpan(const librevenge::RVNGPropertyList&) override {}
    void closeSpan() override {}
    void openLink(const librevenge::RVNGPropertyList&) override {}
    void closeLink() override {}
    void defineSectionStyle(const librevenge::RVNGPropertyList&) override {}
    void openSection(const librevenge::RVNGPropertyList&) override {}
    void closeSection() override {}
    void insertField(const librevenge::RVNGPropertyList&) override {}
    void openOrderedListLevel(const librevenge::RVNGPropertyList&) override {}
    void openUnorderedListLevel(const librevenge::RVNGPropertyList&) override {}
    void closeOrderedListLevel() override {}
    void closeUnorderedListLevel() override {}
    void openListElement(const librevenge::RVNGPropertyList&) override {}
    void closeListElement() override {}
    void insertBinaryObject(const librevenge::RVNGPropertyList&) override {}
    void openTextBox(const librevenge::RVNGPropertyList&) override {}
    void closeTextBox() override {}
    void openTableRow(const librevenge::RVNGPropertyList&) override {}
    void closeTableRow() override {}
    void openTableCell(const librevenge::RVNGPropertyList&) override {}
    void closeTableCell() override {}
    void insertCoveredTableCell(const librevenge::RVNGPropertyList&) override {}
    void openGroup(const librevenge::RVNGPropertyList&) override {}
    void closeGroup() override {}
    void defineGraphicStyle(const librevenge::RVNGPropertyList&) override {}
    void drawRectangle(const librevenge::RVNGPropertyList&) override {}
    void drawEllipse(const librevenge::RVNGPropertyList&) override {}
    void drawPolygon(const librevenge::RVNGPropertyList&) override {}
    void drawPolyline(const librevenge::RVNGPropertyList&) override {}
    void drawPath(const librevenge::RVNGPropertyList&) override {}
    void drawConnector(const librevenge::RVNGPropertyList&) override {}
    void insertEquation(const librevenge::RVNGPropertyList&) override {}

private:
    [[noreturn]] void Fail(const QString& why)
    {
        if (failure.isEmpty())
            failure = why;
        throw StopParsing();
    }
    void Enter() { ++m_ignoreDepth; }
    void Leave()
    {
        if (m_ignoreDepth > 0)
            --m_ignoreDepth;
    }
    void Append(const QString& text)
    {
        if (!m_inCell || m_ignoreDepth > 0)
            return;
        if (m_text.size() + text.size() > kMaxTextLength)
            Fail(QStringLiteral("a cell's text is longer than %1 characters").arg(kMaxTextLength));
        m_text += text;
    }
    static int IntOf(const librevenge::RVNGPropertyList& props, const char* key, bool& ok)
    {
        const auto* p = props[key];
        ok = ok && p;
        return p ? p->getInt() : 0;
    }
    // The value of a number, date, time or truth-value cell; a label's text
    // comes separately, between the cell's opening and its closing.
    static Cell CellValue(const librevenge::RVNGPropertyList& props)
    {
        const auto* typeProp = props["librevenge:value-type"];
        const QString type = typeProp ? QString::fromUtf8(typeProp->getStr().cstr()) : QString();
        const auto* valueProp = props["librevenge:value"];
        if (type == QLatin1String("date")) {
            bool ok = true;
            const QDate date(IntOf(props, "librevenge:year", ok), IntOf(props, "librevenge:month", ok),
                             IntOf(props, "librevenge:day", ok));
            return ok && date.isValid() ? Cell{Cell::Date, date.toString(Qt::ISODate)} : Cell();
        }
        if (type == QLatin1String("time")) {
            bool ok = true;
            const QTime time(IntOf(props, "librevenge:hours", ok), IntOf(props, "librevenge:minutes", ok),
                             IntOf(props, "librevenge:seconds", ok));
            return ok && time.isValid() ? Cell{Cell::Date, QStringLiteral("1899-12-30 ") + time.toString(Qt::ISODate)}
                                        : Cell();
        }
        if (valueProp) {
            const double d = valueProp->getDouble();
            if (!std::isfinite(d))
                return Cell();
            return type == QLatin1String("boolean") ? Cell{Cell::Bool, d != 0.0} : Cell{Cell::Number, d};
        }
        // libwps leaves out a formula's stored result when it is zero.
        if (props.child("librevenge:formula")
            && (type == QLatin1String("float") || type == QLatin1String("percentage")
                || type == QLatin1String("currency") || type == QLatin1String("scientific")))
            return Cell{Cell::Number, 0.0};
        return Cell();
    }

    int m_sheetDepth = 0;
    bool m_inSheet = false;
    int m_ignoreDepth = 0;
    bool m_inCell = false;
    int m_row = -1;
    int m_column = -1;
    int m_paragraphs = 0;
    QString m_text;
    Cell m_cell;
    int m_cells = 0;
};

QString Quoted(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

quint16 U16At(const QByteArray& data, qsizetype at)
{
    return quint16(quint8(data[at]) | (quint8(data[at + 1]) << 8));
}

// A worksheet is a chain of records (type, length, data) that ends with an
// end-of-file record; a file cut short loses it. libwps reads what it can of
// such a file, so the reader walks the chain itself, and counts it.
enum class Chain { Whole, Cut, TooLong };
Chain WalkRecords(const QByteArray& data)
{
    qsizetype at = 0;
    for (int records = 0; at + 4 <= data.size(); ++records) {
        const quint16 type = U16At(data, at);
        const quint16 length = U16At(data, at + 2);
        if (at + 4 + length > data.size())
            return Chain::Cut;
        if (type == 0x0001 && length == 0)
            return Chain::Whole;
        if (records >= kMaxRecords)
            return Chain::TooLong;
        at += 4 + length;
    }
    return Chain::Cut;
}

// Each sheet becomes a table of the columns its cells span, with a row for
// every row of the sheet between its first and its last.
bool StoreSheets(const std::vector<Sheet>& sheets, QSqlDatabase& target, DbError& error, const QString& path)
{
    qint64 tableRows = 0;
    for (const Sheet& sheet : sheets)
        if (!sheet.rows.empty())
            tableRows += sheet.rows.rbegin()->first - sheet.rows.begin()->first;
    if (tableRows > kMaxTableRows) {
        error = {kDbErrFailed, QStringLiteral("The worksheet '%1' has more than %2 rows, more than can be read.")
                                   .arg(path)
                                   .arg(kMaxTableRows)};
        return false;
    }
    target.transaction();
    QSqlQuery q(target);
    QSqlQuery gaps(target);
    QSet<QString> tables;
    const auto fail = [&](const QSqlError& e) {
        error = {kDbErrFailed, e.text()};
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
        for (int c = 0; c < columns; ++c) {
            Cell::Kind kind = Cell::Empty;
            bool mixed = false;
            bool longText = false;
            for (auto it = rows.upper_bound(firstRow); it != rows.end(); ++it) {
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
            int type = longText ? kDbLongVarWChar : kDbVarWChar;
            if (!mixed && kind == Cell::Number)
                type = kDbDouble;
            else if (!mixed && kind == Cell::Date)
                type = kDbDate;
            else if (!mixed && kind == Cell::Bool)
                type = kDbBoolean;
            types[size_t(c)] = type;
        }
        QStringList defs;
        for (int c = 0; c < columns; ++c)
            defs << Quoted(names[c]) + QLatin1Char(' ') + DbDeclaredType(types[size_t(c)], types[size_t(c)] == kDbVarWChar ? 255 : 0);
        const QString sheetName = sheets[s].name.isEmpty() ? QStringLiteral("Sheet%1").arg(s + 1) : sheets[s].name;
        QString table = sheetName;
        for (int n = 1; tables.contains(table.toLower()); ++n)
            table = sheetName + QLatin1Char('_') + QString::number(n);
        tables.insert(table.toLower());
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Quoted(table), defs.join(QStringLiteral(", ")))))
            return fail(q.lastError());
        QStringList marks;
        for (int c = 0; c < columns; ++c)
            marks << QStringLiteral("?");
        q.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(Quoted(table), marks.join(QLatin1Char(','))));
        int next = firstRow + 1;
        for (auto it = rows.upper_bound(firstRow); it != rows.end(); ++it) {
            // The empty rows in between are written in one statement.
            if (it->first > next
                && !gaps.exec(QStringLiteral("WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < %1) "
                                             "INSERT INTO %2 (%3) SELECT NULL FROM g")
                                  .arg(it->first - next)
                                  .arg(Quoted(table), Quoted(names[0]))))
                return fail(gaps.lastError());
            next = it->first + 1;
            for (int c = 0; c < columns; ++c) {
                QVariant v;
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
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        error = {kDbErrFailed, QStringLiteral("Could not read the file '%1'.").arg(localPath)};
        return false;
    }
    if (file.size() > kMaxFileBytes) {
        error = {kDbErrFailed, QStringLiteral("The worksheet '%1' is larger than the %2 MB that can be read.")
                                   .arg(localPath)
                                   .arg(kMaxFileBytes / (1024 * 1024))};
        return false;
    }
    const QByteArray data = ReadAtMost(file, kMaxFileBytes);
    file.close();
    const QString notLotus = QStringLiteral("The file '%1' is not a Lotus 1-2-3 worksheet that can be read.").arg(localPath);
    // A compound file (1-2-3 97 and later) cannot be counted before libwps
    // reads it whole; the four worksheet kinds are plain record files.
    if (data.isEmpty() || data.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))) {
        error = {kDbErrFailed, notLotus};
        return false;
    }
    librevenge::RVNGStringStream stream(reinterpret_cast<const unsigned char*>(data.constData()), unsigned(data.size()));
    libwps::WPSKind kind = libwps::WPS_TEXT;
    libwps::WPSCreator creator = libwps::WPS_MSWORKS;
    bool needEncoding = false;
    const libwps::WPSConfidence confidence = libwps::WPSDocument::isFileFormatSupported(&stream, kind, creator, needEncoding);
    // Works and Symphony wrote worksheets of the same family; other
    // spreadsheet programs' files are not Lotus sources.
    const bool lotus = kind == libwps::WPS_SPREADSHEET
        && (creator == libwps::WPS_LOTUS || creator == libwps::WPS_SYMPHONY || creator == libwps::WPS_MSWORKS);
    const QString password = QStringLiteral("The worksheet '%1' is protected by a password.").arg(localPath);
    if (confidence == libwps::WPS_CONFIDENCE_SUPPORTED_ENCRYPTION && lotus) {
        error = {kDbErrPassword, password};
        return false;
    }
    if (confidence != libwps::WPS_CONFIDENCE_EXCELLENT || !lotus) {
        error = {kDbErrFailed, notLotus};
        return false;
    }
    const QString damaged = QStringLiteral("The worksheet '%1' is damaged and cannot be read.").arg(localPath);
    switch (WalkRecords(data)) {
    case Chain::Whole:
        break;
    case Chain::Cut:
        error = {kDbErrFailed, damaged};
        return false;
    case Chain::TooLong:
        error = {kDbErrFailed, QStringLiteral("The worksheet '%1' has more than %2 records, more than can be read.")
                                   .arg(localPath)
                                   .arg(kMaxRecords)};
        return false;
    }
    stream.seek(0, librevenge::RVNG_SEEK_SET);
    CCellCollector collector;
    const libwps::WPSResult result = libwps::WPSDocument::parse(&stream, &collector);
    if (!collector.failure.isEmpty()) {
        error = {kDbErrFailed, QStringLiteral("The worksheet '%1' cannot be read: %2.").arg(localPath, collector.failure)};
        return false;
    }
    if (result == libwps::WPS_ENCRYPTION_ERROR) {
        error = {kDbErrPassword, password};
        return false;
    }
    if (result != libwps::WPS_OK) {
        error = {kDbErrFailed, damaged};
        return false;
    }
    return StoreSheets(collector.sheets, target, error, localPath);
}
