/*
 * Checks which steps a start and an exit run, in what order, and what passes between the profile,
 * the data files and the globals. An observer notes the name of each step, and a test can replace
 * a step by name to make it fail. The usual path is to write a profile or data file, call
 * LoadSettings, compare the globals, change them, call SaveSettings and read the files back. The
 * globals are shared by the tests, so each test has to leave them as it found them.
 */
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <climits>

#include "app/core/CommandLine.h"
#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "app/core/StartupSteps.h"
#include "design/core/GuideCtrl.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/Profile.h"
#include "tests/common/TestSupport.h"
#include "variables/ScriptStore.h"
#include "variables/SerialNumStore.h"

namespace
{
// The fixture owns the list of step names and the application object, while the observer that
// fills the list is registered globally.
class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
        CQuorvane::InstallDataFiles();
        SetStartupObserver([this](const QString& name) { m_steps << name; });
    }
    // The observer holds a pointer to this fixture and must be gone before the fixture is.
    // Replaced steps are cleared too, or a failing login or printer step would carry over into the
    // next test.
    void TearDown() override
    {
        SetStartupObserver(nullptr);
        ClearStartupSteps();
        g_Shadow = 0;
        ResetLabelState();
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
    }
    // Parses arguments as a start from the command line would; an empty list stands for a plain
    // start.
    static CCommandLine Line(const QStringList& args)
    {
        CCommandLine line;
        line.ParseCommandLine(args);
        return line;
    }
    QStringList m_steps;
    CQuorvane m_app;
};

// The order is part of what is tested, and the tests of a failed start compare against its
// beginning: two names up to the login, three up to the printer settings. A step inserted there
// changes those lengths.
const QStringList kLoadOrder = {
    "CUserList::Load",
    "CUserList::Login",
    "CPrinter::LoadSettings",
    "LoadPreferences",
    "CGuideCtrl::LoadSettings",
    "paths",
    "CPaper::LoadAndSelect",
    "Shadow",
    "CSerialNumStore::Load",
    "CScriptStore::Load",
    "CFilterList::Load g_FilterList",
    "CFilterList::Load g_FilterList2",
    "CViewList::Load",
    "CBarcodeStyleList::LoadUserStyles",
    "CAllergenList::Load",
    "CPrintLog::LoadSettings",
};
// This is a list of its own and not the load order reversed: preferences come first and the
// first-run mark last.
const QStringList kSaveOrder = {
    "SavePreferences",
    "CGuideCtrl::SaveSettings",
    "LastPaper",
    "CPaper::SaveUserStock",
    "Shadow",
    "paths",
    "CSerialNumStore::Save",
    "CScriptStore::Save",
    "CFilterList::Save",
    "CViewList::Save",
    "CBarcodeStyleList::SaveUserStyles",
    "CPrinter::SaveSettings",
    "CAllergenList::Save",
    "FirstRun",
};
}

TEST_F(StartupTest, StepsRunInOrderAndExitWritesBackInOrder)
{
    MessageRecorder messages;
    Profile::WriteInt(QStringLiteral("grid"), QStringLiteral("GridIntervalX"), 30);
    Profile::WriteInt(QStringLiteral("margins"), QStringLiteral("ShowMargins"), 0);
    ASSERT_TRUE(m_app.LoadSettings(Line({})));
    EXPECT_EQ(m_steps, kLoadOrder);
    EXPECT_EQ(g_GuideCtrl.m_gridX, 30);
    EXPECT_FALSE(g_GuideCtrl.m_showMargins);
    EXPECT_EQ(m_app.StartupComplete, 1);
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(g_Paper.m_current.name, "102 x 74");
    EXPECT_EQ(g_SamplesFolder, CQuorvane::GetDataFolder(1) + "Samples");
    EXPECT_EQ(g_LastTemplatePath, CQuorvane::GetDataFolder(0));

    // Cleared so that the comparison below sees the steps of the exit alone.
    m_steps.clear();
    g_LastImagePath = QStringLiteral("/srv/pictures/");
    g_Shadow = 1;
    g_GuideCtrl.m_showRuler = false;
    m_app.SaveSettings();
    EXPECT_EQ(m_steps, kSaveOrder);
    // Reads the file through a reader of its own, so the values checked are those stored on disk
    // and not the globals. The grid interval of 30 was not touched after loading and must survive
    // the round trip.
    QSettings ini(Profile::FilePath(QStringLiteral("Quorvane")), QSettings::IniFormat);
    EXPECT_EQ(ini.value("grid/GridIntervalX").toInt(), 30);
    EXPECT_EQ(ini.value("ruler/ShowRuler").toInt(), 0);
    EXPECT_EQ(ini.value("paper/LastPaper").toString(), "102 x 74");
    EXPECT_EQ(ini.value("paths/LastImage").toString(), "/srv/pictures/");
    EXPECT_EQ(ini.value("GeneralPreferences/Shadow").toInt(), 1);
    EXPECT_EQ(ini.value("Settings/FirstRun").toInt(), 0);
}

