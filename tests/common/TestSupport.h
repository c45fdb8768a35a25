#pragma once

#include <QByteArray>
#include <QLocale>
#include <QPoint>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "platform/Geometry.h"
#include "platform/MessageBox.h"
#include "platform/ProgressDialog.h"

class QComboBox;
class QImage;
class QTreeWidgetItem;
class QWidget;

// Records every message box shown while it lives and answers for the user:
// with the queued answers first, then with each box's default button.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void Answer(int button) { m_answers.push_back(button); }
    const std::vector<MessageRequest>& Messages() const { return m_messages; }
    std::vector<int> Ids() const;
    bool Empty() const { return m_messages.empty(); }
    void Clear() { m_messages.clear(); }

private:
    std::vector<MessageRequest> m_messages;
    std::deque<int> m_answers;
};

// While it lives, no file can grow beyond the given size: writes fail as they
// do on a full disk.
class FullDisk {
public:
    explicit FullDisk(qint64 bytesLeft = 0);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    qint64 m_oldSoft = 0;
    qint64 m_oldHard = 0;
    void (*m_oldHandler)(int) = nullptr;
};

// A small file system of its own (tmpfs) mounted on a temporary folder while
// it lives, for writes that meet a disk that is really full. Mounting needs
// the right to (a build machine may refuse it): Mounted() says whether it is
// there, and Reason() why not.
class SmallDisk {
public:
    explicit SmallDisk(int kilobytes = 256);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const QString& Reason() const { return m_reason; }
    const QString& Path() const { return m_path; }
    // Takes up the room with one file until no more than about bytesLeft (in
    // whole pages) remain.
    bool Fill(qint64 bytesLeft = 0);

private:
    QString m_path;
    QString m_reason;
    bool m_mounted = false;
};

// An environment variable set to the value while it lives; then what was
// there before comes back, or the variable goes when it was not set.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const QString& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_wasSet;
};

// The locale that QLocale() gives (numbers, dates and times as the program
// shows them) set to the given one while it lives; then the one before
// comes back. The session's own locale comes from LANG.
class ScopedLocale
{
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_old); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale m_old;
};

// The locale in which the program shows and reads the operator's numbers
// (CScriptLocale) set to the given one while it lives; then the one before
// comes back.
class ScopedNumberLocale
{
public:
    explicit ScopedNumberLocale(const QLocale& locale);
    ~ScopedNumberLocale();
    ScopedNumberLocale(const ScopedNumberLocale&) = delete;
    ScopedNumberLocale& operator=(const ScopedNumberLocale&) = delete;

private:
    QLocale m_old;
};

// The session locale of a test program that runs tests again in a child
// (RunTestsInSession); empty in every other test program.
QString SessionChildLocale();
// Whether the C library really runs in the child's session locale: false
// when the system lacks that locale, whatever LANG says (Qt's own locale
// follows LANG even then). The test main ends such a child with a failure.
bool SessionLocaleInstalled(const QString& lang);
// Runs the tests that the filter names, disabled ones included, again in a
// child of this test program whose session locale is lang ("de_DE.UTF-8"),
// set in LANG alone as a desktop session sets it. The child fails, rather
// than passes, on a system without that locale. True when the child ran
// some test and every one passed; output holds what it printed. With a
// zone, the child's machine is in that time zone (TZ, "America/New_York").
bool RunTestsInSession(const QString& lang, const QString& filter, QByteArray& output, const QString& zone = QString());
// The same as an assertion that shows the child's output when it fails.
::testing::AssertionResult PassInSession(const QString& lang, const QString& filter, const QString& zone = QString());
// Runs the tests that the filter names, disabled ones included, again in a
// child of this test program with the environment given (a heap pattern in
// MALLOC_PERTURB_, rows to read). True when the child ran some test and every
// one passed; output holds what it printed, and says when the child crashed.
bool RunTestsInChild(const QProcessEnvironment& env, const QString& filter, QByteArray& output);
// The X display of a test program that runs tests again in a child on one
// (RunTestsOnScreen); empty in every other test program.
QString ScreenChildDisplay();
// Runs the tests that the filter names, disabled ones included, again in a
// child of this test program on the X display given (":5"), on Qt's X
// platform in place of the offscreen one: for input that only a window system
// gives as it gives the operator's, such as the wheel. Given a session locale
// (lang), the child runs in it as RunTestsInSession's does. True when the
// child ran some test and every one passed; output holds what it printed.
bool RunTestsOnScreen(
    const QString& display, const QString& filter, QByteArray& output, const QString& lang = QString());
