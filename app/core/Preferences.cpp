#include "app/core/Preferences.h"

#include "platform/Profile.h"

int g_RotationAngle = 90;
unsigned g_VariableOutline = 255;
int g_UndoLevels = 50;
int g_OptimiseOnSave = 0;
int g_StoreRelativePaths = 0;
int g_StorePrinterSettings = 1;
int g_ConstrainStretching = 1;

namespace {
const QString kSection = QStringLiteral("GeneralPreferences");
const QString kImageSection = QStringLiteral("ImagePreferences");
const QString kSymbolSection = QStringLiteral("SymbolPreferences");

// The symbol font delivered with the program, 9.4 mm high.
LOGFONT DefaultSymbolLogFont()
{
    LOGFONT lf;
    lf.lfHeight = 94;
    lf.lfWeight = 400;
    lf.lfOutPrecision = 4;
    lf.lfPitchAndFamily = 2;
    lf.lfFaceName = QStringLiteral("BRN Symbol 2");
    return lf;
}

void ReadLogFont(const QString& section, LOGFONT& lf, const LOGFONT& d);
void WriteLogFont(const QString& section, const LOGFONT& lf);
}

LOGFONT g_SymbolLogFont = DefaultSymbolLogFont();

void ResetGeneralPreferences()
{
    g_RotationAngle = 90;
    g_VariableOutline = 255;
    g_UndoLevels = 50;
    g_OptimiseOnSave = 0;
    g_StoreRelativePaths = 0;
    g_StorePrinterSettings = 1;
    g_ConstrainStretching = 1;
    g_SymbolLogFont = DefaultSymbolLogFont();
}

void LoadGeneralPreferences()
{
    g_RotationAngle = Profile::GetInt(kSection, QStringLiteral("RotationAngle"), 90);
    g_VariableOutline = unsigned(Profile::GetInt(kSection, QStringLiteral("VariableOutline"), 255));
    g_UndoLevels = Profile::GetInt(kSection, QStringLiteral("UndoLevels"), 50);
    g_OptimiseOnSave = Profile::GetInt(kSection, QStringLiteral("OptimiseOnSave"), 0);
    g_StoreRelativePaths = Profile::GetInt(kSection, QStringLiteral("StoreRelativePaths"), 0);
    g_StorePrinterSettings = Profile::GetInt(kSection, QStringLiteral("StorePrinterSettings"), 1);
    g_ConstrainStretching = Profile::GetInt(kImageSection, QStringLiteral("ConstrainStretching"), 1);
    ReadLogFont(kSymbolSection, g_SymbolLogFont, DefaultSymbolLogFont());
}

void SaveGeneralPreferences()
{
    Profile::WriteInt(kSection, QStringLiteral("RotationAngle"), g_RotationAngle);
    Profile::WriteInt(kSection, QStringLiteral("VariableOutline"), int(g_VariableOutline));
    Profile::WriteInt(kSection, QStringLiteral("UndoLevels"), g_UndoLevels);
    Profile::WriteInt(kSection, QStringLiteral("OptimiseOnSave"), g_OptimiseOnSave);
    Profile::WriteInt(kSection, QStringLiteral("StoreRelativePaths"), g_StoreRelativePaths);
    Profile::WriteInt(kSection, QStringLiteral("StorePrinterSettings"), g_StorePrinterSettings);
    Profile::WriteInt(kImageSection, QStringLiteral("ConstrainStretching"), g_ConstrainStretching);
    WriteLogFont(kSymbolSection, g_SymbolLogFont);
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
void ReadLogFont(const QString& section, LOGFONT& lf, const LOGFONT& d)
{
    auto num = [&section](const char* key, int def) { return Profile::GetInt(section, QLatin1String(key), def); };
    lf.lfHeight = num("lfHeight", d.lfHeight);
    lf.lfWidth = num("lfWidth", d.lfWidth);
    lf.lfEscapement = num("lfEscapement", d.lfEscapement);
    lf.lfOrientation = num("lfOrientation", d.lfOrientation);
    lf.lfWeight = num("lfWeight", d.lfWeight);
    lf.lfItalic = (unsigned char)num("lfItalic", d.lfItalic);
    lf.lfUnderline = (unsigned char)num("lfUnderline", d.lfUnderline);
    lf.lfStrikeOut = (unsigned char)num("lfStrikeOut", d.lfStrikeOut);
    lf.lfCharSet = (unsigned char)num("lfCharSet", d.lfCharSet);
    lf.lfOutPrecision = (unsigned char)num("lfOutPrecision", d.lfOutPrecision);
    lf.lfClipPrecision = (unsigned char)num("lfClipPrecision", d.lfClipPrecision);
    lf.lfQuality = (unsigned char)num("lfQuality", d.lfQuality);
    lf.lfPitchAndFamily = (unsigned char)num("lfPitchAndFamily", d.lfPitchAndFamily);
    lf.lfFaceName = Profile::GetString(section, QStringLiteral("lfFaceName"), d.lfFaceName);
}

void WriteLogFont(const QString& section, const LOGFONT& lf)
{
    auto num = [&section](const char* key, int value) { Profile::WriteInt(section, QLatin1String(key), value); };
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
    Profile::WriteString(section, QStringLiteral("lfFaceName"), lf.lfFaceName);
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
    ReadLogFont(kTextSection, g_TextLogFont, DefaultTextLogFont());
    g_MinPointSize = Profile::GetInt(kTextSection, QStringLiteral("MinPointSize"), 5);
    g_MaxPointSize = Profile::GetInt(kTextSection, QStringLiteral("MaxPointSize"), 568);
    g_HorzJustify = Profile::GetInt(kTextSection, QStringLiteral("HorzJustify"), 0);
    g_VertJustify = Profile::GetInt(kTextSection, QStringLiteral("VertJustify"), 0);
    g_PreserveLineBreaks = Profile::GetInt(kTextSection, QStringLiteral("PreserveLineBreaks"), 1);
    g_AddDescent = Profile::GetInt(kTextSection, QStringLiteral("AddDescent"), 1);
}

void SaveTextPreferences()
{
    Profile::WriteInt(kTextSection, QStringLiteral("FontType"), g_TextFontType);
    WriteLogFont(kTextSection, g_TextLogFont);
    Profile::WriteInt(kTextSection, QStringLiteral("MinPointSize"), g_MinPointSize);
    Profile::WriteInt(kTextSection, QStringLiteral("MaxPointSize"), g_MaxPointSize);
    Profile::WriteInt(kTextSection, QStringLiteral("HorzJustify"), g_HorzJustify);
    Profile::WriteInt(kTextSection, QStringLiteral("VertJustify"), g_VertJustify);
    Profile::WriteInt(kTextSection, QStringLiteral("PreserveLineBreaks"), g_PreserveLineBreaks);
    Profile::WriteInt(kTextSection, QStringLiteral("AddDescent"), g_AddDescent);
}
