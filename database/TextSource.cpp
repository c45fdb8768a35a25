// Text sources of the database link: the table name of folder-based kinds,
// the file's section of SCHEMA.INI, and the field list with type words.

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "database/DatabaseLink.h"
#include "model/Helpers.h"
#include "platform/Ansi.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/IniFile.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"

namespace {
// Data files read with the link's own settings laid over their section in
// memory, because the section on disk does not hold them: the text sources of
// labels opened this session (opening a label writes nothing) and the files
// whose section could not be written. A file leaves the set when a write of
// its section succeeds. Shared by every link (copies of the label's link read
// the same file).
QSet<QString>& SectionsInMemory()
{
    static QSet<QString> files;
    return files;
}
QSet<QString>& ToldUnwritten()
{
    static QSet<QString> files;
    return files;
}

QString TypeWordOfSchema(const QString& word) { return word.isEmpty() ? QStringLiteral("Text") : word; }

// Column names as a message lists them: each in quotes with its tabs shown
// (a line split by another delimiter is one long name), a long one cut
// short, and not more of them than a message can hold.
QString ColumnList(const QStringList& names)
{
    constexpr int kShownNames = 30;
    constexpr int kShownLength = 40;
    QStringList shown;
    for (const QString& name : names.mid(0, kShownNames)) {
        QString text = name;
        text.replace(QLatin1Char('\t'), QStringLiteral("<Tab>"));
        if (text.size() > kShownLength)
            text = text.left(kShownLength) + QStringLiteral("...");
        shown << QLatin1Char('"') + text + QLatin1Char('"');
    }
    if (names.size() > kShownNames)
        shown << QStringLiteral("...");
    return shown.join(QStringLiteral(", "));
}
}

bool CDatabaseLink::GetFileTableName(QString& name) const
{
    if (!GetKind().folderBased)
        return false;
    const QString file = QFileInfo(MapStoredPath(m_fileName)).fileName();
    if (m_sourceKind == kSourceKindText) {
        name = TextTableName(file);
    } else {
        const qsizetype dot = file.indexOf(QLatin1Char('.'));
        name = dot < 0 ? file : file.left(dot);
    }
    return true;
}

DbTextFormat CDatabaseLink::GetTextFormat() const
{
    DbTextFormat format;
    format.delimiter = m_delimiter;
    format.charSet = m_charSet == 2 ? 2 : m_charSet != 0 ? 1 : 0;
    format.header = m_header;
    format.maxScanRows = 25;
    for (const auto& f : m_fieldSchema)
        format.columns << DbTextColumn{f.name, TypeWordOfSchema(f.type), 0};
    return format;
}

bool CDatabaseLink::ReadSchemaIni()
{
    if (m_fileName.isEmpty())
        return false;
    const QFileInfo info(MapStoredPath(m_fileName));
    const QString section = info.fileName();
    CIniFile ini;
    if (!LoadSchemaIni(ini, SchemaIniPath(info.absolutePath())))
        return false;
    // The profile functions give at most 255 characters; every comparison
    // is exact, so only a section as WriteSchemaIni writes it is taken.
    auto value = [&](const char* key) { return ini.GetString(section, QString::fromLatin1(key)).left(255); };
    bool header;
    const QString h = value("ColNameHeader");
    if (h == QLatin1String("True"))
        header = true;
    else if (h == QLatin1String("False"))
        header = false;
    else
        return false;
    char delimiter;
    const QString f = value("Format");
    if (f == QLatin1String("TabDelimited"))
        delimiter = '\t';
    else if (f == QLatin1String("CSVDelimited"))
        delimiter = ',';
    else if (f.size() == 12 && f.startsWith(QLatin1String("Delimited(")))
        delimiter = AnsiByte(f[10]);
    else
        return false;
    int charSet;
    const QString c = value("CharacterSet");
    if (c == QLatin1String("ANSI"))
        charSet = 0;
    else if (c == QLatin1String("OEM"))
        charSet = 1;
    else if (c == QLatin1String("65001"))
        charSet = 2;
    else
        return false;
    m_header = header;
    m_delimiter = delimiter;
    m_charSet = charSet;
    m_fieldSchema.clear();
    return true;
}

bool CDatabaseLink::LoadSchemaIni(CIniFile& ini, const QString& iniPath, QString* error) const
{
    if (const auto draft = m_schemaDrafts.constFind(iniPath); draft != m_schemaDrafts.cend()) {
        ini = *draft;
        return true;
    }
    return ini.Load(iniPath, error);
}

