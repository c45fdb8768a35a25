#include "tests/common/ValueDoors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>

#include <iconv.h>
#include <sqlite3.h>
#include <zip.h>

#include "barcode/Ean128.h"
#include "database/DatabaseLink.h"
#include "model/ElementList.h"
#include "model/LogFont.h"
#include "model/Text.h"
#include "platform/MessageBox.h"
#include "printing/PrintRun.h"
#include "printing/Printer.h"
#include "tests/common/PrinterText.h"
#include "variables/DataTree.h"
#include "variables/VariableList.h"

namespace valuedoors
{
namespace
{
QByteArray Zeros(qsizetype n) { return QByteArray(std::max<qsizetype>(n, 0), '0'); }

// Adds one to a string of digits.
void Increment(QByteArray& digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.prepend('1');
}

bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool IsGroupMarkChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == kNoBreakSpace || u == kNarrowNoBreakSpace || u == u'\'' || u == u'\u2019';
}

// The number at the start of a text as people write numbers: blanks, a
// sign, digits with separators ('.' and ',' anywhere before a digit, a group
// mark between two digits), an exponent. This is the harness's own reading,
// after the rule people write numbers by, so that what a label shows is
// judged without the program's reader.
struct Run {
    bool negative = false;
    QList<QByteArray> groups;
    QString separators;
    int exponent = 0;
    qsizetype end = 0; // where the number ends in the text
    bool HasDigits() const
    {
        return std::any_of(groups.begin(), groups.end(), [](const QByteArray& g) { return !g.isEmpty(); });
    }
};

Run ReadRun(const QString& text)
{
    Run run;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        run.negative = text[i++] == u'-';
    QByteArray group;
    while (i < n) {
        const QChar c = text[i];
        if (IsAsciiDigit(c)) {
            group += char(c.unicode());
            ++i;
        } else if (i + 1 < n && IsAsciiDigit(text[i + 1])
            && (c == u'.' || c == u',' || (IsGroupMarkChar(c) && !group.isEmpty()))) {
            run.groups << group;
            run.separators += c;
            group.clear();
            ++i;
        } else {
            break;
        }
    }
    run.groups << group;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        bool negativeExponent = false;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            negativeExponent = text[j++] == u'-';
        int value = 0;
        const qsizetype digits = j;
        while (j < n && IsAsciiDigit(text[j]) && j - digits < 4)
            value = value * 10 + (text[j++].unicode() - '0');
        if (j > digits) {
            run.exponent = negativeExponent ? -value : value;
            i = j;
        }
    }
    run.end = i;
    return run;
}

// The run read with that decimal separator: at most one of it, after every
// other separator, which all are one and the same and set apart groups of
// three after a first group of one to three digits without a leading zero.
std::optional<Decimal> ReadUnder(const Run& run, QChar decimal)
{
    if (!run.HasDigits())
        return std::nullopt;
    const qsizetype at = run.separators.indexOf(decimal);
    if (at >= 0 && (at != run.separators.size() - 1 || run.separators.count(decimal) > 1))
        return std::nullopt;
    const qsizetype whole = at >= 0 ? at + 1 : run.groups.size();
    if (whole > 1) {
        const QByteArray& first = run.groups.front();
        if (first.isEmpty() || first.size() > 3 || first.front() == '0')
            return std::nullopt;
        for (qsizetype k = 1; k < whole; ++k)
            if (run.groups[k].size() != 3 || run.separators[k - 1] != run.separators[0])
                return std::nullopt;
    }
    QByteArray digits;
    for (qsizetype k = 0; k < whole; ++k)
        digits += run.groups[k];
    const QByteArray fraction = at >= 0 ? run.groups.back() : QByteArray();
    return Decimal::Of(run.negative, digits + fraction, int(fraction.size()) - run.exponent);
}

QChar Other(QChar decimal) { return decimal == u',' ? QChar(u'.') : QChar(u','); }

// The decimal separator a value shows by itself: it is a number and nothing
// else, and it reads with one separator as the decimal one but not with the
// other ("4,20", "1.000.000"); none for a code with a leading zero.
QChar Shows(const QString& text)
{
    const QString t = text.trimmed();
    const Run run = ReadRun(t);
    if (run.end != t.size() || run.separators.isEmpty() || !run.HasDigits())
        return QChar();
    const QByteArray& first = run.groups.front();
    if (first.size() > 1 && first.front() == '0')
        return QChar();
    const bool point = ReadUnder(run, u'.').has_value();
    const bool comma = ReadUnder(run, u',').has_value();
    if (point == comma)
        return QChar();
    return point ? QChar(u'.') : QChar(u',');
}

// What a source tells of its numbers' decimal separator, as far as the file
// itself can tell it: declared or shown, shown both ways, or nothing.
struct Convention {
    enum Kind { kKnown, kUndecided, kSession } kind = kSession;
    QChar decimal;
};

// The texts of every value of a text file, as the file holds them.
QStringList TextFileValues(const Source& source);

Convention ConventionOf(const Source& source)
{
    if (source.kind != Kind::kText)
        return {};
    if (source.declareDecimal)
        return { Convention::kKnown, source.decimal };
    bool point = false;
    bool comma = false;
    for (const QString& value : TextFileValues(source)) {
        const QChar shown = Shows(value);
        point = point || shown == u'.';
        comma = comma || shown == u',';
    }
    if (point && comma)
        return { Convention::kUndecided, QChar() };
    if (point || comma)
        return { Convention::kKnown, point ? QChar(u'.') : QChar(u',') };
    return {};
}

QString Formatted(const Decimal& number, const Setup& setup, QChar session)
{
    const QString body = number.Fixed(std::clamp(setup.decimals, 0, 99), session);
    switch (setup.format) {
    case 1:
        return setup.unit + body;
    case 2:
    case 3:
        return body + setup.unit;
    default:
        return body;
    }
}

QString Filtered(const QString& text, const Setup& setup)
{
    if (setup.filter == 0)
        return text;
    QString out;
    for (const QChar c : text) {
        const bool letter = c.isLetter();
        const bool digit = IsAsciiDigit(c);
        bool keep = c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
        switch (setup.filter) {
        case 1:
            keep = keep || letter || c == u' ';
            break;
        case 2:
            keep = keep || digit;
            break;
        case 3:
            keep = keep || letter || digit || c == u' ';
            break;
        case 4:
            keep = keep || setup.allowed.contains(c);
            break;
        case 5:
            keep = keep || digit || c == u'.' || c == u',';
            break;
        default:
            break;
        }
        if (keep)
            out += c;
    }
    return out;
}

// A text file's column of that type word may refuse the value where its
// type cannot hold it: numbers that are more than a sign and digits, in a
// column of numbers; anything in a column of dates or truth values.
bool ColumnMayRefuse(const Source& source, const Value& value)
{
    if (source.kind != Kind::kText || value.kind == Value::kEmpty)
        return false;
    const QString type = source.columnType.toLower();
    static const QStringList wholes { QStringLiteral("long"), QStringLiteral("integer"), QStringLiteral("short"),
        QStringLiteral("byte") };
    static const QStringList reals { QStringLiteral("double"), QStringLiteral("single"), QStringLiteral("currency"),
        QStringLiteral("float") };
    static const QStringList others { QStringLiteral("date"), QStringLiteral("datetime"), QStringLiteral("bit") };
    if (others.contains(type))
        return true;
    if (!wholes.contains(type) && !reals.contains(type))
        return false;
    if (value.kind != Value::kNumber || !value.IsPlainNumber() || value.parts.sign == '+')
        return true;
    if (reals.contains(type))
        return !value.parts.decimals.isEmpty() || value.number.WholeDigits() > 15;
    // A whole number within the type's range is held.
    const bool byte = type == QLatin1String("byte");
    const qint64 limit = byte ? 255 : type == QLatin1String("long") ? 2147483647 : 32767;
    const bool negative = value.number.IsNegative();
    if (!value.parts.decimals.isEmpty() || (negative && byte))
        return true;
    return value.number.Digits().size() > 10 || value.number.Digits().toLongLong() > limit;
}

