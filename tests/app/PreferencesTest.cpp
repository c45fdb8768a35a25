/*
 * Checks how the global preference variables travel to and from the profile file on disk. The
 * variables and that file are state shared by all the tests here, so the fixture clears them
 * around each one. A table of expected texts stands for a fresh installation, and a helper moves
 * the variables away from it, so that a load or save which skips a key shows up as a difference.
 * Two tests compare whole snapshots of the file, one checks how out-of-range stored numbers are
 * read, and the last checks that new elements take the current variables while nothing reaches the
 * file.
 */
#include <QFile>

#include <gtest/gtest.h>

#include "app/core/Preferences.h"
#include "model/Box.h"
#include "model/Line.h"
#include "platform/Profile.h"
#include "tests/app/PreferenceProfile.h"
#include "tests/common/TestSupport.h"

namespace
{
class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The profile is a real file at a fixed path, so keys left in it by an earlier run would
        // be read by the next load and would spoil the comparisons with the defaults.
        ResetLabelState();
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
    }
    void TearDown() override
    {
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
        ResetLabelState();
    }
};

// Every key of the table with the text a fresh installation writes.
const std::map<QString, QString> kDefaults = {
    { "GeneralPreferences/RotationAngle", "90" },
    { "GeneralPreferences/DuplicateX", "50" },
    { "GeneralPreferences/DuplicateY", "50" },
    { "GeneralPreferences/VariableOutline", "255" },
    { "GeneralPreferences/UndoLevels", "50" },
    { "GeneralPreferences/OptimiseOnSave", "0" },
    { "GeneralPreferences/ShowVarRegions", "0" },
    { "GeneralPreferences/StoreRelativePaths", "0" },
    { "GeneralPreferences/StorePrinterSettings", "1" },
    { "GeneralPreferences/DateFormatStyle", "0" },
    { "GeneralPreferences/CheckPrinterUpdates", "1" },
    { "GeneralPreferences/WriteTimeout", "1000" },
    { "GeneralPreferences/ReadTimeout", "8000" },
    { "GeneralPreferences/ThumbX", "128" },
    { "GeneralPreferences/ThumbY", "128" },
    { "LinePreferences/Thickness", "4" },
    { "BoxPreferences/OutlineThickness", "4" },
    { "BoxPreferences/FillInterior", "0" },
    { "TextPreferences/FontType", "1" },
    { "TextPreferences/FontName", "0 : CG Triumvirate" },
    { "TextPreferences/FontSize", "120" },
    { "TextPreferences/lfHeight", "47" },
    { "TextPreferences/lfWidth", "0" },
    { "TextPreferences/lfEscapement", "0" },
    { "TextPreferences/lfOrientation", "0" },
    { "TextPreferences/lfWeight", "400" },
    { "TextPreferences/lfItalic", "0" },
    { "TextPreferences/lfUnderline", "0" },
    { "TextPreferences/lfStrikeOut", "0" },
    { "TextPreferences/lfCharSet", "0" },
    { "TextPreferences/lfOutPrecision", "4" },
    { "TextPreferences/lfClipPrecision", "0" },
    { "TextPreferences/lfQuality", "0" },
    { "TextPreferences/lfPitchAndFamily", "34" },
    { "TextPreferences/lfFaceName", "Arial" },
    { "TextPreferences/MinPointSize", "5" },
    { "TextPreferences/MaxPointSize", "568" },
    { "TextPreferences/HorzJustify", "0" },
    { "TextPreferences/VertJustify", "0" },
    { "TextPreferences/PreserveLineBreaks", "1" },
    { "TextPreferences/HandleOverhang", "1" },
    { "TextPreferences/HandleUnderhang", "1" },
    { "TextPreferences/AddDescent", "1" },
    { "BarcodePreferences/Type", "-1" },
    { "BarcodePreferences/Style", "" },
    { "BarcodePreferences/Height", "-1" },
    { "BarcodePreferences/CalcChecksum", "-1" },
    { "BarcodePreferences/ShowHuman", "-1" },
    { "ImagePreferences/ConstrainStretching", "1" },
    { "SymbolPreferences/lfHeight", "94" },
    { "SymbolPreferences/lfWidth", "0" },
    { "SymbolPreferences/lfEscapement", "0" },
    { "SymbolPreferences/lfOrientation", "0" },
    { "SymbolPreferences/lfWeight", "400" },
    { "SymbolPreferences/lfItalic", "0" },
    { "SymbolPreferences/lfUnderline", "0" },
    { "SymbolPreferences/lfStrikeOut", "0" },
    { "SymbolPreferences/lfCharSet", "0" },
    { "SymbolPreferences/lfOutPrecision", "4" },
    { "SymbolPreferences/lfClipPrecision", "0" },
    { "SymbolPreferences/lfQuality", "0" },
    { "SymbolPreferences/lfPitchAndFamily", "2" },
    { "SymbolPreferences/lfFaceName", "BRN Symbol 2" },
    { "Performance/ZPLMemoryMode", "1" },
    { "Performance/ZPLCompression", "1" },
    { "Performance/UseGraphicFields", "0" },
    { "Settings/WelcomeDialog", "1" },
    { "Settings/OutsideDialog", "0" },
    { "Settings/LabelModifiedFromPrint", "1" },
    { "PrinterSettings/PrinterSelectionWarning", "1" },
    { "Settings/FilterNotSaved", "1" },
    { "Settings/PrintToFile", "0" },
};

