#include "platform/DbConnection.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

#include "platform/DbAccessReader.h"
#include "platform/DbDbaseReader.h"
#include "platform/DbParadoxReader.h"
#include "platform/DbExcelReader.h"

namespace {
QAtomicInt g_connectionSerial;

// The items of a connection string, in order; values may be braced.
QList<QPair<QString, QString>> SplitConnectionString(const QString& text)
{
    QList<QPair<QString, QString>> items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        QString value;
        while (j < n && text[j].isSpace())
            ++j;
        if (j < n && text[j] == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), j + 1);
            value = text.mid(j, (close < 0 ? n : close + 1) - j);
            j = close < 0 ? n : close + 1;
            const qsizetype semi = text.indexOf(QLatin1Char(';'), j);
            j = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(QLatin1Char(';'), j);
            value = text.mid(j, (semi < 0 ? n : semi) - j).trimmed();
            j = semi < 0 ? n : semi + 1;
        }
        if (!key.isEmpty())
            items.append({key, value});
        i = j;
    }
    return items;
}

QString Unbraced(const QString& value)
{
    QString v = value.trimmed();
    if (v.startsWith(QLatin1Char('{')) && v.endsWith(QLatin1Char('}')))
        v = v.mid(1, v.size() - 2);
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v;
}
}

bool DbBackendsAvailable() { return QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")); }

CDbConnection::CDbConnection()
    : m_name(QStringLiteral("qvdb%1").arg(g_connectionSerial.fetchAndAddRelaxed(1)))
{
}

// A connection still open when the process ends (a global's, after the exit
// path) is left to the system: Qt SQL's own registry is gone by then.
CDbConnection::~CDbConnection()
{
    if (QCoreApplication::instance())
        Close();
}

QSqlDatabase CDbConnection::Database() const { return QSqlDatabase::database(m_name, false); }

void CDbConnection::Close()
{
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    m_backend = kNone;
    m_path.clear();
}

DbError CDbConnection::MapSqlError(const QSqlError& error, Backend backend)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString lower = text.toLower();
    const QString state = error.nativeErrorCode();
    if (backend == kOdbc) {
        if (state.startsWith(QLatin1String("42S02")))
            return {kDbErrNoTable, text};
        if (state.startsWith(QLatin1String("42S22")))
            return {kDbErrNoValue, text};
        if (state.startsWith(QLatin1String("28")))
            return {kDbErrPassword, text};
        if (state.startsWith(QLatin1String("IM002")) || state.startsWith(QLatin1String("IM003")))
            return {kDbErrNoProvider, text};
    }
    if (lower.contains(QLatin1String("no such table")))
        return {kDbErrNoTable, text};
    if (lower.contains(QLatin1String("no such column")))
        return {kDbErrNoValue, text};
    if (lower.contains(QLatin1String("syntax error")) || lower.contains(QLatin1String("incomplete input")))
        return {kDbErrSyntax, text};
    if (lower.contains(QLatin1String("readonly")) || lower.contains(QLatin1String("read-only")))
        return {kDbErrReadOnly, text};
    return {kDbErrFailed, text.isEmpty() ? QStringLiteral("The data source reported an unknown error.") : text};
}

bool CDbConnection::OpenSqlite(const QString& localPath, bool readOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(localPath);
    db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY") : QString());
    if (!db.open()) {
        m_error = MapSqlError(db.lastError(), kSqlite);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        return false;
    }
    // An SQLite open succeeds on any file; reading its catalog proves it is one.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        m_error = MapSqlError(q.lastError(), kSqlite);
        q = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        return false;
    }
    m_backend = kSqlite;
    m_readOnly = readOnly;
    m_dialect = DbDialect();
    return true;
}

bool CDbConnection::OpenFile(const QString& localPath, bool readOnly, bool convertOnWrite)
{
    Close();
    m_error = DbError();
    const QFileInfo info(localPath);
    if (!info.isFile()) {
        m_error = {kDbErrFailed, QStringLiteral("Could not find file '%1'.").arg(localPath)};
        return false;
    }
    m_convertOnWrite = convertOnWrite;
    if (IsAccessFile(localPath)) {
        if (!LoadAccess(localPath))
            return false;
        m_readOnly = readOnly;
        m_path = localPath;
        return true;
    }
    if (!IsSqliteFile(localPath)) {
        m_error = {kDbErrFailed, QStringLiteral("Unrecognized database format '%1'.").arg(localPath)};
        return false;
    }
    if (!OpenSqlite(localPath, readOnly))
        return false;
    m_path = localPath;
    return true;
}

// Files that no SQL back end reads are loaded into an in-memory SQLite
// database; one that does not load leaves no connection behind.
bool CDbConnection::LoadIntoMemory(const std::function<bool(QSqlDatabase&)>& load)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open() || !load(db)) {
        if (!m_error.IsSet())
            m_error = MapSqlError(db.lastError(), kSqlite);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        return false;
    }
    return true;
}

