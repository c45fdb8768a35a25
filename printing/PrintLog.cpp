#include "printing/PrintLog.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "model/Helpers.h"
#include "model/SignData.h"
#include "platform/DbAccessReader.h"
#include "platform/DbConnection.h"
#include "platform/Profile.h"
#include "platform/WaitCursor.h"
#include "printing/Printer.h"

CPrintLog g_PrintLog;

namespace
{

const QString kSection = QStringLiteral("Print Logging");
const QString kTable = QStringLiteral("PrintLog");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

CPrintLog::UserNameSource& UserNameHook()
{
    static CPrintLog::UserNameSource source;
    return source;
}

QDateTime NowInWholeSeconds()
{
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

} // namespace

CPrintLog::CPrintLog()
    : m_time(QDateTime::fromSecsSinceEpoch(0))
{
}

CPrintLog::~CPrintLog()
{
    Close();
}

QString CPrintLog::FilePath()
{
    return CQuorvane::GetDataFolder(1) + QStringLiteral("PrintLog.mdb");
}

void CPrintLog::SetUserNameSource(UserNameSource source)
{
    UserNameHook() = std::move(source);
}

void CPrintLog::LoadSettings()
{
    // An administrator's rule that binds the log but cannot be read logs
    // every job and deletes nothing.
    if (Profile::AdminSourceOf(kSection) == Profile::AdminSource::SystemUnreadable) {
        m_mode = 1;
        m_duration = 7;
        return;
    }
    m_mode = std::clamp(Profile::GetAdminInt(kSection, QStringLiteral("mode"), 0), 0, 2);
    m_duration = std::clamp(Profile::GetAdminInt(kSection, QStringLiteral("duration"), 7), 1, 999);
}

void CPrintLog::BeginJob(const CSignData* document, bool toFile)
{
    if (m_mode == 0)
        return;
    m_user = UserNameHook() ? UserNameHook()() : QString();
    m_time = NowInWholeSeconds();
    m_template = document ? document->GetTitle() : QString();
    m_quantity = 0;
    m_printer = toFile ? QStringLiteral("File") : g_Printer.GetModelName();
}

void CPrintLog::AddQuantity(int quantity)
{
    if (m_mode == 0)
        return;
    ++m_quantity;
    m_copies = quantity;
}

void CPrintLog::SetQuantity(int quantity, int copies)
{
    if (m_mode == 0)
        return;
    m_quantity = quantity;
    m_copies = copies;
}

bool CPrintLog::Fail(const DbError& error)
{
    CComError com;
    com.code = error.code;
    com.description = error.description;
    com.messageText = DbErrorText(error.code);
    ReportComError(com);
    return false;
}

bool CPrintLog::IsOpen() const
{
    return m_db && m_db->IsOpen();
}

bool CPrintLog::Open()
{
    // Without the database back ends the job goes unlogged, silently.
    if (!g_DatabaseLink.m_jet)
        return false;
    if (IsOpen())
        return true;
    CWaitCursor wait;
    const QString path = FilePath();
    m_db = std::make_unique<CDbConnection>();
    // An old Access log is read as it is and becomes an SQLite file on the
    // first record written, by whichever program writes first.
    const bool access = IsAccessFile(path);
    bool ok = access && m_db->OpenFile(path, false, true) && !m_db->FindTable(kTable).isEmpty();
    // Anything else is the SQLite log, made when missing: other programs may
    // be making it, writing to it or converting it at this moment, so the file
    // is left to SQLite's locks and never removed or replaced here.
    if (!ok && !(access && IsAccessFile(path)))
        ok = m_db->OpenSharedSqlite(path) && MakeTableIfNew(*m_db);
    if (!ok) {
        Fail(m_db->LastError());
        Close();
        return false;
    }
    return true;
}

bool CPrintLog::MakeTableIfNew(CDbConnection& db)
{
    // The write lock is taken from the start, so that of two programs making
    // the table at once one makes it and the other then finds it. A database
    // with other tables and not this one is no log, and stays as it is.
    QSqlQuery transaction(db.Database());
    if (!transaction.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        const DbError error = CDbConnection::MapSqlError(transaction.lastError(), db.GetBackend());
        db.SetError(error.code, error.description);
        return false;
    }
    bool ok = !db.FindTable(kTable).isEmpty();
    if (!ok) {
        QList<DbTableInfo> tables;
        ok = db.GetTables(tables) && tables.isEmpty()
            && db.Execute(QStringLiteral("CREATE TABLE [PrintLog] ([User] VARCHAR(255) NULL, [Time] DATETIME NULL, "
                                         "[Template] VARCHAR(255) NULL, [Quantity] SMALLINT NULL, "
                                         "[Copies] SMALLINT NULL, [Printer] VARCHAR(255) NULL)"));
    }
    const bool ended = transaction.exec(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    if (ok && !ended) {
        const DbError error = CDbConnection::MapSqlError(transaction.lastError(), db.GetBackend());
        db.SetError(error.code, error.description);
        return false;
    }
    return ok;
}

void CPrintLog::Close()
{
    if (m_db)
        m_db->Close();
    m_db.reset();
}

void CPrintLog::Append()
{
    if (m_mode == 0 || !Open())
        return;
    CWaitCursor wait;
    if (!m_db->PrepareWrite()) {
        Fail(m_db->LastError());
        return;
    }
    QSqlQuery query(m_db->Database());
    query.prepare(m_db->Translate(QStringLiteral("INSERT INTO [PrintLog] ([User], [Time], [Template], [Quantity], "
                                                 "[Copies], [Printer]) VALUES (?, ?, ?, ?, ?, ?)")));
    query.addBindValue(m_user);
    query.addBindValue(m_time.toString(kTimeFormat));
    query.addBindValue(m_template);
    query.addBindValue(m_quantity);
    query.addBindValue(m_copies);
    query.addBindValue(m_printer);
    if (!query.exec()) {
        Fail(CDbConnection::MapSqlError(query.lastError(), m_db->GetBackend()));
        return;
    }
    if (m_mode != 2)
        return;
    // Written records make the log an SQLite file; a time that is no date is
    // never taken for an old one, and the record just written stays even when
    // its job began before the cutoff.
    const QVariant written = query.lastInsertId();
    const QDateTime cutoff = NowInWholeSeconds().addDays(-m_duration);
    query.prepare(QStringLiteral("DELETE FROM \"PrintLog\" WHERE datetime(\"Time\") < datetime(?) AND rowid <> ?"));
    query.addBindValue(cutoff.toString(kTimeFormat));
    query.addBindValue(written);
    if (!query.exec())
        Fail(CDbConnection::MapSqlError(query.lastError(), m_db->GetBackend()));
}