// The truth value a text file's column of truth values holds for the
// value, where it writes one: the words and the numbers such a column
// takes for true and for false.
std::optional<bool> TruthOf(const Source& source, const Value& value)
{
    if (source.kind != Kind::kText || source.columnType.compare(QLatin1String("bit"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString word = value.written.trimmed().toLower();
    static const QStringList yes { QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("on"), QStringLiteral("1"),
        QStringLiteral("-1") };
    static const QStringList no { QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("off"), QStringLiteral("0") };
    if (yes.contains(word))
        return true;
    if (no.contains(word))
        return false;
    return std::nullopt;
}

QString Quoted(const QString& text, char delimiter)
{
    if (!text.contains(QLatin1Char(delimiter)) && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString EvidenceOf(QChar decimal) { return decimal == u',' ? QStringLiteral("4,20") : QStringLiteral("4.20"); }

QStringList TextFileValues(const Source& source)
{
    QStringList all;
    for (int r = 0; r < int(source.values.size()); ++r) {
        all << RowName(r) << source.values[size_t(r)].written;
        if (source.gainedColumn)
            all << QStringLiteral("x");
        if (source.evidence && r == 0)
            all << EvidenceOf(source.decimal);
    }
    return all;
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString WriteText(const Source& source, const QString& folder, std::vector<Held>* held)
{
    const QString name = source.FileName();
    const QString d(QLatin1Char(source.delimiter));
    QStringList names;
    if (!source.copiesFirst)
        names << QStringLiteral("Row");
    if (source.gainedColumn)
        names << QStringLiteral("Extra");
    names << QStringLiteral("Value");
    if (source.copiesFirst)
        names << QStringLiteral("Row");
    if (source.evidence)
        names << QStringLiteral("Ref");
    QString text;
    if (source.header)
        text += names.join(d) + QStringLiteral("\r\n");
    for (int r = 0; r < int(source.values.size()); ++r) {
        const Value& value = source.values[size_t(r)];
        QStringList fields;
        if (!source.copiesFirst)
            fields << RowName(r);
        if (source.gainedColumn)
            fields << QStringLiteral("x");
        fields << Quoted(value.written, source.delimiter);
        if (source.copiesFirst)
            fields << RowName(r);
        if (source.evidence)
            fields << (r == 0 ? EvidenceOf(source.decimal) : QString());
        text += fields.join(d) + QStringLiteral("\r\n");
        held->push_back({ value.written, false, std::nullopt });
    }
    QString schema = QStringLiteral("[%1]\r\nColNameHeader=%2\r\n").arg(name, source.header ? u"True" : u"False");
    switch (source.delimiter) {
    case ',':
        schema += QStringLiteral("Format=CSVDelimited\r\n");
        break;
    case '\t':
        schema += QStringLiteral("Format=TabDelimited\r\n");
        break;
    default:
        schema += QStringLiteral("Format=Delimited(%1)\r\n").arg(QLatin1Char(source.delimiter));
        break;
    }
    schema += QStringLiteral("CharacterSet=65001\r\n");
    if (source.declareDecimal)
        schema += QStringLiteral("DecimalSymbol=%1\r\n").arg(source.decimal);
    if (!source.columnType.isEmpty()) {
        // The entries name the columns the file had before it gained one.
        schema += source.copiesFirst ? QStringLiteral("Col1=Value %1\r\nCol2=Row Text\r\n").arg(source.columnType)
                                     : QStringLiteral("Col1=Row Text\r\nCol2=Value %1\r\n").arg(source.columnType);
        if (source.evidence)
            schema += QStringLiteral("Col3=Ref Text\r\n");
    }
    if (!WriteBytes(QDir(folder).filePath(QStringLiteral("SCHEMA.INI")), schema.toUtf8()))
        return QStringLiteral("SCHEMA.INI not written");
    if (!WriteBytes(QDir(folder).filePath(name), text.toUtf8()))
        return QStringLiteral("the text file not written");
    return QString();
}

QString XmlEscaped(const QString& text)
{
    QString out = text.toHtmlEscaped();
    return out;
}

// A number cell's value as Excel writes it: the digits, or for a whole
// number that ends in zeros beyond what a double holds, its mantissa and
// exponent ("1.23456789012345E+17").
QString CellNumber(const Decimal& number)
{
    const QByteArray& digits = number.Digits();
    if (number.IsWhole() && digits.size() > 15) {
        QByteArray mantissa = digits;
        while (mantissa.endsWith('0'))
            mantissa.chop(1);
        QString text = number.IsNegative() ? QStringLiteral("-") : QString();
        text += QLatin1Char(mantissa[0]);
        if (mantissa.size() > 1)
            text += u'.' + QString::fromLatin1(mantissa.mid(1));
        return text + QStringLiteral("E+%1").arg(digits.size() - 1);
    }
    return number.Plain(u'.');
}

bool FitsCell(const Value& value)
{
    return value.kind == Value::kNumber && value.IsPlainNumber() && value.number.Significant() <= 15
        && value.number.Scale() <= 6;
}

QString ColumnLetter(int column) { return QString(QChar(u'A' + column)); }

QString WriteWorkbook(const Source& source, const QString& folder, std::vector<Held>* held)
{
    QStringList strings;
    QHash<QString, int> index;
    auto shared = [&](const QString& text) {
        auto found = index.constFind(text);
        if (found != index.constEnd())
            return *found;
        index.insert(text, int(strings.size()));
        strings << text;
        return int(strings.size() - 1);
    };
    QString rows;
    int line = 1;
    auto stringCell = [&](int column, const QString& text) {
        return QStringLiteral("<c r=\"%1%2\" t=\"s\"><v>%3</v></c>").arg(ColumnLetter(column)).arg(line).arg(shared(text));
    };
    const int rowColumn = source.copiesFirst ? 1 : 0;
    const int valueColumn = 1 - rowColumn;
    if (source.header) {
        const QString rowCell = stringCell(rowColumn, QStringLiteral("Row"));
        const QString valueCell = stringCell(valueColumn, QStringLiteral("Value"));
        rows += QStringLiteral("<row r=\"%1\">%2</row>").arg(line).arg(rowColumn == 0 ? rowCell + valueCell : valueCell + rowCell);
        ++line;
    }
    for (int r = 0; r < int(source.values.size()); ++r, ++line) {
        const Value& value = source.values[size_t(r)];
        const QString rowCell = stringCell(rowColumn, RowName(r));
        QString valueCell;
        if (value.kind == Value::kEmpty) {
            held->push_back({});
        } else if (source.numberCells && FitsCell(value)) {
            valueCell = QStringLiteral("<c r=\"%1%2\"><v>%3</v></c>").arg(ColumnLetter(valueColumn)).arg(line).arg(CellNumber(value.number));
            // A number cell among texts is a text: the number as the sheet
            // writes it, with a point.
            held->push_back({ value.number.Plain(u'.'), true, value.number });
        } else {
            valueCell = stringCell(valueColumn, value.written);
            held->push_back({ value.written, false, std::nullopt });
        }
        // Cells stand in the order of their columns.
        rows += QStringLiteral("<row r=\"%1\">%2</row>").arg(line).arg(rowColumn == 0 ? rowCell + valueCell : valueCell + rowCell);
    }
    QString sst = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                 "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                 "count=\"%1\" uniqueCount=\"%1\">")
                      .arg(strings.size());
    for (const QString& s : strings) {
        const bool blanks = s.startsWith(u' ') || s.endsWith(u' ');
        sst += blanks ? QStringLiteral("<si><t xml:space=\"preserve\">%1</t></si>").arg(XmlEscaped(s))
                      : QStringLiteral("<si><t>%1</t></si>").arg(XmlEscaped(s));
    }
    sst += QStringLiteral("</sst>");
    const QString main = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    const QString relations = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    const QString header = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
    const std::vector<std::pair<QByteArray, QString>> parts {
        { "[Content_Types].xml",
            header
                + QStringLiteral(
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/xl/workbook.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                    "<Override PartName=\"/xl/styles.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                    "<Override PartName=\"/xl/sharedStrings.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
                    "</Types>") },
        { "_rels/.rels",
            header
                + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                 "<Relationship Id=\"rId1\" "
                                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                                 "Target=\"xl/workbook.xml\"/></Relationships>") },
        { "xl/workbook.xml",
            header
                + QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets>"
                                 "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
                      .arg(main, relations) },
        { "xl/_rels/workbook.xml.rels",
            header
                + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                 "<Relationship Id=\"rId1\" Type=\"%1/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                 "<Relationship Id=\"rId2\" Type=\"%1/styles\" Target=\"styles.xml\"/>"
                                 "<Relationship Id=\"rId3\" Type=\"%1/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                                 "</Relationships>")
                      .arg(relations) },
        { "xl/styles.xml",
            header
                + QStringLiteral("<styleSheet xmlns=\"%1\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
                                 "</font></fonts><fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
                                 "<borders count=\"1\"><border/></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\"/>"
                                 "</cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" xfId=\"0\"/></cellXfs></styleSheet>")
                      .arg(main) },
        { "xl/worksheets/sheet1.xml",
            header + QStringLiteral("<worksheet xmlns=\"%1\" xmlns:r=\"%2\"><sheetData>%3</sheetData></worksheet>")
                         .arg(main, relations, rows) },
        { "xl/sharedStrings.xml", sst },
    };
    const QString path = QDir(folder).filePath(source.FileName());
    QFile::remove(path);
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return QStringLiteral("libzip could not make the workbook");
    // libzip reads the buffers when the archive is closed.
    std::vector<QByteArray> bytes;
    bytes.reserve(parts.size());
    for (const auto& [name, text] : parts) {
        bytes.push_back(text.toUtf8());
        zip_source_t* part = zip_source_buffer(zip, bytes.back().constData(), zip_uint64_t(bytes.back().size()), 0);
        if (!part || zip_file_add(zip, name.constData(), part, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(part);
            zip_discard(zip);
            return QStringLiteral("libzip could not add %1").arg(QLatin1String(name));
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return QStringLiteral("libzip could not write the workbook");
    }
    return QString();
}

// The text in Windows-1252, as dBASE files of Western programs hold it;
// nothing when a character has no byte there.
std::optional<QByteArray> ToWindows1252(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open("WINDOWS-1252", "UTF-8");
    if (cd == iconv_t(-1))
        return std::nullopt;
    QByteArray out(utf8.size() + 1, '\0');
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char* o = out.data();
    size_t outLeft = size_t(out.size());
    const size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (done == size_t(-1) || inLeft != 0)
        return std::nullopt;
    out.truncate(qsizetype(size_t(out.size()) - outLeft));
    return out;
}

void PutLe(QByteArray& bytes, qsizetype at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// A dBASE table with a ROW and a VALUE field, and a dBASE III memo file
// beside it for an M field, laid out as dBASE writes them.
QString WriteDbase(const Source& source, const QString& folder, std::vector<Held>* held)
{
    const char type = source.dbaseType;
    const bool numeric = type == 'N' || type == 'F';
    const int count = int(source.values.size());
    // The field's texts, and for numbers the width and decimals they need.
    std::vector<QByteArray> fields(source.values.size());
    int decimals = 0;
    for (const Value& value : source.values)
        if (value.kind == Value::kNumber && value.IsPlainNumber())
            decimals = std::max(decimals, value.number.Scale());
    decimals = std::min(decimals, 15);
    int width = numeric ? 1 : type == 'M' ? 10 : 254;
    QByteArray memo(512, '\0');
    quint32 nextBlock = 1;
    for (int r = 0; r < count; ++r) {
        const Value& value = source.values[size_t(r)];
        Held h;
        if (numeric) {
            if (value.kind == Value::kNumber && value.IsPlainNumber()) {
                const QByteArray text = value.number.Fixed(decimals, u'.').toLatin1();
                if (text.size() <= 20) {
                    fields[size_t(r)] = text;
                    width = std::max(width, int(text.size()));
                    // A number field holds the number as text with its
                    // decimals: either is what it holds.
                    h = { QString::fromLatin1(text), true, value.number };
                }
            }
        } else if (value.kind != Value::kEmpty) {
            const std::optional<QByteArray> bytes = ToWindows1252(value.written);
            const bool fits = bytes && (type == 'M' || bytes->size() <= 254);
            if (fits && type == 'M') {
                fields[size_t(r)] = QByteArray::number(nextBlock);
                QByteArray block = *bytes + "\x1a\x1a";
                block += QByteArray((512 - block.size() % 512) % 512, '\0');
                memo += block;
                nextBlock += quint32(block.size() / 512);
                h.text = value.written;
            } else if (fits) {
                fields[size_t(r)] = *bytes;
                h.text = value.written;
            }
        }
        held->push_back(h);
    }
    const int fieldCount = 2;
    const int headerLength = 32 + 32 * fieldCount + 1;
    const int recordLength = 1 + 10 + width;
    QByteArray dbf(headerLength, '\0');
    dbf[0] = char(type == 'M' ? 0x83 : 0x03);
    dbf[1] = char(124);
    dbf[2] = 1;
    dbf[3] = 1;
    PutLe(dbf, 4, quint32(count), 4);
    PutLe(dbf, 8, quint32(headerLength), 2);
    PutLe(dbf, 10, quint32(recordLength), 2);
    dbf[29] = char(0x03); // Windows ANSI
    auto descriptor = [&](int at, const char* name, char fieldType, int size, int places) {
        std::memcpy(dbf.data() + at, name, std::strlen(name));
        dbf[at + 11] = fieldType;
        dbf[at + 16] = char(size);
        dbf[at + 17] = char(places);
    };
    const int rowAt = source.copiesFirst ? 1 + width : 1;
    const int valueAt = source.copiesFirst ? 1 : 11;
    if (source.copiesFirst) {
        descriptor(32, "VALUE", type, width, numeric ? decimals : 0);
        descriptor(64, "ROW", 'C', 10, 0);
    } else {
        descriptor(32, "ROW", 'C', 10, 0);
        descriptor(64, "VALUE", type, width, numeric ? decimals : 0);
    }
    dbf[headerLength - 1] = 0x0D;
    for (int r = 0; r < count; ++r) {
        QByteArray record(recordLength, ' ');
        const QByteArray row = RowName(r).toLatin1();
        std::memcpy(record.data() + rowAt, row.constData(), size_t(row.size()));
        const QByteArray& field = fields[size_t(r)];
        // Numbers and memo blocks stand right-aligned, texts left-aligned.
        const qsizetype at = numeric || type == 'M' ? valueAt + width - field.size() : valueAt;
        std::memcpy(record.data() + at, field.constData(), size_t(field.size()));
        dbf += record;
    }
    dbf += '\x1a';
    if (!WriteBytes(QDir(folder).filePath(source.FileName()), dbf))
        return QStringLiteral("the dBASE file not written");
    if (type == 'M') {
        PutLe(memo, 0, nextBlock, 4);
        if (!WriteBytes(QDir(folder).filePath(QFileInfo(source.FileName()).completeBaseName() + QStringLiteral(".dbt")), memo))
            return QStringLiteral("the memo file not written");
    }
    return QString();
}

QString WriteSqlite(const Source& source, const QString& folder, std::vector<Held>* held)
{
    const QString path = QDir(folder).filePath(source.FileName());
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("SQLite could not make the file");
    }
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, sqlite3_close);
    const QByteArray create = (source.copiesFirst ? QStringLiteral("CREATE TABLE items (Value %1, Row TEXT PRIMARY KEY)")
                                                  : QStringLiteral("CREATE TABLE items (Row TEXT PRIMARY KEY, Value %1)"))
                                  .arg(source.sqlType)
                                  .toUtf8();
    if (sqlite3_exec(db, create.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO items (Row, Value) VALUES (?, ?)", -1, &insert, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    for (int r = 0; r < int(source.values.size()); ++r) {
        const Value& value = source.values[size_t(r)];
        const QByteArray row = RowName(r).toUtf8();
        sqlite3_bind_text(insert, 1, row.constData(), int(row.size()), SQLITE_TRANSIENT);
        const QByteArray written = value.written.toUtf8();
        const QByteArray digits = value.number.Plain(u'.').toLatin1();
        bool asInteger = false;
        const qlonglong whole = digits.toLongLong(&asInteger);
        if (value.kind == Value::kEmpty)
            sqlite3_bind_null(insert, 2);
        else if (source.numberCells && value.kind == Value::kNumber && value.IsPlainNumber() && value.number.IsWhole() && asInteger)
            sqlite3_bind_int64(insert, 2, whole);
        else if (source.numberCells && FitsCell(value))
            sqlite3_bind_double(insert, 2, digits.toDouble());
        else
            sqlite3_bind_text(insert, 2, written.constData(), int(written.size()), SQLITE_TRANSIENT);
        const int stepped = sqlite3_step(insert);
        sqlite3_reset(insert);
        if (stepped != SQLITE_DONE) {
            sqlite3_finalize(insert);
            return QString::fromUtf8(sqlite3_errmsg(db));
        }
    }
    sqlite3_finalize(insert);
    // What the file holds is what SQLite made of each value under its
    // column's affinity: read back by SQLite itself.
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT Row, typeof(Value), Value FROM items", -1, &select, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    std::map<QString, Held> stored;
    while (sqlite3_step(select) == SQLITE_ROW) {
        const QString row = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
        const QByteArray type(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)));
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
        const QString value = text ? QString::fromUtf8(text, sqlite3_column_bytes(select, 2)) : QString();
        Held h;
        if (type == "integer") {
            h.typedNumber = true;
            h.number = ReadUnder(ReadRun(value), u'.');
        } else if (type == "real") {
            // A double holds the shortest decimal that reads back as it, all
            // its digits; SQLite's own text of it keeps only 15.
            char shortest[64];
            const auto end = std::to_chars(shortest, shortest + sizeof shortest, sqlite3_column_double(select, 2),
                std::chars_format::scientific).ptr;
            h.typedNumber = true;
            h.number = ReadUnder(ReadRun(QString::fromLatin1(shortest, end - shortest).toUpper()), u'.');
        } else {
            h.text = value;
        }
        stored[row] = h;
    }
    sqlite3_finalize(select);
    for (int r = 0; r < int(source.values.size()); ++r)
        held->push_back(stored[RowName(r)]);
    return QString();
}

// Answers the questions of a run over records as the operator who prints
// them all does (go on, print that many copies), everything else with its
// default; every message is kept.
class RunAnswers
{
public:
    explicit RunAnswers(QStringList* messages) : m_old(CurrentMessageHandler())
    {
        SetMessageHandler([messages](const MessageRequest& request) {
            if (messages)
                *messages << QString::number(request.stringId) + QLatin1Char(' ') + request.text;
            const unsigned buttons = request.type & 0x0F;
            if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL)
                return int(IDYES);
            return DefaultMessageAnswer(request.type);
        });
    }
    ~RunAnswers() { SetMessageHandler(m_old); }
    RunAnswers(const RunAnswers&) = delete;
    RunAnswers& operator=(const RunAnswers&) = delete;

private:
    MessageHandler m_old;
};


// The print pane as a run over records meets it: its data-entry panel puts
// each record's fields into the elements that show them; what the value's
// text then shows is noted by the record's row.
struct RecordHost : CPrintRun::Host {
    QString rowField;
    CText* value = nullptr;
    CElement* barcode = nullptr;
    std::map<QString, QString> shown;
    void ShowRecord(bool) override
    {
        for (int i = 0; i < g_ElementList.GetCount(); ++i) {
            CElement* element = g_ElementList.GetAt(i);
            if (element->GetSourceKind() == kSourceDatabase)
                g_DataTree.SetInputValue(element, g_DatabaseLink.GetFieldText(element->GetSourceName()), kSourceDatabase,
                    element->GetSourceName(), 1);
        }
        if (value)
            shown[g_DatabaseLink.GetFieldText(rowField)] = value->m_text;
        if (barcode)
            shown[g_DatabaseLink.GetFieldText(rowField)] = barcode->GetValue();
    }
};

bool IsAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

QString Shown(const QString& text)
{
    QString out = text.left(120);
    out.replace(QChar(kNoBreakSpace), QStringLiteral("<NBSP>"));
    out.replace(QChar(kNarrowNoBreakSpace), QStringLiteral("<NNBSP>"));
    return u'"' + out + (text.size() > 120 ? QStringLiteral("...\"") : QStringLiteral("\""));
}
} // namespace

// ---- Decimal ----------------------------------------------------------------

Decimal Decimal::Of(bool negative, const QByteArray& digits, int scale)
{
    Decimal d;
    QByteArray all = digits;
    if (scale < 0) {
        all += Zeros(-scale);
        scale = 0;
    }
    qsizetype lead = 0;
    while (lead < all.size() && all[lead] == '0')
        ++lead;
    all.remove(0, lead);
    while (scale > 0 && all.endsWith('0')) {
        all.chop(1);
        --scale;
    }
    if (all.isEmpty()) {
        return d;
    }
    d.m_negative = negative;
    d.m_digits = all;
    d.m_scale = scale;
    return d;
}

int Decimal::Significant() const
{
    if (IsZero())
        return 0;
    QByteArray digits = m_digits;
    while (digits.endsWith('0'))
        digits.chop(1);
    return int(digits.size());
}

int Decimal::WholeDigits() const { return std::max(1, int(m_digits.size()) - m_scale); }

QString Decimal::Fixed(int decimals, QChar point) const
{
    QByteArray digits = m_digits;
    if (m_scale <= decimals) {
        digits += Zeros(decimals - m_scale);
    } else {
        const int drop = m_scale - decimals;
        if (digits.size() <= drop)
            digits.prepend(Zeros(drop - digits.size() + 1));
        const bool up = digits[digits.size() - drop] >= '5';
        digits.chop(drop);
        if (up)
            Increment(digits);
    }
    if (digits.size() <= decimals)
        digits.prepend(Zeros(decimals - digits.size() + 1));
    while (digits.size() > decimals + 1 && digits.front() == '0')
        digits.remove(0, 1);
    QString text = QString::fromLatin1(digits.left(digits.size() - decimals));
    if (decimals > 0)
        text += point + QString::fromLatin1(digits.right(decimals));
    // As a decimal library quantizes: a number below nothing keeps its sign
    // where it rounds to zero ("-0.45" to no decimals is "-0"); zero itself
    // has none.
    return m_negative && !IsZero() ? u'-' + text : text;
}

QString Decimal::Plain(QChar point) const { return Fixed(m_scale, point); }

// ---- Values -----------------------------------------------------------------

Value Value::Text(const QString& text)
{
    Value v;
    v.kind = text.isEmpty() ? kEmpty : kText;
    v.written = text;
    return v;
}

Value Value::Date(const QDate& date, bool german)
{
    Value v = Text(date.toString(german ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("yyyy-MM-dd")));
    v.date = date;
    return v;
}

Value Value::Number(const NumberParts& parts)
{
    Value v;
    v.kind = kNumber;
    v.parts = parts;
    QString whole = QString::fromLatin1(parts.whole);
    const bool grouped = !parts.group.isNull() && whole.size() >= 4 && whole[0] != u'0';
    if (grouped)
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, parts.group);
    if (!grouped)
        v.parts.group = QChar();
    QString written = parts.sign ? QString(QLatin1Char(parts.sign)) : QString();
    written += whole;
    if (!parts.decimals.isEmpty())
        written += parts.decimal + QString::fromLatin1(parts.decimals);
    int exponent = 0;
    if (parts.exponent) {
        written += QLatin1Char(parts.exponentLetter);
        if (parts.exponentSign)
            written += QLatin1Char(parts.exponentSign);
        written += QString::number(parts.exponentValue).rightJustified(2, u'0');
        exponent = parts.exponentSign == '-' ? -parts.exponentValue : parts.exponentValue;
    }
    written += parts.unit;
    v.written = written;
    v.number = Decimal::Of(parts.sign == '-', parts.whole + parts.decimals, int(parts.decimals.size()) - exponent);
    return v;
}

bool Value::IsPlainNumber() const
{
    if (kind != kNumber || !parts.unit.isEmpty() || !parts.group.isNull() || parts.exponent || parts.whole.isEmpty())
        return false;
    return parts.whole == "0" || parts.whole.front() != '0';
}

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::kText:
        return "text file";
    case Kind::kWorkbook:
        return "workbook";
    case Kind::kDbase:
        return "dBASE file";
    case Kind::kSqlite:
        return "SQLite file";
    }
    return "";
}

