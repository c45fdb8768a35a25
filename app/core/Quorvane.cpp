/*
 * Loads the program's settings and shared stores at start-up, writes them back at exit and works
 * out the data folder that its file paths start from. LoadSettings runs its steps in a fixed order
 * and sets StartupComplete only at the end; SaveSettings does nothing while that flag is 0, so a
 * start that broke off writes no half-loaded settings back. CloseProcessObjects empties the shared
 * objects at the end. The OEM fields have to be read before LoadSettings, which takes the default
 * stock from them.
 */
#include "app/core/Quorvane.h"

#include "barcode/BarcodeStyle.h"
#include "database/FilterList.h"
#include "database/ViewList.h"
#include "model/AllergenList.h"
#include "model/LogFont.h"
#include "printing/PrintLog.h"
#include "printing/Printer.h"
#include "variables/ScriptStore.h"
#include "variables/SerialNumStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/core/CommandLine.h"
#include "app/core/LoginHandOff.h"
#include "app/core/Preferences.h"
#include "app/core/StartupSteps.h"
#include "database/DatabaseLink.h"
#include "model/ElementList.h"
#include "model/UndoCtrl.h"
#include "variables/DataTree.h"
#include "variables/VariableList.h"
#include "design/core/GuideCtrl.h"
#include "model/Helpers.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/Ansi.h"
#include "platform/Archive.h"
#include "platform/Help.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"
#include "platform/NameWalk.h"
#include "platform/Profile.h"
#include "users/UserList.h"

#include <algorithm>
#include <climits>

#include <unistd.h>

bool CQuorvane::m_printMode = false;

CQuorvane theApp;

namespace
{
// Every file below the data folder, which operators may share, is opened
// through links the user may trust only, whichever code opens it.
const bool g_dataFolderKept = (SetKeptFolderSource([] { return CQuorvane::GetDataFolder(0); }), true);
}

void CQuorvane::SetHelpViewer(HelpViewer viewer)
{
    SetHelpHandler(std::move(viewer));
}

void CQuorvane::WinHelp(int helpId, int)
{
    ShowHelp(helpId);
}

// The "paths" step of LoadSettings fills these and SaveSettings writes them back. The image path
// alone starts empty; the others fall back to the data folder.
QString g_LastImagePath;
QString g_LastDatabasePath;
QString g_LastSDCardPath;
QString g_SamplesFolder;
int g_Shadow = 0;

namespace
{
// How long a print run waits for the label browser's login hand-off.
const int kHandOffTimeoutMs = 3000;

// The number at the start of the text as the C library's atoi reads it: blanks,
// a sign, digits; anything else gives 0.
int QuorvaneAtoI(const QString& text)
{
    int i = 0;
    while (i < text.size()
        && (text[i] == QLatin1Char(' ') || (text[i] >= QLatin1Char('\t') && text[i] <= QLatin1Char('\r'))))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    long long value = 0;
    // isDigit also accepts the digits of other scripts, whose codes less '0' would give wrong
    // values, hence the limit to ASCII.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        value = value * 10 + (text[i++].unicode() - '0');
        // Stopping here keeps value from overflowing on long digit strings, and the clamp below
        // still gives the right end: "99999999999" stops at 9999999999 and comes out as
        // 2147483647.
        if (value > 0x80000000LL)
            break;
    }
    // The sign goes on before the clamp, so "-2147483648" comes out exactly as INT_MIN.
    value = negative ? -value : value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}
}

// Sets the same values as the member initialisers in the class; keep the two in step. ReadOemFile
// does not call this, so fields from an earlier file stay unless they are reset first.
void CQuorvane::ResetOemFields()
{
    WebMenuText.clear();
    WebURL.clear();
    DefaultPaper.clear();
    ShowExplorer = 1;
    DefaultToTT = 0;
    HelpAboutText.clear();
    OEMPrinters = 0;
}

