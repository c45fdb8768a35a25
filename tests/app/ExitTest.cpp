#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "app/Application.h"
#include "app/SingleInstance.h"
#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/SignData.h"
#include "platform/Profile.h"
#include "tests/app/ProgramLoop.h"
#include "tests/common/TestSupport.h"

namespace
{
// An SQLite file with one table.
void MakeDatabase(const QString& path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("exitfixture"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* sql : { "CREATE TABLE Parts (Article VARCHAR(20) PRIMARY KEY, Name VARCHAR(40))",
                 "INSERT INTO Parts VALUES ('B-2', 'Bolt')" })
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("exitfixture"));
}

// The real program in a folder of its own: its own profile and data folder,
// offscreen, started on a label and closed as the session's end closes it.
class ProgramExit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        m_config = m_dir.filePath(QStringLiteral("config"));
        m_data = m_dir.filePath(QStringLiteral("data"));
        QDir().mkpath(m_config);
        QDir().mkpath(m_data);
        MakeDatabase(m_dir.filePath(QStringLiteral("parts.db")));
        // A label whose data come from the database file.
        CSignData doc;
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        box->SetRect(nullptr, CRect(100, 100, 600, 400));
        g_DatabaseLink.SetKind(kSourceKindAccess);
        ASSERT_TRUE(g_DatabaseLink.Connect(m_dir.filePath(QStringLiteral("parts.db")), true));
        g_DatabaseLink.m_mode = 0;
        ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("Parts")));
        ASSERT_TRUE(doc.DoSave(Label()));
        doc.DeleteContents();
        ResetLabelState();
    }
    void TearDown() override { ResetLabelState(); }

    QString Label() const { return m_dir.filePath(QStringLiteral("linked.labz")); }

    // Starts the program, waits until it listens (its start-up is complete),
    // runs whileRunning, ends its session and answers its exit code; -1 when
    // it crashed.
    int RunAndClose(const QStringList& arguments, const std::function<void()>& whileRunning = {})
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUORVANE_CONFIG"), m_config);
        env.insert(QStringLiteral("QUORVANE_DATA"), m_data);
        program.setProcessEnvironment(env);
        program.start(QFileInfo(QStringLiteral(QUORVANE_TEST_RCC)).absolutePath() + QStringLiteral("/quorvane"), arguments);
        EXPECT_TRUE(program.waitForStarted(10000));
        // Its socket is named after its profile folder; once its event loop
        // answers there, the label and its database are open.
        const QString socket = [this] {
            const ScopedEnvironment config("QUORVANE_CONFIG", m_config);
            return CSingleInstance::DefaultName();
        }();
        const bool running = WaitForProgramLoop(socket, [&program] {
            program.waitForFinished(0);
            return program.state() == QProcess::Running;
        });
        EXPECT_TRUE(running) << program.readAllStandardError().constData();
        if (whileRunning)
            whileRunning();
        program.terminate();
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished(5000);
            return -2;
        }
        m_errors = program.readAllStandardError();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    QTemporaryDir m_dir;
    QString m_config;
    QString m_data;
    QByteArray m_errors;
};
}

TEST_F(ProgramExit, ALabelLinkedToADatabaseClosesCleanly)
{
    EXPECT_EQ(RunAndClose({ Label() }), 0) << m_errors.constData();
    // Exit wrote its settings, all at once, and left no copy behind.
    QSettings profile(m_dir.filePath(QStringLiteral("config/Quorvane.ini")), QSettings::IniFormat);
    EXPECT_EQ(profile.value(QStringLiteral("Settings/FirstRun")).toInt(), 0);
    EXPECT_EQ(profile.value(QStringLiteral("Recent File List/File1")).toString(), Label());
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("config"))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("Quorvane.ini") });
}

TEST_F(ProgramExit, APrintRunOfALinkedLabelClosesCleanly)
{
    // Ended before it printed a label: the status says so.
    EXPECT_EQ(RunAndClose({ QStringLiteral("/p"), Label() }), CQuorvaneApp::kExitNothingPrinted)
        << m_errors.constData();
}

// Exit writes the settings and the stores on disks that have filled up while
// the program ran: what cannot be written is reported with the system's
// reason, and a store that has nothing to write is not reported at all.
TEST_F(ProgramExit, FailedSavesAtExitAreReportedWithTheirCauseAndOnlyThose)
{
    SmallDisk config;
    SmallDisk data(1024);
    if (!config.Mounted() || !data.Mounted())
        GTEST_SKIP() << "no small disk can be mounted here (" << config.Reason().toStdString() << ")";
    m_config = config.Path();
    m_data = data.Path();
    const QString profile = m_config + QStringLiteral("/Quorvane.ini");
    ASSERT_EQ(RunAndClose({ Label() }), 0) << m_errors.constData();

    // The data folder full: the serial-number store is empty and has no file.
    EXPECT_EQ(RunAndClose({ Label() }, [&data] { ASSERT_TRUE(data.Fill()); }), 0);
    EXPECT_FALSE(m_errors.contains("serial-number")) << m_errors.constData();
    EXPECT_FALSE(QFile::exists(m_data + QStringLiteral("/Quorvane.sns")));
    ASSERT_TRUE(QFile::remove(m_data + QStringLiteral("/.filler")));
    const QByteArray settings = ReadFileBytes(profile);
    ASSERT_FALSE(settings.isEmpty());

    // The profile folder full: the settings are not kept, and the message says why.
    EXPECT_EQ(RunAndClose({ Label() }, [&config] { ASSERT_TRUE(config.Fill()); }), 0);
    EXPECT_TRUE(m_errors.contains("The settings could not be saved to")) << m_errors.constData();
    EXPECT_TRUE(m_errors.contains(SystemErrorText(ENOSPC).toLocal8Bit())) << m_errors.constData();
    EXPECT_EQ(ReadFileBytes(profile), settings);
}