QString Source::FileName() const
{
    switch (kind) {
    case Kind::kText:
        return QStringLiteral("values.csv");
    case Kind::kWorkbook:
        return QStringLiteral("values.xlsx");
    case Kind::kDbase:
        return QStringLiteral("values.dbf");
    case Kind::kSqlite:
        return QStringLiteral("values.db");
    }
    return QString();
}

QString Source::Table() const
{
    switch (kind) {
    case Kind::kText:
        return QStringLiteral("values#csv");
    case Kind::kWorkbook:
        return QStringLiteral("Sheet1$");
    case Kind::kDbase:
        return QStringLiteral("values");
    case Kind::kSqlite:
        return QStringLiteral("items");
    }
    return QString();
}

QString Source::ValueField() const
{
    const bool named = header || (kind == Kind::kText && !columnType.isEmpty()) || kind == Kind::kDbase || kind == Kind::kSqlite;
    if (named)
        return kind == Kind::kDbase ? QStringLiteral("VALUE") : QStringLiteral("Value");
    if (copiesFirst)
        return QStringLiteral("F1");
    return kind == Kind::kText && gainedColumn ? QStringLiteral("F3") : QStringLiteral("F2");
}

QString Source::RowField() const
{
    const bool named = header || (kind == Kind::kText && !columnType.isEmpty()) || kind == Kind::kDbase || kind == Kind::kSqlite;
    if (named)
        return kind == Kind::kDbase ? QStringLiteral("ROW") : QStringLiteral("Row");
    return copiesFirst ? QStringLiteral("F2") : QStringLiteral("F1");
}