TEST_F(StartupTest, CountersAndTheDateOrderAreReadAtStartAndWrittenAtExit)
{
    {
        CSerialNumStore file;
        file.SetValue(QStringLiteral("Pallet"), QStringLiteral("41"));
        ASSERT_TRUE(file.Save());
    }
    Profile::WriteInt(QStringLiteral("GeneralPreferences"), QStringLiteral("DateFormatStyle"), 1);
    // Emptied before the start, so the 41 found afterwards can have come from the file only.
    g_SerialNumStore.RemoveAll();
    ASSERT_TRUE(m_app.LoadSettings(Line({})));
    ASSERT_NE(g_SerialNumStore.Lookup(QStringLiteral("Pallet")), nullptr);
    EXPECT_EQ(g_SerialNumStore.Lookup(QStringLiteral("Pallet"))->value, QStringLiteral("41"));
    EXPECT_EQ(g_DateFormatStyle, 1);

    g_SerialNumStore.SetValue(QStringLiteral("Pallet"), QStringLiteral("44"));
    g_DateFormatStyle = 0;
    m_app.SaveSettings();
    // A second store reads the file back; the global one would show 44 even if nothing had been
    // written.
    CSerialNumStore file;
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.Lookup(QStringLiteral("Pallet"))->value, QStringLiteral("44"));
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(Profile::GetInt(QStringLiteral("GeneralPreferences"), QStringLiteral("DateFormatStyle"), -1), 0);
    g_SerialNumStore.RemoveAll();
    // The counters lie in a file of their own, which removing the profile in TearDown does not
    // touch.
    QFile::remove(CSerialNumStore::GetFilePath());
}

TEST_F(StartupTest, ScriptsAreReadAtStartAndWrittenAtExit)
{
    {
        CScriptStore file;
        file.SetAt(QStringLiteral("Price"), QStringLiteral("RETURN 1"));
        ASSERT_TRUE(file.Save());
    }
    // As with the counters, the global store is emptied first so that the script must come from
    // the file, and both are cleaned up at the end.
    g_ScriptStore.RemoveAll();
    ASSERT_TRUE(m_app.LoadSettings(Line({})));
    EXPECT_EQ(g_ScriptStore.Lookup(QStringLiteral("Price")), QStringLiteral("RETURN 1"));

    g_ScriptStore.SetAt(QStringLiteral("Price"), QStringLiteral("RETURN 2"));
    m_app.SaveSettings();
    CScriptStore file;
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.Lookup(QStringLiteral("Price")), QStringLiteral("RETURN 2"));
    g_ScriptStore.RemoveAll();
    QFile::remove(CScriptStore::GetFilePath());
}

// A run with /p goes through the same steps as a plain start, login included.
TEST_F(StartupTest, PrintRunLogsInToo)
{
    ASSERT_TRUE(m_app.LoadSettings(Line({ "/p", "/srv/labels/a.labz" })));
    EXPECT_EQ(m_steps, kLoadOrder);
    EXPECT_FALSE(m_app.LoginCancelled());
}

TEST_F(StartupTest, CancelledLoginEndsSilently)
{
    for (const QStringList& args : { QStringList {}, QStringList { "/p", "/srv/labels/a.labz" } }) {
        SCOPED_TRACE(args.join(' ').toStdString());
        m_steps.clear();
        MessageRecorder messages;
        // The replaced step returns false, which is how a step reports failure. Its name is still
        // noted, so the list ends with the login itself.
        SetStartupStep(QStringLiteral("CUserList::Login"), [] { return false; });
        EXPECT_FALSE(m_app.LoadSettings(Line(args)));
        EXPECT_TRUE(m_app.LoginCancelled());
        EXPECT_TRUE(messages.Empty());
        EXPECT_EQ(m_steps, kLoadOrder.mid(0, 2));
        EXPECT_EQ(m_app.StartupComplete, 0);
    }
}

TEST_F(StartupTest, PrinterSettingsThatFailEndStartupAndWriteNothing)
{
    MessageRecorder messages;
    SetStartupStep(QStringLiteral("CPrinter::LoadSettings"), [] { return false; });
    EXPECT_FALSE(m_app.LoadSettings(Line({})));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63297 });
    EXPECT_EQ(messages.Messages()[0].type, unsigned(MB_OK | MB_ICONERROR));
    // The step that failed is the third and last one noted; unlike a cancelled login, this failure
    // shows an error message.
    EXPECT_EQ(m_steps, kLoadOrder.mid(0, 3));
    EXPECT_EQ(m_app.StartupComplete, 0);

    // After a start that did not complete, SaveSettings must run no step: the globals were never
    // filled from the profile, and writing them would replace the user's settings with defaults.
    m_steps.clear();
    m_app.SaveSettings();
    EXPECT_TRUE(m_steps.isEmpty());
    // The file may be absent or present without keys; both count as nothing written.
    EXPECT_FALSE(QFile::exists(Profile::FilePath(QStringLiteral("Quorvane")))
        && QSettings(Profile::FilePath(QStringLiteral("Quorvane")), QSettings::IniFormat).allKeys().size() > 0);
}

