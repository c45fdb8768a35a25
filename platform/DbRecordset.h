#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

#include "platform/DbSql.h"
#include "platform/DbTypes.h"

class CDbConnection;

// A client-side recordset: the rows of one statement, read whole when it opens
// or requeries, with a current record, 1-based absolute positions, bookmarks
// that stay with their record through sorting and deletes, and a sort order.
// Positions before the first and after the last record are BOF and EOF.
//
// A recordset over one table of a writable SQLite database can add, change
// and delete rows; it finds them again by their rowid.
class CDbRecordset {
public:
    enum : int { kPosUnknown = -1, kPosBOF = -2, kPosEOF = -3 };

    // The syntax characters of the statements and sort texts to come.
    void SetSyntax(const DbSyntax& syntax) { m_syntax = syntax; }
    // Runs the statement (the program's SQL, translated for the back end). It
    // must be one SELECT statement: anything else is refused unrun.
    bool Open(CDbConnection& connection, const QString& jetSql);
    // Runs the command text again, keeping the sort order.
    bool Requery();
    void Close();
    bool IsOpen() const { return m_connection != nullptr; }

    QString CommandText() const { return m_commandText; }
    void SetCommandText(const QString& jetSql) { m_commandText = jetSql; }

    int RecordCount() const { return int(m_order.size()); }
    int FieldCount() const { return int(m_fields.size()); }
    QString FieldName(int index) const;
    int FieldType(int index) const;
    int FieldSize(int index) const;
    // Whether the field's texts are the numbers of a number field as its file
    // writes them, with a decimal point (DbColumn::numberTexts).
    bool FieldHoldsNumberTexts(int index) const;
    // The index of the field of that name, ignoring case; the name may stand
    // between the name quotes. -1 when none.
    int FieldIndex(const QString& name) const;

    bool IsBOF() const { return m_cur < 0 || m_order.empty(); }
    bool IsEOF() const { return m_cur >= int(m_order.size()) || m_order.empty(); }
    bool MoveFirst();
    bool MoveLast();
    bool MoveNext();
    bool MovePrevious();
    int AbsolutePosition() const;
    bool SetAbsolutePosition(int position);
    // The current record's bookmark; -1 when there is no current record.
    int Bookmark() const;
    bool SetBookmark(int bookmark);
    // Reads by 1-based position in the current order that leave the current
    // record where it is (the record grids read rows so). -1 or false when
    // the position holds no record.
    int BookmarkAt(int position) const;
    bool ValueAt(int position, int field, QVariant& value) const;
    // The rowid of the current record of a writable table: the record's
    // identity across reads. 0 when there is none or it is not written yet.
    qint64 RowId() const;
    // Makes the record of that rowid current.
    bool MoveToRowId(qint64 rowid);

    // Field names, each followed by ASC or DESC, separated by commas; names may
    // be quoted. An empty text restores the statement's own order. The first
    // record of the new order becomes current.
    bool SetSort(const QString& sort);
    QString Sort() const { return m_sort; }

    // The value of a field of the current record.
    bool Value(int field, QVariant& value);
    bool Value(const QString& field, QVariant& value);

    // Writes. AddNew appends an empty record and makes it current; SetValue
    // changes a field of the current record; Update stores the changes (the
    // first Update of a new record inserts it, later ones change that row);
    // Delete removes the current record, after which there is no current
    // record until a move. A read-only source refuses them all.
    bool CanUpdate() const { return IsOpen() && !m_table.isEmpty(); }
    bool AddNew();
    bool SetValue(int field, const QVariant& value);
    bool SetValue(const QString& field, const QVariant& value);
    bool Update();
    bool Delete();

    const DbError& LastError() const { return m_error; }

    // Changes with every change of the rows (a read, a row added, changed
    // or deleted) and is never the same for two recordsets: what was worked
    // out from the rows holds while it stays the same.
    quint64 RowsVersion() const { return m_rowsVersion; }

private:
    struct Field {
        QString name;
        int type = kDbVarWChar;
        int size = 0;
        bool numberTexts = false;
    };
    bool Load();
    void ApplySort();
    bool HasCurrent();
    bool PrepareWrite();
    QString QuotedTable() const;
    void RowsChanged();

    CDbConnection* m_connection = nullptr;
    DbSyntax m_syntax;
    QString m_commandText;
    QString m_sort;
    std::vector<Field> m_fields;
    std::vector<std::vector<QVariant>> m_rows; // in the statement's order; a row's index is its bookmark
    std::vector<qint64> m_rowIds;              // with a writable table: each row's rowid, 0 before its first Update
    std::vector<char> m_removed;               // rows deleted since the last read
    std::vector<int> m_order;                  // the rows in the current sort order
    int m_cur = -1;                            // index into m_order; -1 BOF, size() EOF
    bool m_onDeleted = false;                  // the current record was deleted
    QString m_table;                           // the table that writes go to; empty when read only
    QString m_rowidName;                       // the name under which the table's rowid is read
    int m_generation = 0;                      // the connection's generation when the rows were read
    int m_pendingRow = -1;                     // the row whose changes await Update
    std::vector<int> m_pendingFields;
    DbError m_error;
    quint64 m_rowsVersion = 0;
};