// A value other than the default for every variable.
void ChangeEveryPreference()
{
    // Each value has to differ, as stored text, from its entry in kDefaults;
    // EveryKeyReadsBackIntoItsVariable fails otherwise. It also has to be one that loading leaves
    // alone, or it would not read back the same. A new preference needs a line both here and in
    // kDefaults.
    g_RotationAngle = 270;
    g_DuplicateX = -15;
    g_DuplicateY = 1500;
    g_VariableOutline = 0xFF8040;
    g_UndoLevels = 7;
    g_OptimiseOnSave = 1;
    g_ShowVarRegions = 1;
    g_StoreRelativePaths = 1;
    g_StorePrinterSettings = 0;
    g_DateFormatStyle = 2;
    g_CheckPrinterUpdates = 0;
    g_WriteTimeout = 123456;
    g_ReadTimeout = 0;
    // 50 and 2000 are the two ends of the range that loading accepts for a thumbnail side, so both
    // survive the round trip unchanged.
    g_ThumbX = 50;
    g_ThumbY = 2000;
    g_LineThickness = 13;
    g_BoxOutlineThickness = 21;
    g_BoxFillInterior = 1;
    g_TextFontType = 0;
    g_DefaultFontName = QStringLiteral("A :   5 x 9");
    g_DefaultFontSize = 3;
    // The fields are filled by position, in the order in which kDefaults lists the lf keys, from
    // lfHeight to lfFaceName.
    g_TextLogFont = { -51, 2, 900, 900, 700, 1, 1, 1, 2, 3, 4, 5, 49, QStringLiteral("Liberation Serif") };
    g_MinPointSize = 40;
    g_MaxPointSize = 400;
    g_HorzJustify = 2;
    g_VertJustify = 1;
    g_PreserveLineBreaks = 0;
    g_HandleOverhang = 0;
    g_HandleUnderhang = 0;
    g_AddDescent = 0;
    // Must lie within 0 to 32, since loading turns a type outside that range into -1, which is the
    // default.
    g_BarcodeType = 9;
    g_BarcodeStyle = QStringLiteral("EAN 80%");
    g_BarcodeHeight = 150;
    g_BarcodeCalcChecksum = 0;
    g_BarcodeShowHuman = 1;
    g_ConstrainStretching = 0;
    g_SymbolLogFont = { 120, 1, 3, 4, 5, 1, 1, 1, 2, 6, 7, 8, 18, QStringLiteral("Liberation Mono") };
    g_ZPLMemoryMode = 0;
    g_ZPLCompression = 0;
    g_UseGraphicFields = 1;
    g_WelcomeDialog = 0;
    g_OutsideDialog = 1;
    g_LabelModifiedFromPrint = 0;
    g_PrinterSelectionWarning = 0;
    g_FilterNotSaved = 0;
    g_PrintToFile = 1;
}
}

TEST_F(PreferencesTest, EmptyProfileGivesTheDefaultsAndExitWritesEveryKeyOfTheTable)
{
    // With the variables moved off their defaults and no profile on disk, the load itself has to
    // put every default back; a variable it left alone would appear in the snapshot with its
    // changed value.
    ChangeEveryPreference();
    LoadPreferences();
    // Comparing whole maps catches a key that is missing or superfluous as well as a wrong text.
    EXPECT_EQ(PreferenceSnapshot(), kDefaults);

    int count = 0;
    const PreferenceKey* keys = PreferenceKeys(&count);
    // The table has fewer rows than the file has keys, because a LogFont row is written as 14 lf
    // keys: 72 keys in kDefaults, less 2 x 14, plus 2 rows, make 46.
    EXPECT_EQ(count, 46);
    EXPECT_STREQ(keys[0].key, "RotationAngle");
    EXPECT_EQ(keys[21].type, PreferenceKey::LogFont);
    EXPECT_STREQ(keys[43].section, "PrinterSettings");
}