int Source::SourceKindCode() const
{
    switch (kind) {
    case Kind::kText:
        return kSourceKindText;
    case Kind::kWorkbook:
        return kSourceKindExcel;
    case Kind::kDbase:
        return 2;
    case Kind::kSqlite:
        return kSourceKindAccess;
    }
    return kSourceKindText;
}

QString RowName(int record) { return QStringLiteral("R%1").arg(record + 1, 2, 10, QLatin1Char('0')); }

QString WriteSource(const Source& source, const QString& folder, QString* why, std::vector<Held>* held)
{
    held->clear();
    QString error;
    switch (source.kind) {
    case Kind::kText:
        error = WriteText(source, folder, held);
        break;
    case Kind::kWorkbook:
        error = WriteWorkbook(source, folder, held);
        break;
    case Kind::kDbase:
        error = WriteDbase(source, folder, held);
        break;
    case Kind::kSqlite:
        error = WriteSqlite(source, folder, held);
        break;
    }
    if (why)
        *why = error;
    return error.isEmpty() ? QDir(folder).filePath(source.FileName()) : QString();
}

// ---- Set-ups ----------------------------------------------------------------

QString Setup::Name() const
{
    if (copies)
        return QStringLiteral("the copies of the first field");
    if (gs1)
        return QStringLiteral("the SSCC (00) of a GS1-128 barcode");
    if (format == 0)
        return filter == 4 ? QStringLiteral("filter 4 (%1)").arg(allowed) : QStringLiteral("filter %1").arg(filter);
    return QStringLiteral("format %1, %2 decimals, unit \"%3\"").arg(format).arg(decimals).arg(unit);
}

