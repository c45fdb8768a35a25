#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

#include "platform/DbConnectionString.h"
#include "platform/DbSql.h"
#include "platform/DbTextReader.h"

class CCheckedFile;
#include "platform/DbTypes.h"

class CSqliteReadBound;

// One open connection to a data source, with its catalog: tables and views,
// their columns with types, and primary keys. SQLite files open directly; an
// Access file is read whole through mdbtools into an in-memory SQLite database
// that everything else queries; an ODBC connection string opens through
// unixODBC. Nothing here throws: each call answers false and keeps the error.
class CDbConnection {
public:
    enum Backend { kNone, kSqlite, kAccess, kOdbc, kLoaded };
    enum FileFormat { kFormatDbase, kFormatParadox, kFormatXls, kFormatXlsx, kFormatLotus };

    CDbConnection();
    ~CDbConnection();
    CDbConnection(const CDbConnection&) = delete;
    CDbConnection& operator=(const CDbConnection&) = delete;

    // A database file, told apart by its first bytes. convertOnWrite: the file
    // is one of the program's own databases, so that an old Access file found
    // under its name becomes an SQLite file on the first write (the original
    // kept beside it with ".bak" appended). Programs sharing the file convert
    // it one at a time, under a lock file beside it; one that finds it
    // converted already writes to the SQLite file there.
    bool OpenFile(const QString& localPath, bool readOnly, bool convertOnWrite = false);
    // A data file of another format, loaded whole into an in-memory database
    // that is read only. header: a workbook's first rows name the columns (a
    // Lotus worksheet's first row always does).
    bool OpenTableFile(FileFormat format, const QString& localPath, bool header = true);
    // A delimited text file, loaded into an in-memory database that is read
    // only, as one table named after the file ("parts#csv"). Without a format
    // it is read as its SCHEMA.INI section says.
    bool OpenTextFile(const QString& localPath, const DbTextFormat* format = nullptr);
    // What the text reader learnt of a text file's values beside its table:
    // how it writes decimals, and its columns that hold values their type
    // cannot hold; of a text file refused for its header line, the columns
    // of its settings and the ones the line names. The session's decimals and
    // none for every other source.
    const DbTextValues& TextValues() const { return m_textValues; }
    // A new, empty SQLite database file; an existing file is not touched.
    bool CreateFile(const QString& localPath);
    // An SQLite database file that several programs write at once, opened for
    // writing and made when missing (an empty file is an empty database). It
    // is judged by SQLite under its own locks, never by its first bytes, which
    // another program may be writing at this moment; a statement waits for
    // another program's lock (up to kSharedBusyTimeoutMs) rather than fail.
    bool OpenSharedSqlite(const QString& localPath);
    static constexpr int kSharedBusyTimeoutMs = 10000;
    // A connection string of any kind: one naming an ODBC driver or data source,
    // or one whose Data Source is an Access file. Anything else has no provider
    // here. The string passes CheckConnectionString first: a refused one opens
    // and loads nothing, and ConnectionCheck says why.
    bool OpenConnectionString(const QString& connectionString, bool readOnly);
    const DbConnectionCheck& ConnectionCheck() const { return m_check; }
    void Close();

    bool IsOpen() const { return m_backend != kNone; }
    Backend GetBackend() const { return m_backend; }
    // The file that was read whole into memory (an Access file, a delimited
    // text file or a file of another format); empty for a source that is
    // read where it lies.
    QString LoadedFile() const { return m_backend == kAccess || m_backend == kLoaded ? m_path : QString(); }
    bool IsReadOnly() const { return m_readOnly; }
    QSqlDatabase Database() const;
    const DbDialect& Dialect() const { return m_dialect; }
    const DbError& LastError() const { return m_error; }
    void SetError(unsigned code, const QString& description) { m_error = {code, description}; }

    bool GetTables(QList<DbTableInfo>& tables);
    // The table or view of that name as the catalog spells it (names compare
    // ignoring case); empty, with the error set, when there is none.
    QString FindTable(const QString& name);
    bool GetColumns(const QString& table, QList<DbColumn>& columns);
    // The columns of the table's primary key, in key order; empty without one.
    QStringList GetPrimaryKey(const QString& table);

