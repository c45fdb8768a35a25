#include "tests/common/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

#include "app/core/Preferences.h"
#include "database/DatabaseLink.h"
#include "design/core/GuideCtrl.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/UndoCtrl.h"
#include "platform/OdbcCatalog.h"
#include "printing/Printer.h"
#include "variables/DataTree.h"
#include "variables/ScriptStore.h"
#include "variables/VariableList.h"

MessageRecorder::MessageRecorder()
{
    SetMessageHandler([this](const MessageRequest& request) {
        m_messages.push_back(request);
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        return DefaultMessageAnswer(request.type);
    });
}

MessageRecorder::~MessageRecorder() { SetMessageHandler(nullptr); }

std::vector<int> MessageRecorder::Ids() const
{
    std::vector<int> ids;
    for (const auto& m : m_messages)
        ids.push_back(m.stringId);
    return ids;
}

FullDisk::FullDisk(qint64 bytesLeft)
{
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    m_oldSoft = qint64(old.rlim_cur);
    m_oldHard = qint64(old.rlim_max);
    // The signal that a write beyond the limit raises would end the test.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit { rlim_t(bytesLeft), old.rlim_max };
    setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk()
{
    rlimit old { rlim_t(m_oldSoft), rlim_t(m_oldHard) };
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, m_oldHandler);
}

namespace {
std::vector<std::function<void()>>& ProgramEndCalls()
{
    static std::vector<std::function<void()>> calls;
    return calls;
}
}

void AtTestProgramEnd(std::function<void()> call) { ProgramEndCalls().push_back(std::move(call)); }

void RunTestProgramEnd()
{
    auto calls = std::move(ProgramEndCalls());
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        (*it)();
}

QString TestDataPath(const QString& name) { return QStringLiteral(QUORVANE_TEST_DATA "/") + name; }

QStringList FolderListing(const QString& folder)
{
    QStringList paths;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(folder).relativeFilePath(it.next());
    paths.sort();
    return paths;
}

QString InstalledOdbcDriver(const QString& libraryFile)
{
    for (const OdbcDriverInfo& driver : OdbcDrivers())
        if (QFileInfo(driver.library).fileName() == libraryFile)
            return driver.name;
    return QString();
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

void ResetLabelState()
{
    g_UndoCtrl.Clear();
    g_ElementList.DeleteAll();
    g_VariableList.DeleteAll();
    g_ScriptStore.RemoveAll();
    g_DataTree.RemoveAll();
    g_DatabaseLink.Close();
    g_Printer.SetOrientation(1);
    g_Paper.RemoveAll();
    g_Paper.m_current = tagPAPERINFO();
    g_GuideCtrl = CGuideCtrl();
    g_FileVersion = kCurrentFileVersion;
    g_LoadState.Reset();
    g_ProgressDlg = nullptr;
    ResetPreferences();
}

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

void PrintTo(const CRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