std::vector<Setup> DesignerSetups()
{
    std::vector<Setup> setups;
    for (int filter = 0; filter <= 5; ++filter)
        setups.push_back({ filter, filter == 4 ? QStringLiteral("0123456789-ABC") : QString(), 0, 2, QString() });
    setups.push_back({ 5, QString(), 1, 2, QStringLiteral("EUR ") });
    setups.push_back({ 5, QString(), 1, 0, QStringLiteral("EUR ") });
    setups.push_back({ 5, QString(), 2, 3, QStringLiteral("Kg") });
    setups.push_back({ 5, QString(), 3, 3, QStringLiteral("lb") });
    setups.push_back({ 5, QString(), 4, 2, QString() });
    return setups;
}

Setup CopiesSetup()
{
    Setup setup;
    setup.copies = true;
    return setup;
}

Setup Gs1Setup()
{
    Setup setup;
    setup.gs1 = true;
    return setup;
}

void ApplySetup(CText& text, const Setup& setup)
{
    text.m_numberFormat = setup.format;
    text.m_charFilter = setup.format != 0 ? 5 : setup.filter;
    text.m_allowedChars = setup.allowed;
    text.m_decimals = setup.decimals;
    text.m_unitSymbol = setup.unit;
    text.m_minorUnitSymbol.clear();
    text.m_useMinorUnit = false;
    if (setup.format != 0) {
        text.m_prefix.clear();
        text.m_suffix.clear();
        text.m_textTransform = 0;
        text.m_maxLines = 1;
    }
    text.ApplyProperties();
}