TEST_F(StartupTest, DefaultStockByUnitAndOemFile)
{
    EXPECT_EQ(m_app.DefaultPaperName(), "102 x 74");
    g_GuideCtrl.m_displayUnit = 1;
    // Unit 0 gives the metric stock and unit 1 the one in inches.
    EXPECT_EQ(m_app.DefaultPaperName(), "4\" x 3\"");
    // Start-up reads the unit before it chooses the stock.
    g_GuideCtrl.m_displayUnit = 0;
    Profile::WriteInt(QStringLiteral("ruler"), QStringLiteral("DisplayUnits"), 1);
    ASSERT_TRUE(m_app.LoadSettings(Line({})));
    EXPECT_EQ(g_Paper.m_current.name, "4\" x 3\"");
    // A default named in the application wins over the unit, which is still 1 from the start above
    // and would give the stock in inches.
    m_app.DefaultPaper = QStringLiteral("102 x 74");
    EXPECT_EQ(m_app.DefaultPaperName(), "102 x 74");
    // A stock named in the profile wins over the default.
    Profile::WriteString(QStringLiteral("paper"), QStringLiteral("LastPaper"), QStringLiteral("4\" x 3\""));
    ASSERT_TRUE(m_app.LoadSettings(Line({})));
    EXPECT_EQ(g_Paper.m_current.name, "4\" x 3\"");
}

TEST_F(StartupTest, ProfileLongsAndFonts)
{
    EXPECT_EQ(CQuorvane::GetProfileLong("Test", "Missing", 7), 7);
    Profile::WriteString("Test", "Empty", QString());
    // An empty value counts as missing and gives the default, not 0.
    EXPECT_EQ(CQuorvane::GetProfileLong("Test", "Empty", 7), 7);
    EXPECT_TRUE(CQuorvane::WriteProfileLong("Test", "Value", -42));
    EXPECT_EQ(Profile::GetString("Test", "Value"), "-42");
    EXPECT_EQ(CQuorvane::GetProfileLong("Test", "Value", 7), -42);

    LOGFONT font;
    font.lfHeight = -37;
    font.lfWeight = 700;
    font.lfItalic = 1;
    // A face name of 40 characters comes back as 31, the length a LOGFONT holds beside its
    // terminator.
    font.lfFaceName = QString(40, QLatin1Char('A'));
    ASSERT_TRUE(WriteProfileLogFont("TextFont", font));
    LOGFONT fallback;
    fallback.lfWidth = 5;
    const LOGFONT read = ReadProfileLogFont("TextFont", fallback);
    EXPECT_EQ(read.lfHeight, -37);
    EXPECT_EQ(read.lfWeight, 700);
    EXPECT_EQ(read.lfItalic, 1);
    // The fallback has a width of 5, but the stored 0 wins: the fallback fills in for missing or
    // unusable values, not for zeros.
    EXPECT_EQ(read.lfWidth, 0);
    EXPECT_EQ(read.lfFaceName, QString(31, QLatin1Char('A')));
    const LOGFONT missing = ReadProfileLogFont("NoFont", fallback);
    EXPECT_EQ(missing, fallback);

    // A profile edited by hand: numbers that later arithmetic could not hold
    // give the defaults.
    Profile::WriteString("TextFont", "lfHeight", "2147483647");
    Profile::WriteString("TextFont", "lfOrientation", "-9000");
    fallback.lfHeight = 40;
    const LOGFONT damaged = ReadProfileLogFont("TextFont", fallback);
    // Each field is judged by itself: the height falls back to 40, while the stored weight of 700
    // is kept.
    EXPECT_EQ(damaged.lfHeight, 40);
    EXPECT_EQ(damaged.lfOrientation, 0);
    EXPECT_EQ(damaged.lfWeight, 700);
    Profile::RemoveSection("TextPreferences");
    LoadPreferences();
    // Taken from a load without a stored text section, so the test does not depend on the height's
    // actual number.
    const int defaultHeight = g_TextLogFont.lfHeight;
    Profile::WriteInt("GeneralPreferences", "RotationAngle", INT_MAX);
    Profile::WriteInt("TextPreferences", "MaxPointSize", INT_MAX);
    Profile::WriteInt("TextPreferences", "lfHeight", INT_MIN);
    Profile::WriteInt("LinePreferences", "Thickness", -5);
    Profile::WriteInt("BarcodePreferences", "Height", INT_MAX);
    LoadPreferences();
    EXPECT_EQ(g_RotationAngle, 90);
    EXPECT_EQ(g_MaxPointSize, 568);
    EXPECT_EQ(g_TextLogFont.lfHeight, defaultHeight);
    EXPECT_EQ(g_LineThickness, 4);
    EXPECT_EQ(g_BarcodeHeight, -1);
    // Removing the sections does not change globals already loaded; the reload after it brings the
    // defaults back for later tests.
    for (const char* section : { "GeneralPreferences", "TextPreferences", "LinePreferences", "BarcodePreferences" })
        Profile::RemoveSection(section);
    LoadPreferences();
}