// The same as an assertion that shows the child's output when it fails.
::testing::AssertionResult PassOnScreen(const QString& display, const QString& filter, const QString& lang = QString());

// The system's text for an error number ("No space left on device").
QString SystemErrorText(int code);

// Every file and folder below the folder (hidden ones too, links not
// followed), as paths relative to it, sorted.
QStringList FolderListing(const QString& folder);
// The template of a temporary folder (for QTemporaryDir) on the machine's
// memory file system (/dev/shm) where it has one, else in the usual place: a
// sync of files there waits for no disk, so the test's time does not follow
// what other programs have written to it.
QString MemoryFolderTemplate(const QString& name);
// A file of the shared test fixtures (tests/data).
QString TestDataPath(const QString& name);
// The name under which the ODBC driver manager lists the driver whose library
// is that file ("libsqlite3odbc.so"), as connection strings name drivers;
// empty when no such driver is installed.
QString InstalledOdbcDriver(const QString& libraryFile);
QByteArray ReadFileBytes(const QString& path);
// Writes the bytes into the file of that name in the folder; the file's path.
QString WriteFileBytes(const QString& folder, const QString& name, const QByteArray& bytes);
// 32-bit numbers one after another, the lowest byte first, as the binary
// formats that the tests write store them.
QByteArray LittleEndianWords(std::initializer_list<quint32> words);
// One number in 2 or 4 bytes, the lowest byte first (Le) or the highest (Be).
QByteArray Le16(int v);
QByteArray Le32(quint32 v);
QByteArray Be16(int v);
QByteArray Be32(quint32 v);
// The picture in a file format of Qt's writers ("png", "jpeg", "bmp" ...).
QByteArray EncodedPicture(const QImage& image, const char* format);
// Lowercase hex with a blank between bytes, for readable byte comparisons.
QString Hex(const QByteArray& bytes);
// Runs the call when the test program ends, before Qt goes away (servers
// that tests started stop there).
void AtTestProgramEnd(std::function<void()> call);
void RunTestProgramEnd();
// Empties the label's process-wide objects, as a new label does, and shows
// the operator's numbers in the C form (CScriptLocale).
void ResetLabelState();
// Polls until the condition holds, for a state that no signal tells (another
// process's); false past two minutes, far beyond what any state a test waits
// for takes on a loaded machine.
bool PollUntil(const std::function<bool()>& done);
// Saves a new, empty label there from a fresh label state; false when it
// cannot be written.
bool SaveEmptyLabel(const QString& path);
// Whether a tree's item shows an expand button, as the view asks it.
bool ShowsExpandButton(const QTreeWidgetItem* item);
// A left click on the control as the window system gives it: to the control's
// window at the point (the control's centre when none), for Qt to find the
// widget there and give it the focus.
void ClickThroughWindow(QWidget* control, QPoint at = {});
// The mouse picks an item of the list as the operator does: a click on the
// list's arrow opens its popup, the pointer goes to the item and clicks it,
// each through the windows as the window system gives them. Fails when the
// list does not open, stays open or holds another item after the click.
::testing::AssertionResult PickWithMouse(QComboBox* list, const QString& item);

// A progress window that shows nothing: a wait goes on behind it, and one
// that cancels presses its own Cancel a moment after it shows.
class CTestProgressWindow : public CProgressWindow
{
public:
    explicit CTestProgressWindow(bool cancels = false)
        : m_cancels(cancels)
    {
    }
    void SetBarRange(int, int) override { }
    void SetBarStep(int) override { }
    void SetBarPos(int) override { }
    QString PercentText() const override { return {}; }
    void SetPercentText(const QString&) override { }
    void SetStatusText(const QString&) override { }
    void EnableCancel(std::function<void()> onCancel) override;

private:
    bool m_cancels;
};

// Readable failure output for the program's own types.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const CRect& rect, std::ostream* os);