    // The program's SQL (Jet syntax characters) in this back end's dialect.
    QString Translate(const QString& jetSql) const { return TranslateJetSql(jetSql, m_dialect); }
    DbStatement TranslateStatement(const QString& jetSql, const DbSyntax& syntax = DbSyntax()) const
    {
        return TranslateJetStatement(jetSql, m_dialect, syntax);
    }
    // A PostgreSQL server reached through ODBC.
    bool IsPostgres() const { return m_postgres; }
    // Brackets one read: on a read-only PostgreSQL source a read-only
    // transaction of its own, which the statement cannot make writable; on
    // the SQLite copy of an Access file a bound in time and memory, so that
    // a saved query read there cannot hold the program or fill its memory.
    bool BeginReading();
    void EndReading();
    // Counts what a read copies out of the copy of an Access file (the rows
    // a recordset keeps): false once that comes to more than the read's
    // memory bound, which then stops the read.
    bool HoldRead(qint64 bytes);
    // When the bound of the read that just failed stopped it: error says so
    // (and which bound, and the saved queries the read went through) instead
    // of the driver's own words.
    void ExplainStoppedRead(DbError& error) const;
    // What one read of an Access file's copy may take.
    static constexpr qint64 kCopyReadTimeMs = 10000;
    static constexpr qint64 kCopyReadBytes = 256LL * 1024 * 1024;
    // Tests make them smaller.
    static void SetCopyReadBounds(qint64 ms, qint64 bytes);
    // The saved queries of an Access file left out as it was read, each as
    // "name: reason".
    const QStringList& RefusedQueries() const { return m_refusedQueries; }
    // Grows each time the source is replaced under the same connection (an
    // Access file converted on its first write), so that rows read before
    // are known to be stale.
    int Generation() const { return m_generation; }
    // Runs a statement that changes data or tables. On SQLite, which cannot
    // change a column's type, "ALTER TABLE t ALTER COLUMN c type" rebuilds the
    // table in one transaction, keeping every row with its rowid.
    bool Execute(const QString& jetSql);
    bool Execute(const QString& jetSql, const DbSyntax& syntax);
    // A consistent copy of the whole database as an SQLite file: written to a
    // temporary file beside the target and renamed over it only when
    // complete. An open Access file is copied as it was read.
    bool CopyTo(const QString& localPath);
    // Makes the source writable before a change: refuses on a read-only
    // connection and converts an Access file of the program's own. In a
    // database of the program's own (opened with convertOnWrite, made by
    // CreateFile or opened by OpenSharedSqlite), the first write declares
    // every column of texts that SQLite would turn into numbers ("MEMO",
    // which earlier builds wrote) as texts again, in one transaction that
    // rebuilds its table; until that succeeds nothing is written.
    bool PrepareWrite();

    // Maps an error of the SQL driver onto the layer's codes.
    static DbError MapSqlError(const class QSqlError& error, Backend backend);

private:
    // checked: the file as the program opened and checked it, which SQLite's
    // own open must find under the name, or the connection is refused.
    bool OpenSqlite(const QString& localPath, bool readOnly, int busyTimeoutMs = 0,
        const CCheckedFile* checked = nullptr);
    bool OpenOdbc(const DbConnectionCheck& check, bool readOnly);
    bool LoadAccess(const CCheckedFile& file);
    bool LoadIntoMemory(const std::function<bool(QSqlDatabase&)>& load);
    bool ConvertToSqlite();
    // Writes the loaded Access file's SQLite copy in its place, keeping the
    // original as ".bak"; the caller holds the conversion lock.
    bool ReplaceWithSqlite(const QString& path);
    bool AlterColumnType(const DbAlterColumn& alter);
    // Makes the table again with the columns named in types (lower case)
    // declared anew: see AlterColumnType. Inside the caller's transaction.
    bool RebuildTable(const QString& table, const QHash<QString, QString>& types);
    // Runs work in one transaction, which holds the write lock from its
    // start, or in a savepoint of one already open; rolled back when work
    // fails.
    bool InOneTransaction(const std::function<bool()>& work);
    // The columns of texts of one table declared with a type under which
    // SQLite stores a text that looks like a number as that number, with the
    // declaration that keeps their kind and their texts.
    struct TextColumnsOfTable {
        QString table;
        QHash<QString, QString> types; // by column name
        QStringList declared;          // "name" TYPE, as they were
    };
    bool TextColumnsStoringNumbers(QList<TextColumnsOfTable>& found);
    bool KeepTextColumnsText();
    // The authorizer of a read of an Access file's copy: notes each saved
    // query the statement goes through.
    static int NoteQueryRead(void* self, int action, const char*, const char*, const char*, const char* view);

    QString m_name; // the Qt SQL connection name, unique per object
    Backend m_backend = kNone;
    bool m_readOnly = true;
    bool m_convertOnWrite = false;
    // One of the program's own databases, whose text columns are checked
    // once, at the first write (m_textColumnsKept).
    bool m_ownDatabase = false;
    bool m_textColumnsKept = false;
    bool m_postgres = false;
    int m_generation = 0;
    QString m_path;
    DbDialect m_dialect;
    DbError m_error;
    DbConnectionCheck m_check;
    QStringList m_refusedQueries;
    DbTextValues m_textValues;
    std::unique_ptr<CSqliteReadBound> m_readBound;
    // The saved queries of an Access file that became views, in lower case.
    QSet<QString> m_savedQueries;
    // The last read's bound: whether there was one, whether its time or its
    // memory ran out, and the saved queries it went through.
    bool m_readWasBounded = false;
    bool m_readTimedOut = false;
    bool m_readOutOfMemory = false;
    QStringList m_readQueries;
};

// Whether the Qt SQL drivers that the layer's back ends need are present.
bool DbBackendsAvailable();