void CQuorvane::ReadOemFile()
{
    ReadOemFile(QDir(GetProgramFolder()).filePath(QStringLiteral("OEM.ovk")));
}

// Takes a key only at the very start of a line and in this exact case; other lines are skipped. A
// repeated key overrides the earlier one, and a field without a line keeps its value.
void CQuorvane::ReadOemFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Lines end with CR LF or LF; the text is the Windows code page.
    QList<QByteArray> lines = file.readAll().split('\n');
    // Text that ends in a line feed splits into one empty piece too many ("a\nb\n" gives "a", "b"
    // and ""), which would put a blank line at the end of the about text.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = FromAnsi(raw);
        // The prefixes are plain ASCII, so their byte length is also their length in characters:
        // "[WebURL]=" is 9, and the value starts at index 9.
        const auto value = [&line](const char* prefix) { return line.mid(int(qstrlen(prefix))); };
        if (line.startsWith(QLatin1String("[WebMenuText]="))) {
            WebMenuText = value("[WebMenuText]=");
        } else if (line.startsWith(QLatin1String("[WebURL]="))) {
            WebURL = value("[WebURL]=");
        } else if (line.startsWith(QLatin1String("[DefaultPaper]="))) {
            DefaultPaper = value("[DefaultPaper]=");
        } else if (line.startsWith(QLatin1String("[ShowExplorer]="))) {
            ShowExplorer = QuorvaneAtoI(value("[ShowExplorer]="));
        } else if (line.startsWith(QLatin1String("[DefaultToTT]="))) {
            DefaultToTT = QuorvaneAtoI(value("[DefaultToTT]="));
        } else if (line.startsWith(QLatin1String("[OEMPrinters]="))) {
            OEMPrinters = QuorvaneAtoI(value("[OEMPrinters]="));
        } else if (line.startsWith(QLatin1String("[HelpAboutText]="))) {
            // The about text takes the rest of the file.
            QString text = value("[HelpAboutText]=");
            // Key lines below this one become part of the text as well, so "[HelpAboutText]=" has
            // to be the last key in the file. The lines are joined with CR LF whichever line end
            // the file uses.
            for (int j = i + 1; j < lines.size(); ++j) {
                QByteArray more = lines[j];
                if (more.endsWith('\r'))
                    more.chop(1);
                text += QStringLiteral("\r\n") + FromAnsi(more);
            }
            HelpAboutText = text;
            break;
        }
    }
}

// The OEM's stock wins; without one the display unit decides between the inch and the millimetre
// name. LoadSettings therefore calls this only after CGuideCtrl::LoadSettings has read the unit.
QString CQuorvane::DefaultPaperName() const
{
    if (!DefaultPaper.isEmpty())
        return DefaultPaper;
    return g_GuideCtrl.m_displayUnit == 1 ? QStringLiteral("4\" x 3\"") : QStringLiteral("102 x 74");
}

// Only a missing or empty key gives the default. Text that is no number, such as "abc", gives 0,
// and numbers outside the range of int are clamped to it although the result is a long.
long CQuorvane::GetProfileLong(const QString& section, const QString& key, long defaultValue)
{
    const QString text = Profile::GetString(section, key);
    if (text.isEmpty())
        return defaultValue;
    return QuorvaneAtoI(text);
}

// Success means that the key reads back as the same decimal text.
bool CQuorvane::WriteProfileLong(const QString& section, const QString& key, long value)
{
    Profile::WriteString(section, key, QString::number(value));
    return Profile::GetString(section, key) == QString::number(value);
}