TEST_F(PreferencesTest, EveryKeyReadsBackIntoItsVariable)
{
    ChangeEveryPreference();
    const std::map<QString, QString> written = PreferenceSnapshot();
    EXPECT_EQ(written.at("GeneralPreferences/VariableOutline"), "16744512") << "a long is a decimal string";
    EXPECT_EQ(written.at("GeneralPreferences/WriteTimeout"), "123456");
    EXPECT_EQ(written.at("TextPreferences/lfHeight"), "-51");
    ASSERT_EQ(written.size(), kDefaults.size());
    // A value equal to its default would pass the round trip below even if its key were never
    // read.
    for (const auto& [key, text] : written)
        EXPECT_NE(kDefaults.at(key), text) << key.toStdString() << " is not changed by the test";

    // Without this the variables would still hold the changed values, and a load that read nothing
    // would pass.
    ResetPreferences();
    LoadPreferences(); // from the file just written
    // The snapshot deletes the profile before saving, so it has to come after the load; its text
    // now comes from the loaded variables alone.
    EXPECT_EQ(PreferenceSnapshot(), written);
    EXPECT_EQ(g_VariableOutline, 0xFF8040u);
    EXPECT_EQ(g_TextLogFont.lfFaceName, QStringLiteral("Liberation Serif"));
}

TEST_F(PreferencesTest, ThumbnailSidesAndSymbologyAreKeptUsable)
{
    // Sides below 50 are read as 50 and those above 2000 as 2000. A stored -1 gives 2000 rather
    // than 50, as a number compared without its sign would.
    const struct {
        int stored, read;
    } thumbs[] = { { 0, 50 }, { 10, 50 }, { 49, 50 }, { 50, 50 }, { 300, 300 }, { 2000, 2000 }, { 5000, 2000 },
        { -1, 2000 } };
    for (const auto& t : thumbs) {
        Profile::WriteInt(QStringLiteral("GeneralPreferences"), QStringLiteral("ThumbX"), t.stored);
        Profile::WriteInt(QStringLiteral("GeneralPreferences"), QStringLiteral("ThumbY"), t.stored);
        LoadPreferences();
        EXPECT_EQ(g_ThumbX, t.read) << t.stored;
        EXPECT_EQ(g_ThumbY, t.read) << t.stored;
    }
    // Unlike the sides, a type out of range is not moved to the nearest limit: 33 becomes -1, not
    // 32.
    const struct {
        int stored, read;
    } types[] = { { -1, -1 }, { 0, 0 }, { 32, 32 }, { 33, -1 }, { -2, -1 }, { 1000, -1 } };
    for (const auto& t : types) {
        Profile::WriteInt(QStringLiteral("BarcodePreferences"), QStringLiteral("Type"), t.stored);
        LoadPreferences();
        EXPECT_EQ(g_BarcodeType, t.read) << t.stored;
    }
}

TEST_F(PreferencesTest, NewElementsTakeTheVariablesAndTheProfileWaitsForExit)
{
    // Built before the variables change: it keeps thickness 4 although g_LineThickness is 12 by
    // the time it is checked, so an element takes the value once, at construction.
    CLine before;
    g_LineThickness = 12;
    g_BoxOutlineThickness = 9;
    g_BoxFillInterior = 1;
    CLine line;
    CBox box;
    EXPECT_EQ(before.m_thickness, 4);
    EXPECT_EQ(line.m_thickness, 12);
    EXPECT_EQ(box.m_lineWidth, 9);
    EXPECT_TRUE(box.m_fill);
    // SetUp removed the profile and SavePreferences has not run, so a key found here would mean
    // that setting a variable or building an element writes to the file.
    EXPECT_FALSE(Profile::HasKey(QStringLiteral("LinePreferences"), QStringLiteral("Thickness")));
    EXPECT_FALSE(Profile::HasKey(QStringLiteral("BoxPreferences"), QStringLiteral("OutlineThickness")));
}
