#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class CDbConnection;
class CSignData;
struct DbError;

// The record of every print job: who printed which label when, how many label
// runs with what quantity, and on which printer. The records live in the
// table "PrintLog" of an SQLite database "PrintLog.mdb" in the data folder,
// which programs sharing the folder make and write at the same time under
// SQLite's locks; whether jobs are logged, and for how long, an administrator
// sets in the shared profile ("Print Logging" of "Admin.ini"), which the
// program only reads.
class CPrintLog
{
public:
    CPrintLog();
    ~CPrintLog();
    CPrintLog(const CPrintLog&) = delete;
    CPrintLog& operator=(const CPrintLog&) = delete;

    void LoadSettings();
    void BeginJob(const CSignData* document, bool toFile);
    void AddQuantity(int quantity);
    // A job cut short: the label runs that went out and the last one's quantity.
    void SetQuantity(int quantity, int copies);
    // Writes the current job's record and, in mode 2, deletes the records
    // older than the duration.
    void Append();
    bool Open();
    void Close();
    bool IsOpen() const;

    int GetMode() const { return m_mode; }
    int GetDuration() const { return m_duration; }
    const QString& GetUser() const { return m_user; }
    const QDateTime& GetTime() const { return m_time; }
    const QString& GetTemplate() const { return m_template; }
    int GetQuantity() const { return m_quantity; }
    int GetCopies() const { return m_copies; }
    const QString& GetPrinter() const { return m_printer; }

    static QString FilePath();
    // The name of the logged-in operator; the login installs it, and without
    // it the user is empty.
    using UserNameSource = std::function<QString()>;
    static void SetUserNameSource(UserNameSource source);

private:
    // Reports a database error and answers false.
    static bool Fail(const DbError& error);
    // Makes the log's table in a database that has no tables yet.
    static bool MakeTableIfNew(CDbConnection& db);

    int m_mode = 0;
    int m_duration = 7;
    QString m_user;
    QDateTime m_time;
    QString m_template;
    int m_quantity = 0;
    int m_copies = 0;
    QString m_printer;
    std::unique_ptr<CDbConnection> m_db; // the open log database
};

extern CPrintLog g_PrintLog;
