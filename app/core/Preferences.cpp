#include "app/core/Preferences.h"

#include "model/LogFont.h"
#include "platform/Archive.h"
#include "platform/Profile.h"

int g_RotationAngle = 90;
unsigned g_VariableOutline = 255;
int g_UndoLevels = 50;
int g_OptimiseOnSave = 0;
int g_StoreRelativePaths = 0;
int g_StorePrinterSettings = 1;

namespace {
const QString kSection = QStringLiteral("GeneralPreferences");
}

void ResetGeneralPreferences()
{
    g_RotationAngle = 90;
    g_VariableOutline = 255;
    g_UndoLevels = 50;
    g_OptimiseOnSave = 0;
    g_StoreRelativePaths = 0;
    g_StorePrinterSettings = 1;
}

void LoadGeneralPreferences()
{
    g_RotationAngle = Profile::GetIntIn(kSection, QStringLiteral("RotationAngle"), 90, -360, 360);
    g_VariableOutline = unsigned(Profile::GetInt(kSection, QStringLiteral("VariableOutline"), 255));
    g_UndoLevels = Profile::GetIntIn(kSection, QStringLiteral("UndoLevels"), 50, 0, 10000);
    g_OptimiseOnSave = Profile::GetInt(kSection, QStringLiteral("OptimiseOnSave"), 0);
    g_StoreRelativePaths = Profile::GetInt(kSection, QStringLiteral("StoreRelativePaths"), 0);
    g_StorePrinterSettings = Profile::GetInt(kSection, QStringLiteral("StorePrinterSettings"), 1);
}

void SaveGeneralPreferences()
{
    Profile::WriteInt(kSection, QStringLiteral("RotationAngle"), g_RotationAngle);
    Profile::WriteInt(kSection, QStringLiteral("VariableOutline"), int(g_VariableOutline));
    Profile::WriteInt(kSection, QStringLiteral("UndoLevels"), g_UndoLevels);
    Profile::WriteInt(kSection, QStringLiteral("OptimiseOnSave"), g_OptimiseOnSave);
    Profile::WriteInt(kSection, QStringLiteral("StoreRelativePaths"), g_StoreRelativePaths);
    Profile::WriteInt(kSection, QStringLiteral("StorePrinterSettings"), g_StorePrinterSettings);
}


namespace {
const QString kTextSection = QStringLiteral("TextPreferences");

LOGFONT DefaultTextLogFont()
{
    LOGFONT lf;
    lf.lfHeight = 47;
    lf.lfWeight = 400;
    lf.lfOutPrecision = 4;
    lf.lfPitchAndFamily = 34;
    lf.lfFaceName = QStringLiteral("Arial");
    return lf;
}

// The font's fields, one key each, named after the fields.
void ReadLogFont(LOGFONT& lf)
{
    const LOGFONT d = DefaultTextLogFont();
    auto num = [](const char* key, int def) { return Profile::GetInt(kTextSection, QLatin1String(key), def); };
    auto length = [](const char* key, int def, int limit) {
        return Profile::GetIntIn(kTextSection, QLatin1String(key), def, -limit, limit);
    };
    lf.lfHeight = length("lfHeight", d.lfHeight, kMaxLabelExtent);
    lf.lfWidth = length("lfWidth", d.lfWidth, kMaxLabelExtent);
    lf.lfEscapement = length("lfEscapement", d.lfEscapement, 3600);
    lf.lfOrientation = length("lfOrientation", d.lfOrientation, 3600);
    lf.lfWeight = num("lfWeight", d.lfWeight);
    lf.lfItalic = (unsigned char)num("lfItalic", d.lfItalic);
    lf.lfUnderline = (unsigned char)num("lfUnderline", d.lfUnderline);
    lf.lfStrikeOut = (unsigned char)num("lfStrikeOut", d.lfStrikeOut);
    lf.lfCharSet = (unsigned char)num("lfCharSet", d.lfCharSet);
    lf.lfOutPrecision = (unsigned char)num("lfOutPrecision", d.lfOutPrecision);
    lf.lfClipPrecision = (unsigned char)num("lfClipPrecision", d.lfClipPrecision);
    lf.lfQuality = (unsigned char)num("lfQuality", d.lfQuality);
    lf.lfPitchAndFamily = (unsigned char)num("lfPitchAndFamily", d.lfPitchAndFamily);
    lf.lfFaceName = Profile::GetString(kTextSection, QStringLiteral("lfFaceName"), d.lfFaceName);
}

void WriteLogFont(const LOGFONT& lf)
{
    auto num = [](const char* key, int value) { Profile::WriteInt(kTextSection, QLatin1String(key), value); };
    num("lfHeight", lf.lfHeight);
    num("lfWidth", lf.lfWidth);
    num("lfEscapement", lf.lfEscapement);
    num("lfOrientation", lf.lfOrientation);
    num("lfWeight", lf.lfWeight);
    num("lfItalic", lf.lfItalic);
    num("lfUnderline", lf.lfUnderline);
    num("lfStrikeOut", lf.lfStrikeOut);
    num("lfCharSet", lf.lfCharSet);
    num("lfOutPrecision", lf.lfOutPrecision);
    num("lfClipPrecision", lf.lfClipPrecision);
    num("lfQuality", lf.lfQuality);
    num("lfPitchAndFamily", lf.lfPitchAndFamily);
    Profile::WriteString(kTextSection, QStringLiteral("lfFaceName"), lf.lfFaceName);
}
} // namespace

