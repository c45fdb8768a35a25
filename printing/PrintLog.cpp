#include "printing/PrintLog.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

#include "app/core/Quorvane.h"
#include "model/Helpers.h"
#include "model/SignData.h"
#include "platform/Profile.h"
#include "platform/WaitCursor.h"
#include "printing/Printer.h"

CPrintLog g_PrintLog;

namespace {

const QString kSection = QStringLiteral("Print Logging");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Errors of the log database carry the generic failure code of the data layer.
constexpr unsigned kDatabaseFailure = 0x80004005u;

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

CPrintLog::CPrintLog() : m_time(QDateTime::fromSecsSinceEpoch(0)) {}

CPrintLog::~CPrintLog() { Close(); }

QString CPrintLog::FilePath() { return CQuorvane::GetDataFolder(1) + QStringLiteral("PrintLog.mdb"); }

void CPrintLog::SetUserNameSource(UserNameSource source) { UserNameHook() = std::move(source); }

void CPrintLog::LoadSettings()
{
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

bool CPrintLog::Fail(const QString& what, const QSqlError& error)
{
    CComError com;
    com.code = kDatabaseFailure;
    com.description = error.text().trimmed().isEmpty() ? what : what + QStringLiteral(": ") + error.text().trimmed();
    ReportComError(com);
    return false;
}

bool CPrintLog::Open()
{
    if (m_open)
        return true;
    CWaitCursor wait;
    const QString path = FilePath();
    const bool exists = QFile::exists(path);
    static int s_connections = 0;
    m_connection = QStringLiteral("PrintLog%1").arg(++s_connections);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        if (!db.open()) {
            Fail(path, db.lastError());
        } else {
            QSqlQuery query(db);
            if (exists) {
                // Reading the table proves the file is a log database.
                ok = query.exec(QStringLiteral("SELECT \"User\", \"Time\", \"Template\", \"Quantity\", \"Copies\", "
                                               "\"Printer\" FROM \"PrintLog\" LIMIT 0"));
            } else {
                ok = query.exec(QStringLiteral("CREATE TABLE \"PrintLog\" (\"User\" VARCHAR(255) NULL, "
                                               "\"Time\" DATETIME NULL, \"Template\" VARCHAR(255) NULL, "
                                               "\"Quantity\" SMALLINT NULL, \"Copies\" SMALLINT NULL, "
                                               "\"Printer\" VARCHAR(255) NULL)"));
            }
            if (!ok)
                Fail(path, query.lastError());
        }
    }
    if (!ok) {
        Close();
        // A database this call created and could not finish is not left behind.
        if (!exists)
            QFile::remove(path);
        return false;
    }
    m_open = true;
    return true;
}

void CPrintLog::Close()
{
    m_open = false;
    if (m_connection.isEmpty())
        return;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

void CPrintLog::Append()
{
    if (m_mode == 0 || !Open())
        return;
    CWaitCursor wait;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("INSERT INTO \"PrintLog\" (\"User\", \"Time\", \"Template\", \"Quantity\", "
                                 "\"Copies\", \"Printer\") VALUES (?, ?, ?, ?, ?, ?)"));
    query.addBindValue(m_user);
    query.addBindValue(m_time.toString(kTimeFormat));
    query.addBindValue(m_template);
    query.addBindValue(m_quantity);
    query.addBindValue(m_copies);
    query.addBindValue(m_printer);
    if (!query.exec()) {
        Fail(FilePath(), query.lastError());
        return;
    }
    if (m_mode != 2)
        return;
    // A time that is no date is never taken for an old one.
    const QDateTime cutoff = NowInWholeSeconds().addDays(-m_duration);
    query.prepare(QStringLiteral("DELETE FROM \"PrintLog\" WHERE datetime(\"Time\") < datetime(?)"));
    query.addBindValue(cutoff.toString(kTimeFormat));
    if (!query.exec())
        Fail(FilePath(), query.lastError());
}