bool CDbConnection::LoadAccess(const QString& localPath)
{
    if (!LoadIntoMemory([&](QSqlDatabase& db) { return LoadAccessDatabase(localPath, db, m_error); }))
        return false;
    m_backend = kAccess;
    m_dialect = DbDialect();
    return true;
}

bool CDbConnection::OpenTableFile(FileFormat format, const QString& localPath, bool header)
{
    Close();
    m_error = DbError();
    if (!QFileInfo(localPath).isFile()) {
        m_error = {kDbErrFailed, QStringLiteral("Could not find file '%1'.").arg(localPath)};
        return false;
    }
    const bool loaded = LoadIntoMemory([&](QSqlDatabase& db) {
        switch (format) {
        case kFormatDbase:
            return LoadDbaseFile(localPath, db, m_error);
        case kFormatParadox:
            return LoadParadoxFile(localPath, db, m_error);
        case kFormatXls:
            return LoadXlsFile(localPath, header, db, m_error);
        case kFormatXlsx:
            return LoadXlsxFile(localPath, header, db, m_error);
        }
        return true;
    });
    if (!loaded)
        return false;
    m_backend = kLoaded;
    m_readOnly = true;
    m_convertOnWrite = false;
    m_dialect = DbDialect();
    m_path = localPath;
    return true;
}

bool CDbConnection::CreateFile(const QString& localPath)
{
    Close();
    m_error = DbError();
    if (QFileInfo::exists(localPath)) {
        m_error = {kDbErrFailed, QStringLiteral("Database '%1' already exists.").arg(localPath)};
        return false;
    }
    if (!OpenSqlite(localPath, false))
        return false;
    m_path = localPath;
    m_convertOnWrite = false;
    return true;
}

bool CDbConnection::OpenOdbc(const QString& connectionString, bool readOnly)
{
    Close();
    m_error = DbError();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        m_error = {kDbErrNoProvider, QStringLiteral("The ODBC driver manager is not installed.")};
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
    db.setDatabaseName(connectionString);
    if (readOnly)
        db.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
    if (!db.open()) {
        m_error = MapSqlError(db.lastError(), kOdbc);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        return false;
    }
    m_backend = kOdbc;
    m_readOnly = readOnly;
    m_path = connectionString;
    const QString quoted = db.driver()->escapeIdentifier(QStringLiteral("x"), QSqlDriver::FieldName);
    m_dialect.nameOpen = quoted.size() == 3 ? quoted[0] : QLatin1Char('"');
    m_dialect.nameClose = quoted.size() == 3 ? quoted[2] : QLatin1Char('"');
    m_dialect.odbcDateEscapes = true;
    return true;
}

bool CDbConnection::OpenConnectionString(const QString& connectionString, bool readOnly)
{
    const auto items = SplitConnectionString(connectionString);
    QString provider;
    QString dataSource;
    bool odbc = false;
    QStringList odbcItems;
    for (const auto& [key, value] : items) {
        const QString k = key.toLower();
        if (k == QLatin1String("provider")) {
            provider = Unbraced(value);
            continue;
        }
        if (k == QLatin1String("data source"))
            dataSource = Unbraced(value);
        if (k == QLatin1String("driver") || k == QLatin1String("dsn"))
            odbc = true;
        odbcItems << key + QLatin1Char('=') + value;
    }
    const QString p = provider.toLower();
    if (p.startsWith(QLatin1String("microsoft.jet.oledb")) || p.startsWith(QLatin1String("microsoft.ace.oledb")))
        return OpenFile(dataSource, readOnly);
    if (odbc && (p.isEmpty() || p.startsWith(QLatin1String("msdasql"))))
        return OpenOdbc(odbcItems.join(QLatin1Char(';')), readOnly);
    Close();
    m_error = {kDbErrNoProvider, provider.isEmpty()
                                     ? QStringLiteral("The connection string names no provider, driver or data source.")
                                     : QStringLiteral("Provider cannot be found: %1.").arg(provider)};
    return false;
}