// Returns false at two places, a login that fails and printer settings that do not load. Both
// leave StartupComplete at 0, which keeps SaveSettings from writing anything.
bool CQuorvane::LoadSettings(const CCommandLine& commandLine)
{
    StartupComplete = 0;
    m_loginCancelled = false;
    // Nobody is logged in yet at this point, so the print log gets a function to ask for the name
    // rather than the name itself.
    CPrintLog::SetUserNameSource([] { return g_UserList.GetCurrentUserName(); });
    // Print runs log in too, so that nobody prints unlogged and the print log
    // names who printed; the label browser may hand its login over.
    const bool printRun = commandLine.m_nShellCommand == CCommandLine::FilePrint;
    RunStartupStep(QStringLiteral("CUserList::Load"), [] {
        g_UserList.Load();
        return true;
    });
    // Passes at once when logins are off. A print run first tries the hand-off from standard
    // input; if none arrives in time or its name and password are refused, the ordinary login
    // follows. Other starts do not touch standard input, so they do not wait for it.
    if (!RunStartupStep(QStringLiteral("CUserList::Login"), [printRun] {
            if (!g_UserList.IsLoginOn())
                return true;
            QString name;
            QString password;
            if (printRun && ReadLoginHandOff(STDIN_FILENO, kHandOffTimeoutMs, name, password)
                && g_UserList.LoginWith(name, password))
                return true;
            return g_UserList.Login(false);
        })) {
        // Tells the caller that this false needs no message, unlike the one for the printer
        // settings below.
        m_loginCancelled = true;
        return false;
    }
    // Only LoadSettings can fail this step. When the operator chooses to end over missing fonts,
    // quit is queued, because a direct call before the event loop runs would have no effect; the
    // step still returns true and the rest of start-up runs first.
    if (!RunStartupStep(QStringLiteral("CPrinter::LoadSettings"), [] {
            if (!g_Printer.LoadSettings())
                return false;
            // Without the screen faces of the nine built-in printer fonts, texts
            // in those fonts do not look as they print: the operator may end here.
            if (g_Printer.LoadFonts() != 9 && AppMessageBox(63963, MB_OKCANCEL | MB_ICONWARNING) == IDOK)
                QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
            return true;
        })) {
        AppMessageBox(63297, MB_OK | MB_ICONERROR);
        return false;
    }
    RunStartupStep(QStringLiteral("LoadPreferences"), [] {
        LoadPreferences();
        return true;
    });
    RunStartupStep(QStringLiteral("CGuideCtrl::LoadSettings"), [] {
        g_GuideCtrl.LoadSettings();
        return true;
    });
    RunStartupStep(QStringLiteral("paths"), [] {
        const QString section = QStringLiteral("paths");
        g_LastTemplatePath = Profile::GetString(section, QStringLiteral("LastTemplate"), GetDataFolder(0));
        g_LastImagePath = Profile::GetString(section, QStringLiteral("LastImage"), QString());
        g_LastDatabasePath = Profile::GetString(section, QStringLiteral("LastDatabase"), GetDataFolder(1));
        g_LastSDCardPath = Profile::GetString(section, QStringLiteral("LastSDCard"), GetDataFolder(1));
        return true;
    });
    // Set afresh at each start rather than read from the profile.
    g_SaveOldFormat = false;
    g_SamplesFolder = GetDataFolder(1) + QStringLiteral("Samples");
    // Needs the OEM fields and the display unit, both of which DefaultPaperName looks at when the
    // profile holds no "LastPaper" yet.
    RunStartupStep(QStringLiteral("CPaper::LoadAndSelect"), [this] {
        g_Paper.LoadAndSelect(
            Profile::GetString(QStringLiteral("paper"), QStringLiteral("LastPaper"), DefaultPaperName()));
        return true;
    });
    RunStartupStep(QStringLiteral("Shadow"), [] {
        g_Shadow = Profile::GetInt(QStringLiteral("GeneralPreferences"), QStringLiteral("Shadow"), 0);
        return true;
    });
    // A store that does not read stays empty; start-up goes on. Steps with
    // no call yet are wired when their subsystem joins the program.
    RunStartupStep(QStringLiteral("CSerialNumStore::Load"), [] {
        g_SerialNumStore.Load();
        return true;
    });
    RunStartupStep(QStringLiteral("CScriptStore::Load"), [] {
        g_ScriptStore.Load();
        return true;
    });
    RunStartupStep(QStringLiteral("CFilterList::Load g_FilterList"), [] {
        g_FilterList.Load();
        return true;
    });
    RunStartupStep(QStringLiteral("CFilterList::Load g_FilterList2"), [] {
        g_FilterList2.Load();
        return true;
    });
    RunStartupStep(QStringLiteral("CViewList::Load"), [] {
        g_ViewList.Load();
        return true;
    });
    RunStartupStep(QStringLiteral("CBarcodeStyleList::LoadUserStyles"), [] {
        g_BarcodeStyleList.LoadUserStyles();
        return true;
    });
    RunStartupStep(QStringLiteral("CAllergenList::Load"), [] {
        g_AllergenList.Load();
        return true;
    });
    RunStartupStep(QStringLiteral("CPrintLog::LoadSettings"), [] {
        g_PrintLog.LoadSettings();
        return true;
    });
    StartupComplete = 1;
    return true;
}

