#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

#include "platform/DbTypes.h"

class CDbConnection;

// A client-side recordset: the rows of one statement, read whole when it opens
// or requeries, with a current record, 1-based absolute positions, bookmarks
// that stay with their record through sorting, and a sort order. Positions
// before the first and after the last record are BOF and EOF.
class CDbRecordset {
public:
    enum : int { kPosUnknown = -1, kPosBOF = -2, kPosEOF = -3 };

    // Runs the statement (the program's SQL, translated for the back end).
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
    // The index of the field of that name, ignoring case; -1 when none.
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

    // Field names, each followed by ASC or DESC, separated by commas; names may
    // be bracketed. An empty text restores the statement's own order. The
    // first record of the new order becomes current.
    bool SetSort(const QString& sort);
    QString Sort() const { return m_sort; }

    // The value of a field of the current record.
    bool Value(int field, QVariant& value);
    bool Value(const QString& field, QVariant& value);

    const DbError& LastError() const { return m_error; }

private:
    struct Field {
        QString name;
        int type = kDbVarWChar;
        int size = 0;
    };
    bool Load();
    void ApplySort();
    bool HasCurrent();

    CDbConnection* m_connection = nullptr;
    QString m_commandText;
    QString m_sort;
    std::vector<Field> m_fields;
    std::vector<std::vector<QVariant>> m_rows; // in the statement's order; a row's index is its bookmark
    std::vector<int> m_order;                  // the rows in the current sort order
    int m_cur = -1;                            // index into m_order; -1 BOF, size() EOF
    DbError m_error;
};
