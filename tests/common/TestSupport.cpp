/*
 * Lets tests put the process into a known state, meet full disks, build file bytes, click widgets
 * and run again in a child process. The guard objects change process-wide state (message handler,
 * file size limit, environment, number locale) in their constructors and undo it in their
 * destructors, so their scope sets how long a change lasts. For a child run, an environment is
 * built with a marker variable in it, this same executable starts with a test filter, and the
 * child's main reads the marker back to choose its platform or check its locale. The parent then
 * judges the exit state and the printed output together.
 */
#include "tests/common/TestSupport.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QWidget>
#include <QWindow>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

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
#include "variables/ScriptLocale.h"
#include "variables/ScriptStore.h"
#include "variables/VariableList.h"

MessageRecorder::MessageRecorder()
{
    // The handler holds this pointer, so the recorder must outlive its use as handler. The
    // destructor sets nullptr rather than a handler that was there before, so recorders are not
    // meant to be nested.
    SetMessageHandler([this](const MessageRequest& request) {
        m_messages.push_back(request);
        // Queued answers go out in the order they came in. With two queued and three boxes shown,
        // the third box gets the default for its type.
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
    // An unlimited value, all one bits on Linux, becomes -1 here and turns back into the same bits
    // when the destructor casts it to rlim_t.
    m_oldSoft = qint64(old.rlim_cur);
    m_oldHard = qint64(old.rlim_max);
    // The signal that a write beyond the limit raises would end the test.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The soft limit alone is lowered. A process without privileges may raise its soft limit again
    // up to the hard one, but could not get a lowered hard limit back. The limit counts for the
    // whole process and for children started meanwhile.
    rlimit limit { rlim_t(bytesLeft), old.rlim_max };
    setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk()
{
    rlimit old { rlim_t(m_oldSoft), rlim_t(m_oldHard) };
    // The limit goes back before the signal handler: in the other order, a write from another
    // thread in between could raise SIGXFSZ with its default action and end the process.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, m_oldHandler);
}

SmallDisk::SmallDisk(int kilobytes)
{
    QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/quorvane-disk-XXXXXX"));
    // mkdtemp writes the chosen name over the X's in place, so the array must be writable and is
    // read back afterwards. On failure m_path stays empty, and the destructor then has nothing to
    // remove.
    if (!::mkdtemp(folder.data())) {
        m_reason = SystemErrorText(errno);
        return;
    }
    m_path = QFile::decodeName(folder);
    // The default of 256 gives "size=256k,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    m_mounted = ::mount("tmpfs", folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    if (!m_mounted)
        m_reason = SystemErrorText(errno);
}

SmallDisk::~SmallDisk()
{
    // Unmounting comes first, since a folder cannot be removed while a file system is mounted on
    // it. MNT_DETACH lets this succeed even when a file there is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

// Call it only when Mounted() is true: without the mount, the filler would grow on the file system
// that holds the path.
bool SmallDisk::Fill(qint64 bytesLeft)
{
    const QByteArray path = QFile::encodeName(m_path + QStringLiteral("/.filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray page(4096, 'f');
    qint64 size = 0;
    // Short writes count with the bytes they managed. The loop ends at the first write that stores
    // nothing, and errno must be read before another call can change it.
    for (ssize_t n = 0; (n = ::write(fd, page.constData(), size_t(page.size()))) > 0;)
        size += n;
    const bool full = errno == ENOSPC;
    // Cutting the filler's end gives room back in whole pages. If it filled 262144 bytes and
    // bytesLeft is 5000, it is cut to 257144, which still takes 63 of its 64 pages, so 4096 bytes
    // come free.
    const bool trimmed = bytesLeft <= 0 || ::ftruncate(fd, qMax<qint64>(0, size - bytesLeft)) == 0;
    ::close(fd);
    return full && trimmed;
}

// The old value is read in the initialisers, before the body overwrites it. The name is kept as a
// pointer, not copied, so it must live as long as the object; a string literal does.
ScopedEnvironment::ScopedEnvironment(const char* name, const QString& value)
    : m_name(name)
    , m_old(qgetenv(name))
    , m_wasSet(qEnvironmentVariableIsSet(name))
{
    qputenv(name, QFile::encodeName(value));
}

ScopedEnvironment::~ScopedEnvironment()
{
    // qgetenv gives an empty array both for an unset variable and for one set to nothing, so the
    // flag tells the two apart.
    if (m_wasSet)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

ScopedNumberLocale::ScopedNumberLocale(const QLocale& locale)
    : m_old(CScriptLocale::Current())
{
    CScriptLocale::Set(locale);
}

ScopedNumberLocale::~ScopedNumberLocale()
{
    CScriptLocale::Set(m_old);
}

// strerror answers in the C library's current locale and its encoding, hence the local 8-bit
// conversion.
QString SystemErrorText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QString MemoryFolderTemplate(const QString& name)
{
    const QFileInfo shared(QStringLiteral("/dev/shm"));
    const QString folder = shared.isDir() && shared.isWritable() ? shared.filePath() : QDir::tempPath();
    return folder + QLatin1Char('/') + name + QStringLiteral("-XXXXXX");
}

namespace {
std::vector<std::function<void()>>& ProgramEndCalls()
{
    // Built at the first call, so a static initialiser in another source file can register a call
    // whatever order the files are initialised in.
    static std::vector<std::function<void()>> calls;
    return calls;
}
}

void AtTestProgramEnd(std::function<void()> call) { ProgramEndCalls().push_back(std::move(call)); }

void RunTestProgramEnd()
{
    // The list is moved out first, so a call that registers another while running does not disturb
    // the loop; the newcomer is not run by this pass. Calls run last registered first, so what was
    // started later stops before what it may rest on.
    auto calls = std::move(ProgramEndCalls());
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        (*it)();
}

namespace
{
// These names are the agreement between parent and child: the parent sets them in the child's
// environment, and the same program reads them there.
const char kSessionChildVariable[] = "QUORVANE_TEST_SESSION_LOCALE";
const char kScreenChildVariable[] = "QUORVANE_TEST_SCREEN";
}

bool RunTestsInChild(const QProcessEnvironment& env, const QString& filter, QByteArray& output)
{
    QProcess child;
    child.setProcessEnvironment(env);
    // With both channels merged, the child's error text stands among the test output in the order
    // it came, and one read gets it all.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Tests meant for a child alone can be marked disabled: a plain run passes over them, and this
    // flag lets the filter reach them here.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + filter });
    // The children start servers of their own; a loaded machine gives them time.
    if (!child.waitForStarted(60000) || !child.waitForFinished(600000)) {
        // Reached when the start fails or either wait runs out, one minute for the start and ten
        // for the run. The wait after the kill collects the process before its output is read.
        child.kill();
        child.waitForFinished();
        output = child.readAll() + "\nThe child did not end.";
        return false;
    }
    output = child.readAll();
    if (child.exitStatus() == QProcess::CrashExit)
        output.prepend("The child crashed:\n");
    // An exit code has meaning only after a normal exit, so the status is asked first. The printed
    // result must agree with the code: a failure line in the output fails the run even when the
    // code is 0.
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && output.contains("[  PASSED  ]")
        && !output.contains("[  FAILED  ]");
}

QString SessionChildLocale()
{
    return qEnvironmentVariable(kSessionChildVariable);
}

bool SessionLocaleInstalled(const QString& lang)
{
    // The program sets every category but numbers from the session; a
    // locale the system lacks leaves them all at "C".
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    // Passing nullptr asks for the current name without changing it, so the program's locale must
    // be set before this call. The comparison is exact: "de_DE.utf8" does not match "de_DE.UTF-8".
    return messages && QString::fromLocal8Bit(messages) == lang;
}

namespace
{
// The session locale in LANG alone, as a desktop session sets it.
void SetSessionLocale(QProcessEnvironment& env, const QString& lang)
{
    // LC_ALL and the single LC_ variables win over LANG, and LANGUAGE wins for translated
    // messages, so values inherited from the developer's shell would hide the locale under test.
    for (const char* name : { "LC_ALL", "LC_NUMERIC", "LC_MESSAGES", "LC_CTYPE", "LANGUAGE" })
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), lang);
    env.insert(QString::fromLatin1(kSessionChildVariable), lang);
}
}

bool RunTestsInSession(const QString& lang, const QString& filter, QByteArray& output, const QString& zone)
{
    // Starts from a copy of this process's environment, so the changes reach the child and not the
    // running tests. Without a zone, an inherited TZ stays as it is.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    SetSessionLocale(env, lang);
    if (!zone.isEmpty())
        env.insert(QStringLiteral("TZ"), zone);
    return RunTestsInChild(env, filter, output);
}

::testing::AssertionResult PassInSession(const QString& lang, const QString& filter, const QString& zone)
{
    QByteArray output;
    if (RunTestsInSession(lang, filter, output, zone))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << filter.toStdString() << " under LANG=" << lang.toStdString() << ":\n"
                                         << output.constData();
}

QString ScreenChildDisplay()
{
    return qEnvironmentVariable(kScreenChildVariable);
}

bool RunTestsOnScreen(const QString& display, const QString& filter, QByteArray& output, const QString& lang)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    // DISPLAY tells Qt's X platform where to connect; the marker makes the child's main choose
    // that platform instead of the offscreen one.
    env.insert(QString::fromLatin1(kScreenChildVariable), display);
    if (!lang.isEmpty())
        SetSessionLocale(env, lang);
    return RunTestsInChild(env, filter, output);
}

::testing::AssertionResult PassOnScreen(const QString& display, const QString& filter, const QString& lang)
{
    QByteArray output;
    if (RunTestsOnScreen(display, filter, output, lang))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << filter.toStdString() << " on the display " << display.toStdString()
                                         << (lang.isEmpty() ? std::string() : " under LANG=" + lang.toStdString())
                                         << ":\n" << output.constData();
}

QString TestDataPath(const QString& name) { return QStringLiteral(QUORVANE_TEST_DATA "/") + name; }

QStringList FolderListing(const QString& folder)
{
    QStringList paths;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, so sorting is what makes two listings comparable.
    paths.sort();
    return paths;
}

bool ShowsExpandButton(const QTreeWidgetItem* item)
{
    // The policy outranks the child count: an item with ShowIndicator and no children gives true,
    // as one that loads its children on expanding needs.
    switch (item->childIndicatorPolicy()) {
    case QTreeWidgetItem::ShowIndicator:
        return true;
    case QTreeWidgetItem::DontShowIndicator:
        return false;
    case QTreeWidgetItem::DontShowIndicatorWhenChildless:
        break;
    }
    return item->childCount() > 0;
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
    // A file that cannot be opened and an empty file both give an empty array; a test that must
    // tell them apart has to check for the file itself.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString WriteFileBytes(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    // A failed write marks the running test as failed but does not stop it, and the path is
    // returned all the same.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) << path.toStdString();
    return path;
}

QByteArray LittleEndianWords(std::initializer_list<quint32> words)
{
    QByteArray bytes;
    // The words 1 and 0x0203 give 01 00 00 00 03 02 00 00.
    for (quint32 w : words) {
        char le[4];
        qToLittleEndian(w, le);
        bytes.append(le, 4);
    }
    return bytes;
}

QByteArray Le16(int v)
{
    QByteArray b(2, '\0');
    // The cast keeps the low 16 bits, so -1 gives ff ff, and 0x1234 gives 34 12.
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

QByteArray Le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

QByteArray Be16(int v)
{
    QByteArray b(2, '\0');
    // The same cut to 16 bits as in Le16, with the bytes the other way round: 0x1234 gives 12 34.
    qToBigEndian<quint16>(quint16(v), b.data());
    return b;
}

QByteArray Be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(v, b.data());
    return b;
}

QByteArray EncodedPicture(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

void CTestProgressWindow::EnableCancel(std::function<void()> onCancel)
{
    // The delay lets the caller return to its wait first, and the timer fires only while an event
    // loop runs in this thread. No context object guards the call, so what it captures must still
    // be alive 100 ms later.
    if (m_cancels)
        QTimer::singleShot(100, std::move(onCancel));
}

QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

bool PollUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(120000);
    // The condition is tested before the deadline, so it is tried at least once. The sleep handles
    // no events, so a state that depends on this thread's event loop would not arrive here.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool SaveEmptyLabel(const QString& path)
{
    // Clears what an earlier test left in the process-wide objects before the document is made.
    // The result is kept in a variable because the contents are deleted before returning.
    ResetLabelState();
    CSignData doc;
    doc.OnNewDocument();
    const bool saved = doc.DoSave(path);
    doc.DeleteContents();
    return saved;
}

void ResetLabelState()
{
    // These objects live as long as the process, so whatever is not reset here carries over into
    // the next test. A new process-wide part of the label needs its line here too.
    g_UndoCtrl.Clear();
    g_UndoCtrl.SetPrintMode(false);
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
    // The operator's numbers in the C form, whatever the session's locale,
    // for the figures a test expects; a test of another locale sets its own.
    CScriptLocale::Set(QLocale::c());
}

// GoogleTest finds these overloads by argument type at compile time, so a test file must include
// the header to get them.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

void PrintTo(const CRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

void ClickThroughWindow(QWidget* control, QPoint at)
{
    QWidget* window = control->window();
    // A null point is (0, 0), so the control's exact top left corner cannot be asked for: it means
    // the centre. For a control of 100 by 30 at (10, 20) in its window, the centre (49, 14)
    // becomes (59, 34).
    const QPoint point = control->mapTo(window, at.isNull() ? control->rect().center() : at);
    // windowHandle() is null until the window has been created natively, so the control's window
    // must be shown first.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, point);
}

::testing::AssertionResult PickWithMouse(QComboBox* list, const QString& item)
{
    const int row = list->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0)
        return ::testing::AssertionFailure() << item.toStdString() << " is not in the list";
    // Six pixels in from the right edge lies on the arrow in a left-to-right layout; in an
    // editable list, a click further left would go to the text field.
    ClickThroughWindow(list, QPoint(list->width() - 6, list->height() / 2));
    QAbstractItemView* popup = list->view();
    // A state the window system brings; the deadline is for a loaded machine.
    if (!QTest::qWaitFor([popup] { return popup->isVisible(); }, 60000))
        return ::testing::AssertionFailure() << "the list does not open";
    const QModelIndex index = list->model()->index(row, list->modelColumn());
    // Scrolling comes before the rectangle is taken: an item out of view has a rectangle outside
    // the viewport, and the click would miss it.
    popup->scrollTo(index);
    // The popup is a window of its own, so the item's point is mapped to that window and not to
    // the one holding the list.
    QWidget* window = popup->window();
    const QPoint at = popup->viewport()->mapTo(window, popup->visualRect(index).center());
    // The pointer's way to the item ends the guard against the release of
    // the click that opened the list.
    QTest::mouseMove(window->windowHandle(), at);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    if (!QTest::qWaitFor([popup] { return !popup->isVisible(); }, 60000))
        return ::testing::AssertionFailure() << "the list stays open";
    // A closed popup does not prove the choice, since it also closes without one; the text shows
    // which item was taken.
    if (list->currentText() != item)
        return ::testing::AssertionFailure() << "the list holds " << list->currentText().toStdString();
    return ::testing::AssertionSuccess();
}
