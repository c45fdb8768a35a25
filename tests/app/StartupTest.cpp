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

namespace
{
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
    void TearDown() override
    {
        SetStartupObserver(nullptr);
        ClearStartupSteps();
        g_Shadow = 0;
        ResetLabelState();
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
    }
    static CCommandLine Line(const QStringList& args)
    {
        CCommandLine line;
        line.ParseCommandLine(args);
        return line;
    }
    QStringList m_steps;
    CQuorvane m_app;
};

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
    ASSERT_TRUE(m_app.LoadSettings(Line({})));
    EXPECT_EQ(m_steps, kLoadOrder);
    EXPECT_EQ(m_app.StartupComplete, 1);
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(g_Paper.m_current.name, "102 x 74");
    EXPECT_EQ(g_SamplesFolder, CQuorvane::GetDataFolder(1) + "Samples");
    EXPECT_EQ(g_LastTemplatePath, CQuorvane::GetDataFolder(0));

    m_steps.clear();
    g_LastImagePath = QStringLiteral("/srv/pictures/");
    g_Shadow = 1;
    m_app.SaveSettings();
    EXPECT_EQ(m_steps, kSaveOrder);
    QSettings ini(Profile::FilePath(QStringLiteral("Quorvane")), QSettings::IniFormat);
    EXPECT_EQ(ini.value("paper/LastPaper").toString(), "102 x 74");
    EXPECT_EQ(ini.value("paths/LastImage").toString(), "/srv/pictures/");
    EXPECT_EQ(ini.value("GeneralPreferences/Shadow").toInt(), 1);
    EXPECT_EQ(ini.value("Settings/FirstRun").toInt(), 0);
}

TEST_F(StartupTest, PrintRunSkipsTheLogin)
{
    ASSERT_TRUE(m_app.LoadSettings(Line({ "/p", "/srv/labels/a.labz" })));
    EXPECT_EQ(m_steps, kLoadOrder.mid(2));
}

TEST_F(StartupTest, CancelledLoginEndsSilently)
{
    MessageRecorder messages;
    SetStartupStep(QStringLiteral("CUserList::Login"), [] { return false; });
    EXPECT_FALSE(m_app.LoadSettings(Line({})));
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(m_steps, kLoadOrder.mid(0, 2));
}

TEST_F(StartupTest, PrinterSettingsThatFailEndStartupAndWriteNothing)
{
    MessageRecorder messages;
    SetStartupStep(QStringLiteral("CPrinter::LoadSettings"), [] { return false; });
    EXPECT_FALSE(m_app.LoadSettings(Line({})));
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63297 });
    EXPECT_EQ(messages.Messages()[0].type, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(m_steps, kLoadOrder.mid(0, 3));
    EXPECT_EQ(m_app.StartupComplete, 0);

    m_steps.clear();
    m_app.SaveSettings();
    EXPECT_TRUE(m_steps.isEmpty());
    EXPECT_FALSE(QFile::exists(Profile::FilePath(QStringLiteral("Quorvane")))
        && QSettings(Profile::FilePath(QStringLiteral("Quorvane")), QSettings::IniFormat).allKeys().size() > 0);
}

TEST_F(StartupTest, DefaultStockByUnitAndOemFile)
{
    EXPECT_EQ(m_app.DefaultPaperName(), "102 x 74");
    g_GuideCtrl.m_displayUnit = 1;
    EXPECT_EQ(m_app.DefaultPaperName(), "4\" x 3\"");
    ASSERT_TRUE(m_app.LoadSettings(Line({})));
    EXPECT_EQ(g_Paper.m_current.name, "4\" x 3\"");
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
    EXPECT_EQ(CQuorvane::GetProfileLong("Test", "Empty", 7), 7);
    EXPECT_TRUE(CQuorvane::WriteProfileLong("Test", "Value", -42));
    EXPECT_EQ(Profile::GetString("Test", "Value"), "-42");
    EXPECT_EQ(CQuorvane::GetProfileLong("Test", "Value", 7), -42);

    LOGFONT font;
    font.lfHeight = -37;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfFaceName = QString(40, QLatin1Char('A'));
    ASSERT_TRUE(WriteProfileLogFont("TextFont", font));
    LOGFONT fallback;
    fallback.lfWidth = 5;
    const LOGFONT read = ReadProfileLogFont("TextFont", fallback);
    EXPECT_EQ(read.lfHeight, -37);
    EXPECT_EQ(read.lfWeight, 700);
    EXPECT_EQ(read.lfItalic, 1);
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
    EXPECT_EQ(damaged.lfHeight, 40);
    EXPECT_EQ(damaged.lfOrientation, 0);
    EXPECT_EQ(damaged.lfWeight, 700);
    Profile::RemoveSection("TextPreferences");
    LoadTextPreferences();
    const int defaultHeight = g_TextLogFont.lfHeight;
    Profile::WriteInt("GeneralPreferences", "RotationAngle", INT_MAX);
    Profile::WriteInt("TextPreferences", "MaxPointSize", INT_MAX);
    Profile::WriteInt("TextPreferences", "lfHeight", INT_MIN);
    LoadGeneralPreferences();
    LoadTextPreferences();
    EXPECT_EQ(g_RotationAngle, 90);
    EXPECT_EQ(g_MaxPointSize, 568);
    EXPECT_EQ(g_TextLogFont.lfHeight, defaultHeight);
    Profile::RemoveSection("GeneralPreferences");
    Profile::RemoveSection("TextPreferences");
    LoadGeneralPreferences();
    LoadTextPreferences();
}