// The batch has to be open before the first profile write and committed after the last, so new
// steps belong between the two. The results of the steps are not looked at here: one store that
// does not save does not keep the later ones from being saved.
void CQuorvane::SaveSettings()
{
    if (!StartupComplete)
        return;
    // Everything exit writes to the profile reaches the file at once, or not at all.
    Profile::BeginBatch();
    RunStartupStep(QStringLiteral("SavePreferences"), [] {
        SavePreferences();
        return true;
    });
    RunStartupStep(QStringLiteral("CGuideCtrl::SaveSettings"), [] {
        g_GuideCtrl.SaveSettings();
        return true;
    });
    // Only the name is kept; the next start hands it to CPaper::LoadAndSelect.
    RunStartupStep(QStringLiteral("LastPaper"), [] {
        Profile::WriteString(QStringLiteral("paper"), QStringLiteral("LastPaper"), g_Paper.m_current.name);
        return true;
    });
    RunStartupStep(QStringLiteral("CPaper::SaveUserStock"), [] { return g_Paper.SaveUserStock(); });
    RunStartupStep(QStringLiteral("Shadow"), [] {
        Profile::WriteInt(QStringLiteral("GeneralPreferences"), QStringLiteral("Shadow"), g_Shadow);
        return true;
    });
    RunStartupStep(QStringLiteral("paths"), [] {
        const QString section = QStringLiteral("paths");
        Profile::WriteString(section, QStringLiteral("LastTemplate"), g_LastTemplatePath);
        Profile::WriteString(section, QStringLiteral("LastImage"), g_LastImagePath);
        Profile::WriteString(section, QStringLiteral("LastDatabase"), g_LastDatabasePath);
        Profile::WriteString(section, QStringLiteral("LastSDCard"), g_LastSDCardPath);
        return true;
    });
    RunStartupStep(QStringLiteral("CSerialNumStore::Save"), [] { return g_SerialNumStore.Save(); });
    RunStartupStep(QStringLiteral("CScriptStore::Save"), [] { return g_ScriptStore.Save(); });
    RunStartupStep(QStringLiteral("CFilterList::Save"), [] {
        g_FilterList.Save();
        return true;
    });
    RunStartupStep(QStringLiteral("CViewList::Save"), [] {
        g_ViewList.Save();
        return true;
    });
    RunStartupStep(QStringLiteral("CBarcodeStyleList::SaveUserStyles"), [] {
        g_BarcodeStyleList.SaveUserStyles();
        return true;
    });
    RunStartupStep(QStringLiteral("CPrinter::SaveSettings"), [] {
        g_Printer.SaveSettings();
        return true;
    });
    RunStartupStep(QStringLiteral("CAllergenList::Save"), [] {
        g_AllergenList.Save();
        return true;
    });
    // Reached only after a complete start-up, so a first run that ended at the login or the
    // printer settings still counts as the first next time.
    RunStartupStep(QStringLiteral("FirstRun"), [] {
        Profile::WriteInt(QStringLiteral("Settings"), QStringLiteral("FirstRun"), 0);
        return true;
    });
    QString error;
    if (!Profile::CommitBatch(&error))
        AppMessageBoxText(FormatResString(63973, { QDir::toNativeSeparators(Profile::FilePath(Profile::ProgramName())), error }),
            MB_OK | MB_ICONERROR);
}