bool CDbConnection::GetTables(QList<DbTableInfo>& tables)
{
    tables.clear();
    if (!IsOpen()) {
        m_error = {kDbErrClosed, QStringLiteral("The connection is closed.")};
        return false;
    }
    QSqlDatabase db = Database();
    if (m_backend == kOdbc) {
        for (const QString& t : db.tables(QSql::Tables))
            tables.append({t, QStringLiteral("TABLE")});
        for (const QString& v : db.tables(QSql::Views))
            tables.append({v, QStringLiteral("VIEW")});
    } else {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT name, type FROM sqlite_master WHERE type IN ('table','view') "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))) {
            m_error = MapSqlError(q.lastError(), m_backend);
            return false;
        }
        while (q.next())
            tables.append({q.value(0).toString(), q.value(1).toString().toUpper()});
    }
    std::stable_sort(tables.begin(), tables.end(), [](const DbTableInfo& a, const DbTableInfo& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return true;
}

QString CDbConnection::FindTable(const QString& name)
{
    QList<DbTableInfo> tables;
    if (!GetTables(tables))
        return QString();
    for (const DbTableInfo& t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return t.name;
    m_error = {kDbErrNoTable, QStringLiteral("The table '%1' does not exist.").arg(name)};
    return QString();
}

bool CDbConnection::GetColumns(const QString& table, QList<DbColumn>& columns)
{
    columns.clear();
    const QString name = FindTable(table);
    if (name.isEmpty())
        return false;
    QSqlDatabase db = Database();
    if (m_backend == kOdbc) {
        const QSqlRecord rec = db.record(name);
        for (int i = 0; i < rec.count(); ++i) {
            const QSqlField f = rec.field(i);
            const int type = DbTypeFromOdbc(f.typeID());
            columns.append({f.name(), type, type == kDbVarWChar || type == kDbWChar ? std::max(0, f.length()) : 0});
        }
        return true;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(SqlTextLiteral(name)))) {
        m_error = MapSqlError(q.lastError(), m_backend);
        return false;
    }
    while (q.next()) {
        int size = 0;
        const int type = DbTypeFromDeclared(q.value(2).toString(), &size);
        columns.append({q.value(1).toString(), type, size});
    }
    return true;
}

QStringList CDbConnection::GetPrimaryKey(const QString& table)
{
    const QString name = FindTable(table);
    if (name.isEmpty())
        return {};
    QSqlDatabase db = Database();
    QStringList keys;
    if (m_backend == kOdbc) {
        const QSqlIndex index = db.primaryIndex(name);
        for (int i = 0; i < index.count(); ++i)
            keys << index.fieldName(i);
        return keys;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(SqlTextLiteral(name))))
        return {};
    QList<QPair<int, QString>> ordered;
    while (q.next())
        if (q.value(5).toInt() > 0)
            ordered.append({q.value(5).toInt(), q.value(1).toString()});
    std::sort(ordered.begin(), ordered.end());
    for (const auto& [pos, column] : ordered)
        keys << column;
    return keys;
}

bool CDbConnection::PrepareWrite()
{
    if (!IsOpen()) {
        m_error = {kDbErrClosed, QStringLiteral("The connection is closed.")};
        return false;
    }
    if (m_readOnly) {
        m_error = {kDbErrReadOnly, QStringLiteral("The data source is open for reading only.")};
        return false;
    }
    if (m_backend == kLoaded) {
        m_error = {kDbErrReadOnly, QStringLiteral("The data file is read here, never written.")};
        return false;
    }
    if (m_backend == kAccess) {
        if (!m_convertOnWrite) {
            m_error = {kDbErrReadOnly, QStringLiteral("Access files are read here, never written.")};
            return false;
        }
        return ConvertToSqlite();
    }
    return true;
}

bool CDbConnection::ConvertToSqlite()
{
    const QString path = m_path;
    const QString temp = path + QStringLiteral(".converting");
    QFile::remove(temp);
    {
        QSqlQuery q(Database());
        if (!q.exec(QStringLiteral("VACUUM INTO %1").arg(SqlTextLiteral(temp)))) {
            m_error = MapSqlError(q.lastError(), m_backend);
            QFile::remove(temp);
            return false;
        }
    }
    // The original stays beside the new file; an older backup is never overwritten.
    QString backup = path + QStringLiteral(".bak");
    for (int n = 1; QFileInfo::exists(backup); ++n)
        backup = path + QStringLiteral(".%1.bak").arg(n);
    if (!QFile::rename(path, backup)) {
        m_error = {kDbErrFailed, QStringLiteral("Could not keep '%1' as '%2'.").arg(path, backup)};
        QFile::remove(temp);
        return false;
    }
    if (!QFile::rename(temp, path)) {
        QFile::rename(backup, path);
        m_error = {kDbErrFailed, QStringLiteral("Could not write '%1'.").arg(path)};
        QFile::remove(temp);
        return false;
    }
    Close();
    if (!OpenSqlite(path, false))
        return false;
    m_path = path;
    m_convertOnWrite = false;
    return true;
}

bool CDbConnection::Execute(const QString& jetSql)
{
    if (!PrepareWrite())
        return false;
    QSqlQuery q(Database());
    if (!q.exec(Translate(jetSql))) {
        m_error = MapSqlError(q.lastError(), m_backend);
        return false;
    }
    return true;
}