int g_TextFontType = 1;
LOGFONT g_TextLogFont = DefaultTextLogFont();
int g_MinPointSize = 5;
int g_MaxPointSize = 568;
int g_HorzJustify = 0;
int g_VertJustify = 0;
int g_PreserveLineBreaks = 1;
int g_AddDescent = 1;
LastTextFont g_LastTextFont;

void ResetTextPreferences()
{
    g_TextFontType = 1;
    g_TextLogFont = DefaultTextLogFont();
    g_MinPointSize = 5;
    g_MaxPointSize = 568;
    g_HorzJustify = 0;
    g_VertJustify = 0;
    g_PreserveLineBreaks = 1;
    g_AddDescent = 1;
    g_LastTextFont = LastTextFont();
}

void LoadTextPreferences()
{
    g_TextFontType = Profile::GetInt(kTextSection, QStringLiteral("FontType"), 1);
    ReadLogFont(g_TextLogFont);
    g_MinPointSize = Profile::GetIntIn(kTextSection, QStringLiteral("MinPointSize"), 5, 1, kMaxPrinterFontSize / 10);
    g_MaxPointSize = Profile::GetIntIn(kTextSection, QStringLiteral("MaxPointSize"), 568, 1, kMaxPrinterFontSize / 10);
    g_HorzJustify = Profile::GetInt(kTextSection, QStringLiteral("HorzJustify"), 0);
    g_VertJustify = Profile::GetInt(kTextSection, QStringLiteral("VertJustify"), 0);
    g_PreserveLineBreaks = Profile::GetInt(kTextSection, QStringLiteral("PreserveLineBreaks"), 1);
    g_AddDescent = Profile::GetInt(kTextSection, QStringLiteral("AddDescent"), 1);
}

void SaveTextPreferences()
{
    Profile::WriteInt(kTextSection, QStringLiteral("FontType"), g_TextFontType);
    WriteLogFont(g_TextLogFont);
    Profile::WriteInt(kTextSection, QStringLiteral("MinPointSize"), g_MinPointSize);
    Profile::WriteInt(kTextSection, QStringLiteral("MaxPointSize"), g_MaxPointSize);
    Profile::WriteInt(kTextSection, QStringLiteral("HorzJustify"), g_HorzJustify);
    Profile::WriteInt(kTextSection, QStringLiteral("VertJustify"), g_VertJustify);
    Profile::WriteInt(kTextSection, QStringLiteral("PreserveLineBreaks"), g_PreserveLineBreaks);
    Profile::WriteInt(kTextSection, QStringLiteral("AddDescent"), g_AddDescent);
}