// The thumbnails are waited for first, so that none is still being written while the elements,
// variables and font metrics are cleared.
void CQuorvane::CloseProcessObjects()
{
    // A thumbnail still being written belongs to a label already saved.
    CSignData::WaitForThumbnails();
    g_DatabaseLink.Close();
    g_PrintLog.Close();
    g_Printer.ClosePrinter();
    g_UndoCtrl.Clear();
    g_ElementList.DeleteAll();
    g_ElementListSpare.DeleteAll();
    g_VariableList.DeleteAll();
    g_DataTree.RemoveAll();
    g_FontMetricsCache.Clear();
}

namespace
{
// Same order as the members in ByteMembers, since one index picks both the key and the member. A
// new entry needs its place in both lists and a higher count in the two loops over 8.
const char* const kIntKeys[] = { "lfItalic", "lfUnderline", "lfStrikeOut", "lfCharSet", "lfOutPrecision",
    "lfClipPrecision", "lfQuality", "lfPitchAndFamily" };
// Points into the caller's record, so the result serves for reading and for writing. The index is
// not checked and must be 0 to 7.
unsigned char* ByteMembers(LOGFONT& f, int i)
{
    unsigned char* members[] = { &f.lfItalic, &f.lfUnderline, &f.lfStrikeOut, &f.lfCharSet, &f.lfOutPrecision,
        &f.lfClipPrecision, &f.lfQuality, &f.lfPitchAndFamily };
    return members[i];
}
}

// Starts from a copy of the default and lets each stored key replace its member. The five larger
// numbers are kept as decimal strings, the eight byte members as integers.
LOGFONT ReadProfileLogFont(const QString& section, const LOGFONT& defaultFont)
{
    LOGFONT f = defaultFont;
    // This list, the key names and the limits run in parallel. The angles are tenths of a degree,
    // so 3600 is a full turn: a stored 900 is taken, while 4000 leaves the default in place.
    int* longs[] = { &f.lfHeight, &f.lfWidth, &f.lfEscapement, &f.lfOrientation, &f.lfWeight };
    const char* longKeys[] = { "lfHeight", "lfWidth", "lfEscapement", "lfOrientation", "lfWeight" };
    // Sizes a label can hold and angles; anything else keeps the default.
    const long limits[] = { kMaxLabelExtent, kMaxLabelExtent, 3600, 3600, INT_MAX };
    for (int i = 0; i < 5; ++i) {
        const long v = CQuorvane::GetProfileLong(section, QLatin1String(longKeys[i]), *longs[i]);
        if (v >= -limits[i] && v <= limits[i])
            *longs[i] = int(v);
    }
    // There is no range check here; the cast keeps the low eight bits, so a stored 300 becomes 44.
    for (int i = 0; i < 8; ++i)
        *ByteMembers(f, i) = (unsigned char)Profile::GetInt(section, QLatin1String(kIntKeys[i]), *ByteMembers(f, i));
    // A Windows face name has room for 32 characters including the closing zero, which leaves 31.
    f.lfFaceName = Profile::GetString(section, QStringLiteral("lfFaceName"), f.lfFaceName).left(31);
    return f;
}