// ---- The check ---------------------------------------------------------------

namespace
{
// The numbers a record's value may be read as, as far as its source tells
// which separator its numbers are written with; whether its record may or
// must be refused for it.
struct Readings {
    std::vector<Decimal> numbers;
    bool mayRefuse = false;
    bool mustRefuse = false;
};

Readings NumberReadings(const Source& source, const Value& value, const Held& held, const QString& text, QChar session)
{
    Readings readings;
    if (held.typedNumber && held.number) {
        readings.numbers.push_back(*held.number);
        return readings;
    }
    const Run run = ReadRun(text);
    const std::optional<Decimal> point = ReadUnder(run, u'.');
    const std::optional<Decimal> comma = ReadUnder(run, u',');
    const Convention convention = ConventionOf(source);
    std::vector<Decimal>& numbers = readings.numbers;
    if (convention.kind == Convention::kKnown) {
        if (auto r = ReadUnder(run, convention.decimal))
            numbers.push_back(*r);
    } else if (convention.kind == Convention::kSession && run.separators == QString(session)) {
        // The session's own separator alone is its decimal separator.
        if (auto r = ReadUnder(run, session))
            numbers.push_back(*r);
    } else {
        if (point)
            numbers.push_back(*point);
        if (comma && !(point && *comma == *point))
            numbers.push_back(*comma);
        // A number that reads two ways where nothing tells which is meant.
        readings.mayRefuse = numbers.size() == 2;
        // A text of a source that shows no separator of its own for its
        // texts (a dBASE C field, a workbook's or an SQLite text) is read in
        // the session's form: one written with the other separator may be
        // refused with its record named, never read as another number.
        if (source.kind != Kind::kText && !run.separators.isEmpty() && run.separators != QString(session))
            readings.mayRefuse = true;
    }
    // A separator before any digit ("+,0", ".5") is a form the program may
    // take for no number, and refuse with its record named.
    static const QRegularExpression bareSeparator(QStringLiteral("^\\s*[+-]?\\s*[.,]"));
    if (bareSeparator.match(text).hasMatch())
        readings.mayRefuse = true;
    readings.mustRefuse = !run.HasDigits() || (numbers.empty() && value.kind != Value::kNumber);
    // What the value means is always right.
    if (value.kind == Value::kNumber && text == value.written)
        numbers.push_back(value.number);
    return readings;
}
} // namespace

QString Check(const Source& source, const std::vector<Held>& held, int record, const Setup& setup, QChar session,
    const Outcome& outcome)
{
    const Value& value = source.values[size_t(record)];
    const Held& h = held[size_t(record)];
    const QString text = h.typedNumber && h.number ? h.number->Plain(session) : h.text;
    QStringList texts;
    bool mayRefuse = ColumnMayRefuse(source, value);
    bool mustRefuse = false;
    if (setup.gs1) {
        // An SSCC is 18 digits whose last is the check digit of the others;
        // any other value is refused, one whose check digit is wrong too.
        const QString digits = text.trimmed() == text ? text : QString();
        const bool eighteen = digits.size() == 18 && std::all_of(digits.begin(), digits.end(), IsAsciiDigit);
        if (text.isEmpty()) {
            texts << QString();
            mayRefuse = true;
        } else if (!eighteen) {
            mustRefuse = true;
        } else {
            int sum = 0;
            for (int i = 0; i < 17; ++i)
                sum += (digits[i].unicode() - '0') * (i % 2 == 0 ? 3 : 1);
            if ((10 - sum % 10) % 10 != digits[17].unicode() - '0')
                mustRefuse = true;
            else
                texts << QStringLiteral("00") + digits;
        }
    } else if (setup.copies) {
        // A record's copies are a whole number of labels; a value that is
        // none skips its record. More than one print makes prints that most,
        // asked with the record's own value named (the operator says yes).
        const Readings readings = text.trimmed().isEmpty() ? Readings() : NumberReadings(source, value, h, text, session);
        bool other = readings.mayRefuse;
        for (const Decimal& n : readings.numbers) {
            if (n.IsWhole() && !n.IsNegative() && !n.IsZero())
                texts << (n.WholeDigits() <= 4 ? n.Plain(u'.') : QStringLiteral("9999"));
            else
                other = true;
        }
        mustRefuse = texts.isEmpty();
        mayRefuse = mayRefuse || other;
    } else if (setup.format == 0) {
        texts << Filtered(text, setup);
        if (h.typedNumber && !h.text.isEmpty())
            texts << Filtered(h.text, setup);
        // A column of dates holds dates, which show as the session writes
        // them.
        if (value.date.isValid() && h.text == value.written)
            texts << Filtered(QLocale().toString(value.date, QLocale::ShortFormat), setup);
        // A column of truth values holds truth values, which show as "TRUE"
        // or "FALSE" whatever word or number wrote them.
        if (const std::optional<bool> truth = TruthOf(source, value))
            texts << Filtered(*truth ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), setup);
    } else if (text.trimmed().isEmpty()) {
        texts << QString();
    } else {
        const Readings readings = NumberReadings(source, value, h, text, session);
        // A text that is no number is no amount; one that begins like a
        // number ("2026-12-17") may be read by its beginning, as a number
        // with a unit after it is.
        mayRefuse = mayRefuse || readings.mayRefuse || value.kind == Value::kText;
        mustRefuse = readings.mustRefuse;
        for (const Decimal& reading : readings.numbers)
            texts << Formatted(reading, setup, session);
        // A date a column of dates holds shows as the session writes it,
        // and that text may be read by its beginning too.
        if (value.date.isValid() && h.text == value.written) {
            const QString shown = QLocale().toString(value.date, QLocale::ShortFormat);
            for (const Decimal& reading : NumberReadings(source, Value::Text(shown), h, shown, session).numbers)
                texts << Formatted(reading, setup, session);
        }
    }
    texts.removeDuplicates();
    const QString where = QStringLiteral("%1 of %2 (%3) under %4 in a '%5' session")
                              .arg(Shown(value.written), RowName(record), QLatin1String(KindName(source.kind)),
                                  setup.Name(), session);
    if (outcome.refused) {
        if (!mayRefuse && !mustRefuse)
            return QStringLiteral("%1: refused where %2 prints: %3").arg(where, Shown(texts.value(0)), outcome.message.left(300));
        static const QRegularExpression place(QStringLiteral("Record (\\d+)\\b"));
        bool named = outcome.message.contains(RowName(record));
        for (const auto& match : place.globalMatch(outcome.message))
            named = named || match.captured(1).toInt() == record + 1;
        if (!named)
            return QStringLiteral("%1: refused without naming its record: %2").arg(where, outcome.message.left(300));
        return QString();
    }
    if (mustRefuse)
        return QStringLiteral("%1: printed %2 where its record is to be refused").arg(where, Shown(outcome.shown));
    if (!texts.contains(outcome.shown)) {
        QStringList expected;
        for (const QString& t : texts)
            expected << Shown(t);
        return QStringLiteral("%1: printed %2 where %3 prints").arg(where, Shown(outcome.shown), expected.join(QStringLiteral(" or ")));
    }
    // The job's field holds the shown text; a text that is plain ASCII byte
    // for byte (the printer's own character set is another door).
    if (outcome.fieldPrinted != !outcome.shown.isEmpty())
        return QStringLiteral("%1: the job %2 a field for %3").arg(where, outcome.fieldPrinted ? u"holds" : u"lacks", Shown(outcome.shown));
    if (outcome.fieldPrinted && IsAscii(outcome.shown) && outcome.field != outcome.shown.toLatin1())
        return QStringLiteral("%1: the job's field holds %2 where the text shows %3")
            .arg(where, Shown(QString::fromLatin1(outcome.field)), Shown(outcome.shown));
    return QString();
}