bool CDatabaseLink::EditSchemaIni(CIniFile& ini, QString& iniPath, QString& error) const
{
    const QFileInfo info(MapStoredPath(m_fileName));
    const QString section = info.fileName();
    iniPath = SchemaIniPath(info.absolutePath());
    bool ok = LoadSchemaIni(ini, iniPath, &error);
    auto set = [&](const QString& key, const QString& value) {
        if (ok && !ini.SetString(section, key, value)) {
            ok = false;
            error = QStringLiteral("\"%1\" cannot be written as the value of %2").arg(value, key);
        }
    };
    set(QStringLiteral("ColNameHeader"), m_header ? QStringLiteral("True") : QStringLiteral("False"));
    const QChar delimiter = FromAnsi(&m_delimiter, 1).at(0);
    set(QStringLiteral("Format"), m_delimiter == '\t' ? QStringLiteral("TabDelimited")
                                  : m_delimiter == ',' ? QStringLiteral("CSVDelimited")
                                                       : QStringLiteral("Delimited(%1)").arg(delimiter));
    set(QStringLiteral("MaxScanRows"), QStringLiteral("25"));
    // UTF-8 by its code page number, the text driver's own spelling.
    set(QStringLiteral("CharacterSet"), m_charSet == 2 ? QStringLiteral("65001")
                                        : m_charSet != 0 ? QStringLiteral("OEM")
                                                         : QStringLiteral("ANSI"));
    for (qsizetype i = 0; i < m_fieldSchema.size() && ok; ++i) {
        const tagFIELDSCHEMA& f = m_fieldSchema[i];
        // A name holding a quote would end its quotes early.
        if (f.name.contains(QLatin1Char('"'))) {
            ok = false;
            error = QStringLiteral("the field name %1 holds a double quote").arg(f.name);
            break;
        }
        set(QStringLiteral("Col%1").arg(i + 1), QStringLiteral("\"%1\" %2").arg(f.name, f.type));
    }
    return ok;
}

void CDatabaseLink::DescribeTextSourceInMemory() const
{
    if (!m_fileName.isEmpty())
        SectionsInMemory().insert(MapStoredPath(m_fileName));
}

bool CDatabaseLink::WriteSchemaIni()
{
    if (m_fileName.isEmpty())
        return false;
    const QString local = MapStoredPath(m_fileName);
    CIniFile ini;
    QString iniPath;
    QString error;
    bool ok = EditSchemaIni(ini, iniPath, error);
    if (ok && m_draftingSchema) {
        m_schemaDrafts.insert(iniPath, ini);
        return true;
    }
    // Only where the operator may write: never into a folder of the system
    // that a label happened to name.
    const QFileInfo folder(QFileInfo(local).absolutePath());
    if (ok && !(folder.isDir() && folder.isWritable())) {
        ok = false;
        error = QStringLiteral("the folder cannot be written");
    }
    if (ok)
        ok = ini.Save(iniPath, &error);
    if (ok) {
        SectionsInMemory().remove(local);
        ToldUnwritten().remove(local);
        return true;
    }
    SectionsInMemory().insert(local);
    if (!ToldUnwritten().contains(local)) {
        ToldUnwritten().insert(local);
        ShowMessage({64502, FormatResString(64502, {QDir::toNativeSeparators(local), QDir::toNativeSeparators(iniPath), error}), MB_OK | MB_ICONWARNING});
    }
    return false;
}

void CDatabaseLink::BeginSchemaDraft()
{
    m_draftingSchema = true;
    m_schemaDrafts.clear();
}

void CDatabaseLink::DropSchemaDraft()
{
    m_draftingSchema = false;
    m_schemaDrafts.clear();
}

bool CDatabaseLink::ConnectText(CDbConnection& connection)
{
    const QString local = MapStoredPath(m_fileName);
    DbTextFormat format = GetTextFormat();
    if (SectionsInMemory().contains(local)) {
        // Read as the section would say with these settings written; a
        // section that cannot take them leaves the link's own settings.
        CIniFile ini;
        QString iniPath;
        QString error;
        if (EditSchemaIni(ini, iniPath, error))
            format = ReadTextFormat(ini, QFileInfo(local).fileName());
    } else if (const auto draft = m_schemaDrafts.constFind(SchemaIniPath(QFileInfo(local).absolutePath()));
               draft != m_schemaDrafts.cend()) {
        format = ReadTextFormat(*draft, QFileInfo(local).fileName());
    } else {
        format = ReadTextFormat(local);
    }
    // The label's fields are bound by its own columns. "Col" entries past
    // them are left from a longer list written before; a link without
    // columns of its own is having them chosen, and binds none yet.
    if (m_fieldSchema.isEmpty())
        format.columnsBound = false;
    else if (format.columns.size() > m_fieldSchema.size())
        format.columns.resize(m_fieldSchema.size());
    if (connection.OpenTextFile(local, &format))
        return true;
    const DbTextValues& refused = connection.TextValues();
    if (!refused.schemaColumns.isEmpty()) {
        QStringList missing;
        for (const QString& name : refused.schemaColumns)
            if (!refused.fileColumns.contains(name, Qt::CaseInsensitive))
                missing << name;
        const QString text = FormatResString(65390,
            { QDir::toNativeSeparators(local), ColumnList(refused.schemaColumns), ColumnList(refused.fileColumns),
                ColumnList(missing) });
        if (m_heldReports)
            m_heldReports->append(text);
        else
            ShowMessage({ 65390, text, MB_OK | MB_ICONERROR, 65390 });
        return false;
    }
    // The reader's own error says what is wrong with the file and where.
    Report(connection.LastError());
    return false;
}

void CDatabaseLink::FillFieldList(QList<tagFIELDSCHEMA>& rows, int& selection)
{
    CWaitCursor wait;
    rows.clear();
    selection = -1;
    bool opened = false;
    if (!m_recordset) {
        if (OpenRecordset() == 0) {
            CloseRecordset();
            return;
        }
        opened = true;
    }
    for (int i = 0; i < m_recordset->FieldCount(); ++i)
        rows.append({m_recordset->FieldName(i), GetTypeName(m_recordset->FieldType(i))});
    if (opened)
        CloseRecordset();
    if (rows.isEmpty())
        return;
    if (m_keyField.isEmpty())
        m_keyField = GetKeyFieldName();
    selection = 0;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].name == m_keyField) {
            selection = int(i);
            break;
        }
}