bool WriteProfileLogFont(const QString& section, const LOGFONT& font)
{
    // ByteMembers takes a record it may change, so the constant argument is copied.
    LOGFONT f = font;
    const int longs[] = { f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight };
    const char* longKeys[] = { "lfHeight", "lfWidth", "lfEscapement", "lfOrientation", "lfWeight" };
    // Stops at the first number that does not read back; the keys written before it stay. The byte
    // members and the face name are not checked, so true vouches for these five only.
    for (int i = 0; i < 5; ++i)
        if (!CQuorvane::WriteProfileLong(section, QLatin1String(longKeys[i]), longs[i]))
            return false;
    for (int i = 0; i < 8; ++i)
        Profile::WriteInt(section, QLatin1String(kIntKeys[i]), *ByteMembers(f, i));
    Profile::WriteString(section, QStringLiteral("lfFaceName"), f.lfFaceName.left(31));
    return true;
}

// Asks the environment on each call, and an empty QUORVANE_DATA counts as not set. Any flag other
// than 1 gives the folder without a separator.
QString CQuorvane::GetDataFolder(int flag)
{
    QString folder = qEnvironmentVariable("QUORVANE_DATA");
    if (folder.isEmpty())
        folder
            = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quorvane ZPL");
    // Cuts all trailing separators so that flag 1 adds exactly one: "/srv/q//" becomes "/srv/q" or
    // "/srv/q/". The size check keeps a lone "/" from being cut to nothing.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return flag == 1 ? folder + QLatin1Char('/') : folder;
}

// The extension brings its own dot, as in ".cbs".
QString CQuorvane::GetDataFilePath(const QString& extension)
{
    return GetDataFolder(1) + QStringLiteral("Quorvane") + extension;
}

QString BuildDataFilePath(const QString& extension)
{
    return CQuorvane::GetDataFilePath(extension);
}

// Cuts only the last extension, so "box.v2.abc" gives "box.v2". A document without a path also
// gives an empty title.
QString GetLabelFileTitle()
{
    if (!theApp.m_document || theApp.m_document->GetPathName().isEmpty())
        return QString();
    return QFileInfo(theApp.m_document->GetPathName()).completeBaseName();
}

QString CQuorvane::GetProgramFolder()
{
    return QCoreApplication::applicationDirPath();
}

// Can run at each start, since it copies only what is absent. One file that fails does not stop
// the others; the result is then false, and the next call tries again whatever is still absent.
bool CQuorvane::InstallDataFiles()
{
    // The shipped files travel inside the resource file under data/.
    const QString source = QStringLiteral(":/quorvane/data");
    const QString target = GetDataFolder(0);
    if (!QDir().mkpath(target))
        return false;
    // What programs killed while they wrote a store left goes first, in the
    // folder and in its own sub-folders (never through a link).
    RemoveLeftTemporaries(target);
    for (const QFileInfo& sub : QDir(target).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        RemoveLeftTemporaries(sub.filePath());
    bool ok = true;
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // The extra 1 skips the separator after the source folder: ":/quorvane/data/a/b.txt" gives
        // "a/b.txt".
        const QString relative = from.mid(source.size() + 1);
        const QString to = target + QLatin1Char('/') + relative;
        // A file already there stays as it is, so the user's changes survive; a newer shipped file
        // does not replace it either.
        if (QFile::exists(to))
            continue;
        // The result needs no check: without the folder the write below fails and clears ok.
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly) || !WriteFileAtomically(to, in.readAll()))
            ok = false;
    }
    return ok;
}

namespace
{
// A static inside the function is built on first use, so the sender can be set or asked for even
// while other globals are still being initialised.
std::function<bool(int)>& MainWindowCommandSender()
{
    static std::function<bool(int)> sender;
    return sender;
}
}

// Calling an empty std::function throws, hence the check first. Setting an empty sender takes the
// current one away again.
bool SendMainWindowCommand(int command)
{
    return MainWindowCommandSender() ? MainWindowCommandSender()(command) : false;
}

void SetMainWindowCommandSender(std::function<bool(int command)> sender)
{
    MainWindowCommandSender() = std::move(sender);
}