// ---- The program's doors -------------------------------------------------------

QString LinkSource(const Source& source, const QString& path)
{
    QStringList messages;
    RunAnswers answers(&messages);
    CDatabaseLink& link = g_DatabaseLink;
    link.Close();
    link.m_mode = -1;
    link.SetKind(source.SourceKindCode());
    link.m_fieldSchema.clear();
    link.m_keyField.clear();
    link.m_firstFieldCopies = false;
    link.m_header = source.header;
    link.m_excelHeader = source.header;
    if (!link.Connect(path, true))
        return QStringLiteral("not connected: ") + messages.join(QLatin1Char('\n'));
    QString table = source.Table();
    link.GetFileTableName(table);
    if (!link.OpenTable(table))
        return QStringLiteral("no table %1: ").arg(table) + messages.join(QLatin1Char('\n'));
    link.m_mode = 0;
    if (link.OpenRecordset() != int(source.values.size()))
        return QStringLiteral("%1 records where %2 were written: ")
                   .arg(link.GetRecordCount())
                   .arg(source.values.size())
            + messages.join(QLatin1Char('\n'));
    return QString();
}

QList<QByteArray> DecodedJobFields(const QByteArray& job)
{
    QList<QByteArray> fields;
    static const QRegularExpression field(QStringLiteral("(?:\\^FH(.))?\\^FD(.*?)\\^FS"),
        QRegularExpression::DotMatchesEverythingOption);
    // Latin-1 keeps every byte as one character.
    const QString text = QString::fromLatin1(job);
    for (const auto& match : field.globalMatch(text)) {
        const QString escape = match.captured(1);
        const QByteArray data = match.captured(2).toLatin1();
        if (escape.isEmpty()) {
            fields << data;
            continue;
        }
        const char indicator = escape[0].toLatin1();
        QByteArray out;
        for (qsizetype i = 0; i < data.size(); ++i) {
            bool ok = false;
            if (data[i] == indicator && i + 2 < data.size()) {
                const int byte = data.mid(i + 1, 2).toInt(&ok, 16);
                if (ok) {
                    out += char(byte);
                    i += 2;
                    continue;
                }
            }
            out += data[i];
        }
        fields << out;
    }
    return fields;
}

std::vector<Outcome> PrintAllRecords(const Source& source, const Setup& setup, const CSignData& document,
    const QString& folder, QStringList* messages, const std::function<void(CText&)>& setUp)
{
    g_ElementList.DeleteAll();
    g_VariableList.DeleteAll();
    CText* row = NewPrinterText(100, kSourceDatabase, QStringLiteral("RowText"), source.RowField());
    g_ElementList.AddElement(row);
    CText* value = nullptr;
    CElement* barcode = nullptr;
    if (setup.gs1) {
        auto* code = new CEan128;
        barcode = code;
        code->m_barHeight = 100;
        code->m_barOrigin = QPoint(100, 300);
        code->m_sourceKind = kSourceDatabase;
        code->m_sourceName = source.ValueField();
        code->m_prefix = QStringLiteral("00");
        code->SetName(QStringLiteral("Pallet"));
        code->Rebuild();
        g_ElementList.AddElement(code);
    } else if (!setup.copies) {
        value = NewPrinterText(300, kSourceDatabase, QStringLiteral("ValueText"), source.ValueField());
        g_ElementList.AddElement(value);
        if (setUp)
            setUp(*value);
        else
            ApplySetup(*value, setup);
    }
    g_DatabaseLink.m_firstFieldCopies = setup.copies;
    g_DataTree.Rebuild();

    QDir dir(folder);
    for (const QString& old : dir.entryList({ QStringLiteral("*.prn") }, QDir::Files))
        dir.remove(old);
    const QString output = dir.filePath(QStringLiteral("job.prn"));
    CPrinterBase::SetOutputFileDialog([output](QString& path) {
        path = output;
        return true;
    });
    RecordHost host;
    host.m_fileOutput = true;
    host.rowField = source.RowField();
    host.value = value;
    host.barcode = barcode;
    QStringList said;
    {
        RunAnswers answers(&said);
        CPrintRun run(&document, &host);
        run.EnterPrintMode();
        run.PrintAllRecords();
        run.LeavePrintMode();
    }
    CPrinterBase::SetOutputFileDialog(nullptr);
    g_DatabaseLink.m_firstFieldCopies = false;
    if (messages)
        *messages << said;

    // Each record's job by the row its first field prints, and its copies.
    std::map<QString, QList<QByteArray>> jobs;
    std::map<QString, QString> copies;
    static const QRegularExpression quantity(QStringLiteral("\\^PQ(\\d+)"));
    for (const QString& name : dir.entryList({ QStringLiteral("*.prn") }, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The stored part of the label holds fields of its own: the record's
        // fields follow its row.
        const QByteArray job = file.readAll();
        const QList<QByteArray> fields = DecodedJobFields(job);
        static const QRegularExpression rowName(QStringLiteral("^R\\d\\d$"));
        for (qsizetype i = 0; i < fields.size(); ++i)
            if (rowName.match(QString::fromLatin1(fields[i])).hasMatch()) {
                jobs[QString::fromLatin1(fields[i])] = fields.mid(i + 1);
                copies[QString::fromLatin1(fields[i])] = quantity.match(QString::fromLatin1(job)).captured(1);
                break;
            }
    }
    std::vector<Outcome> outcomes(source.values.size());
    for (int r = 0; r < int(source.values.size()); ++r) {
        Outcome& outcome = outcomes[size_t(r)];
        const auto job = jobs.find(RowName(r));
        if (job == jobs.end()) {
            outcome.refused = true;
            outcome.message = said.join(QLatin1Char('\n'));
            continue;
        }
        if (setup.gs1) {
            // The symbol's data as the barcode holds it when the record
            // printed; the printer model draws this symbol as a picture.
            outcome.shown = host.shown[RowName(r)];
            outcome.field = outcome.shown.toLatin1();
            outcome.fieldPrinted = !outcome.shown.isEmpty();
            continue;
        }
        if (setup.copies) {
            outcome.shown = copies[RowName(r)];
            outcome.field = outcome.shown.toLatin1();
            outcome.fieldPrinted = true;
            continue;
        }
        outcome.shown = host.shown[RowName(r)];
        QByteArrayList lines(job->second.begin(), job->second.end());
        outcome.field = lines.join('\n');
        outcome.fieldPrinted = !lines.isEmpty();
    }
    g_ElementList.DeleteAll();
    g_DataTree.RemoveAll();
    return outcomes;
}

std::vector<Outcome> ElementOutcomes(const Source& source, const std::vector<Setup>& setups, int record)
{
    std::vector<Outcome> outcomes(setups.size());
    CDatabaseLink& link = g_DatabaseLink;
    const QString row = RowName(record);
    bool found = link.MoveFirst();
    while (found && link.GetFieldText(source.RowField()) != row)
        found = link.MoveNext();
    if (!found) {
        for (Outcome& outcome : outcomes) {
            outcome.refused = true;
            outcome.message = QStringLiteral("no record %1").arg(row);
        }
        return outcomes;
    }
    const QString field = source.ValueField();
    for (size_t s = 0; s < setups.size(); ++s) {
        std::unique_ptr<CText> text(NewPrinterText(300, kSourceDatabase, QStringLiteral("ValueText"), field));
        ApplySetup(*text, setups[s]);
        text->SetInputValue(link.GetFieldText(field), kSourceDatabase, field, 1);
        QStringList said;
        bool prepared = false;
        {
            RunAnswers answers(&said);
            prepared = text->PrepareLabel();
        }
        Outcome& outcome = outcomes[s];
        outcome.refused = !prepared;
        // The element alone does not know the record; the run names it.
        outcome.message = row + QLatin1Char(' ') + said.join(QLatin1Char('\n'));
        outcome.shown = text->m_text;
        outcome.fieldPrinted = !outcome.shown.isEmpty();
        outcome.field = outcome.shown.toLatin1();
    }
    return outcomes;
}

// ---- From a fuzzer's bytes ----------------------------------------------------------

namespace
{
class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) { }
    int Take(int range)
    {
        if (m_at >= m_size || range <= 1)
            return 0;
        return m_data[m_at++] % range;
    }
    bool Flag() { return Take(2) == 1; }
    template <class T> const T& Pick(const std::vector<T>& from) { return from[size_t(Take(int(from.size())))]; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

QByteArray DigitsFrom(Bytes& bytes, int count)
{
    QByteArray digits;
    for (int i = 0; i < count; ++i)
        digits += char('0' + bytes.Take(10));
    return digits;
}

Value TextFrom(Bytes& bytes)
{
    switch (bytes.Take(6)) {
    case 0: {
        const int day = 1 + bytes.Take(28);
        const int month = 1 + bytes.Take(12);
        return Value::Date(QDate(2026, month, day), bytes.Flag());
    }
    case 1: {
        // A text longer than a short text column holds.
        QString text;
        const int words = 30 + bytes.Take(40);
        for (int i = 0; i < words; ++i)
            text += (i ? QStringLiteral(" ") : QString()) + QStringLiteral("Wort%1").arg(bytes.Take(100));
        return Value::Text(text);
    }
    default: {
        static const QString letters = QStringLiteral("abcXYZ\u00fc\u00c4");
        static const QString others = QStringLiteral("0123456789 .,;-'\"^~_<>&\u00a0\u202f%");
        QString text(letters[bytes.Take(int(letters.size()))]);
        const int length = bytes.Take(12);
        for (int i = 0; i < length; ++i)
            text += bytes.Flag() ? letters[bytes.Take(int(letters.size()))] : others[bytes.Take(int(others.size()))];
        while (text.endsWith(u' ') || text.endsWith(QChar(kNoBreakSpace)) || text.endsWith(QChar(kNarrowNoBreakSpace)))
            text.chop(1);
        return Value::Text(text);
    }
    }
}

Value NumberFrom(Bytes& bytes, QChar decimal)
{
    NumberParts parts;
    parts.sign = "\0\0-+"[bytes.Take(4)];
    // Codes of 18 and 20 digits, codes with leading zeros, amounts.
    static const std::vector<int> lengths { 0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 9, 12, 15, 16, 18, 20 };
    const int length = bytes.Pick(lengths);
    parts.whole = DigitsFrom(bytes, length);
    if (!parts.whole.isEmpty() && parts.whole.front() == '0' && parts.whole.size() > 1 && bytes.Take(3) != 0)
        parts.whole[0] = char('1' + bytes.Take(9));
    const int decimals = bytes.Take(7);
    parts.decimals = DigitsFrom(bytes, parts.whole.isEmpty() && decimals == 0 ? 1 : decimals);
    parts.decimal = decimal;
    const std::vector<QChar> groups { QChar(), QChar(), Other(decimal), QChar(u' '), QChar(kNoBreakSpace),
        QChar(kNarrowNoBreakSpace), QChar(u'\'') };
    parts.group = bytes.Pick(groups);
    if (bytes.Take(6) == 0) {
        parts.exponent = true;
        parts.exponentLetter = bytes.Flag() ? 'e' : 'E';
        parts.exponentSign = "\0+-"[bytes.Take(3)];
        parts.exponentValue = bytes.Take(25);
    }
    static const std::vector<QString> units { QString(), QString(), QString(), QStringLiteral(" EUR"),
        QStringLiteral(" kg"), QStringLiteral("EUR"), QStringLiteral(" %") };
    parts.unit = bytes.Pick(units);
    return Value::Number(parts);
}
} // namespace

Source SourceFromBytes(const uint8_t* data, size_t size, int* setupIndex)
{
    Bytes bytes(data, size);
    Source source;
    source.kind = Kind(bytes.Take(4));
    // After the texts' set-ups the records' copies and a GS1-128 barcode.
    *setupIndex = bytes.Take(int(DesignerSetups().size()) + 2);
    source.decimal = bytes.Flag() ? QChar(u',') : QChar(u'.');
    source.header = bytes.Take(4) != 0;
    source.delimiter = std::vector<char> { ';', ',', '\t' }[size_t(bytes.Take(3))];
    static const std::vector<QString> types { QString(), QString(), QStringLiteral("Text"), QStringLiteral("Memo"),
        QStringLiteral("LongChar"), QStringLiteral("Long"), QStringLiteral("Integer"), QStringLiteral("Short"),
        QStringLiteral("Byte"), QStringLiteral("Double"), QStringLiteral("Single"), QStringLiteral("Currency"),
        QStringLiteral("Decimal"), QStringLiteral("Date"), QStringLiteral("Bit"), QStringLiteral("Float"),
        QStringLiteral("Char") };
    source.columnType = bytes.Pick(types);
    source.declareDecimal = bytes.Take(3) == 0;
    source.gainedColumn = source.header && bytes.Take(6) == 0;
    source.copiesFirst = (*setupIndex == int(DesignerSetups().size()));
    source.gainedColumn = source.gainedColumn && !source.copiesFirst;
    source.evidence = bytes.Flag();
    source.numberCells = bytes.Take(4) != 0;
    source.dbaseType = "CMNF"[bytes.Take(4)];
    static const std::vector<QString> sqlTypes { QStringLiteral("TEXT"), QStringLiteral("INTEGER"),
        QStringLiteral("REAL"), QStringLiteral("NUMERIC"), QString(), QStringLiteral("VARCHAR(40)"), QStringLiteral("DATE") };
    source.sqlType = bytes.Pick(sqlTypes);
    const int count = 1 + bytes.Take(8);
    for (int i = 0; i < count; ++i) {
        const int kind = bytes.Take(10);
        source.values.push_back(kind == 0 ? Value::Empty() : kind <= 2 ? TextFrom(bytes) : NumberFrom(bytes, source.decimal));
    }
    return source;
}
} // namespace valuedoors
