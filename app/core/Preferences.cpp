#include "app/core/Preferences.h"

#include <variant>

#include "app/core/Quorvane.h"
#include "barcode/Barcode.h"
#include "barcode/SymbologyTable.h"
#include "model/LogFont.h"
#include "platform/Archive.h"
#include "platform/Profile.h"

int g_RotationAngle;
int g_DuplicateX;
int g_DuplicateY;
unsigned g_VariableOutline;
int g_UndoLevels;
int g_OptimiseOnSave;
int g_ShowVarRegions;
int g_StoreRelativePaths;
int g_StorePrinterSettings;
int g_DateFormatStyle;
int g_CheckPrinterUpdates;
long g_WriteTimeout;
long g_ReadTimeout;
int g_ThumbX;
int g_ThumbY;
int g_LineThickness;
int g_BoxOutlineThickness;
int g_BoxFillInterior;
int g_TextFontType;
QString g_DefaultFontName;
int g_DefaultFontSize;
LOGFONT g_TextLogFont;
int g_MinPointSize;
int g_MaxPointSize;
int g_HorzJustify;
int g_VertJustify;
int g_PreserveLineBreaks;
int g_HandleOverhang;
int g_HandleUnderhang;
int g_AddDescent;
int g_BarcodeType;
QString g_BarcodeStyle;
int g_BarcodeHeight;
int g_BarcodeCalcChecksum;
int g_BarcodeShowHuman;
int g_ConstrainStretching;
LOGFONT g_SymbolLogFont;
int g_ZPLMemoryMode;
int g_ZPLCompression;
int g_UseGraphicFields;
int g_WelcomeDialog;
int g_OutsideDialog;
int g_LabelModifiedFromPrint;
int g_PrinterSelectionWarning;
int g_FilterNotSaved;
int g_PrintToFile;
LastTextFont g_LastTextFont;

namespace
{
// Fills the variables before any code runs, so that elements made before
// start-up (and in tests) take the defaults.
const bool g_defaultsSet = (ResetPreferences(), true);

using Variable = std::variant<int*, long*, unsigned*, QString*, LOGFONT*>;

struct Entry {
    PreferenceKey key;
    Variable variable;
};

const Entry kPreferenceTable[] = {
    { { "GeneralPreferences", "RotationAngle", PreferenceKey::Int }, &g_RotationAngle },
    { { "GeneralPreferences", "DuplicateX", PreferenceKey::Int }, &g_DuplicateX },
    { { "GeneralPreferences", "DuplicateY", PreferenceKey::Int }, &g_DuplicateY },
    { { "GeneralPreferences", "VariableOutline", PreferenceKey::Long }, &g_VariableOutline },
    { { "GeneralPreferences", "UndoLevels", PreferenceKey::Int }, &g_UndoLevels },
    { { "GeneralPreferences", "OptimiseOnSave", PreferenceKey::Int }, &g_OptimiseOnSave },
    { { "GeneralPreferences", "ShowVarRegions", PreferenceKey::Int }, &g_ShowVarRegions },
    { { "GeneralPreferences", "StoreRelativePaths", PreferenceKey::Int }, &g_StoreRelativePaths },
    { { "GeneralPreferences", "StorePrinterSettings", PreferenceKey::Int }, &g_StorePrinterSettings },
    { { "GeneralPreferences", "DateFormatStyle", PreferenceKey::Int }, &g_DateFormatStyle },
    { { "GeneralPreferences", "CheckPrinterUpdates", PreferenceKey::Int }, &g_CheckPrinterUpdates },
    { { "GeneralPreferences", "WriteTimeout", PreferenceKey::Long }, &g_WriteTimeout },
    { { "GeneralPreferences", "ReadTimeout", PreferenceKey::Long }, &g_ReadTimeout },
    { { "GeneralPreferences", "ThumbX", PreferenceKey::Int }, &g_ThumbX },
    { { "GeneralPreferences", "ThumbY", PreferenceKey::Int }, &g_ThumbY },
    { { "LinePreferences", "Thickness", PreferenceKey::Int }, &g_LineThickness },
    { { "BoxPreferences", "OutlineThickness", PreferenceKey::Int }, &g_BoxOutlineThickness },
    { { "BoxPreferences", "FillInterior", PreferenceKey::Int }, &g_BoxFillInterior },
    { { "TextPreferences", "FontType", PreferenceKey::Int }, &g_TextFontType },
    { { "TextPreferences", "FontName", PreferenceKey::String }, &g_DefaultFontName },
    { { "TextPreferences", "FontSize", PreferenceKey::Int }, &g_DefaultFontSize },
    { { "TextPreferences", nullptr, PreferenceKey::LogFont }, &g_TextLogFont },
    { { "TextPreferences", "MinPointSize", PreferenceKey::Int }, &g_MinPointSize },
    { { "TextPreferences", "MaxPointSize", PreferenceKey::Int }, &g_MaxPointSize },
    { { "TextPreferences", "HorzJustify", PreferenceKey::Int }, &g_HorzJustify },
    { { "TextPreferences", "VertJustify", PreferenceKey::Int }, &g_VertJustify },
    { { "TextPreferences", "PreserveLineBreaks", PreferenceKey::Int }, &g_PreserveLineBreaks },
    { { "TextPreferences", "HandleOverhang", PreferenceKey::Int }, &g_HandleOverhang },
    { { "TextPreferences", "HandleUnderhang", PreferenceKey::Int }, &g_HandleUnderhang },
    { { "TextPreferences", "AddDescent", PreferenceKey::Int }, &g_AddDescent },
    { { "BarcodePreferences", "Type", PreferenceKey::Int }, &g_BarcodeType },
    { { "BarcodePreferences", "Style", PreferenceKey::String }, &g_BarcodeStyle },
    { { "BarcodePreferences", "Height", PreferenceKey::Int }, &g_BarcodeHeight },
    { { "BarcodePreferences", "CalcChecksum", PreferenceKey::Int }, &g_BarcodeCalcChecksum },
    { { "BarcodePreferences", "ShowHuman", PreferenceKey::Int }, &g_BarcodeShowHuman },
    { { "ImagePreferences", "ConstrainStretching", PreferenceKey::Int }, &g_ConstrainStretching },
    { { "SymbolPreferences", nullptr, PreferenceKey::LogFont }, &g_SymbolLogFont },
    { { "Performance", "ZPLMemoryMode", PreferenceKey::Int }, &g_ZPLMemoryMode },
    { { "Performance", "ZPLCompression", PreferenceKey::Int }, &g_ZPLCompression },
    { { "Performance", "UseGraphicFields", PreferenceKey::Int }, &g_UseGraphicFields },
    { { "Settings", "WelcomeDialog", PreferenceKey::Int }, &g_WelcomeDialog },
    { { "Settings", "OutsideDialog", PreferenceKey::Int }, &g_OutsideDialog },
    { { "Settings", "LabelModifiedFromPrint", PreferenceKey::Int }, &g_LabelModifiedFromPrint },
    { { "PrinterSettings", "PrinterSelectionWarning", PreferenceKey::Int }, &g_PrinterSelectionWarning },
    { { "Settings", "FilterNotSaved", PreferenceKey::Int }, &g_FilterNotSaved },
    { { "Settings", "PrintToFile", PreferenceKey::Int }, &g_PrintToFile },
};
constexpr int kTableSize = int(sizeof(kPreferenceTable) / sizeof(kPreferenceTable[0]));

// A thumbnail cell side read as an unsigned number and kept within 50..2000:
// 0 would divide by zero when the thumbnails are laid out, and a stored
// negative counts as above the range, as the label browser reads its own.
int ThumbSide(int value)
{
    const unsigned u = unsigned(value);
    return u < 50u ? 50 : u > 2000u ? 2000 : int(u);
}
}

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

void ResetGeneralPreferences()
{
    g_RotationAngle = 90;
    g_DuplicateX = 50;
    g_DuplicateY = 50;
    g_VariableOutline = 255;
    g_UndoLevels = 50;
    g_OptimiseOnSave = 0;
    g_ShowVarRegions = 0;
    g_StoreRelativePaths = 0;
    g_StorePrinterSettings = 1;
    g_DateFormatStyle = 0;
    g_CheckPrinterUpdates = 1;
    g_WriteTimeout = 1000;
    g_ReadTimeout = 8000;
    g_ThumbX = 128;
    g_ThumbY = 128;
}

void ResetFontPreferences()
{
    g_DefaultFontName = QStringLiteral("0 : CG Triumvirate");
    g_DefaultFontSize = 120;
    g_HandleOverhang = 1;
    g_HandleUnderhang = 1;
}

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

void ResetPreferences()
{
    ResetGeneralPreferences();
    g_LineThickness = 4;
    g_BoxOutlineThickness = 4;
    g_BoxFillInterior = 0;
    ResetFontPreferences();
    ResetTextPreferences();
    g_BarcodeType = -1;
    g_BarcodeStyle.clear();
    g_BarcodeHeight = -1;
    g_BarcodeCalcChecksum = -1;
    g_BarcodeShowHuman = -1;
    g_ConstrainStretching = 1;
    g_SymbolLogFont = DefaultSymbolLogFont();
    g_ZPLMemoryMode = 1;
    g_ZPLCompression = 1;
    g_UseGraphicFields = 0;
    g_WelcomeDialog = 1;
    g_OutsideDialog = 0;
    g_LabelModifiedFromPrint = 1;
    g_PrinterSelectionWarning = 1;
    g_FilterNotSaved = 1;
    g_PrintToFile = 0;
}

void LoadPreferences()
{
    (void)g_defaultsSet;
    ResetPreferences();
    for (const Entry& e : kPreferenceTable) {
        const QString section = QLatin1String(e.key.section);
        const QString key = e.key.key ? QString::fromLatin1(e.key.key) : QString();
        std::visit(
            [&](auto* v) {
                using T = std::remove_pointer_t<decltype(v)>;
                if constexpr (std::is_same_v<T, int>)
                    *v = Profile::GetInt(section, key, *v);
                else if constexpr (std::is_same_v<T, long>)
                    *v = CQuorvane::GetProfileLong(section, key, *v);
                else if constexpr (std::is_same_v<T, unsigned>)
                    *v = unsigned(CQuorvane::GetProfileLong(section, key, long(*v)));
                else if constexpr (std::is_same_v<T, QString>)
                    *v = Profile::GetString(section, key, *v);
                else
                    *v = ReadProfileLogFont(section, *v);
            },
            e.variable);
    }
    // Numbers that later arithmetic multiplies or counts by: one outside its
    // range takes the default.
    const auto holdIn = [](int& v, int low, int high, int def) {
        if (v < low || v > high)
            v = def;
    };
    holdIn(g_RotationAngle, -360, 360, 90);
    holdIn(g_UndoLevels, 0, 10000, 50);
    holdIn(g_MinPointSize, 1, kMaxPrinterFontSize / 10, 5);
    holdIn(g_MaxPointSize, 1, kMaxPrinterFontSize / 10, 568);
    holdIn(g_DefaultFontSize, 0, kMaxPrinterFontSize, 120);
    holdIn(g_LineThickness, 0, kMaxLabelExtent, 4);
    holdIn(g_BoxOutlineThickness, 0, kMaxLabelExtent, 4);
    holdIn(g_BarcodeHeight, -1, kMaxBarHeight, -1);
    g_ThumbX = ThumbSide(g_ThumbX);
    g_ThumbY = ThumbSide(g_ThumbY);
    // The symbology table is indexed by this value; anything else means none.
    if (g_BarcodeType < -1 || g_BarcodeType >= kSymbologyCount)
        g_BarcodeType = -1;
}

void SavePreferences()
{
    for (const Entry& e : kPreferenceTable) {
        const QString section = QLatin1String(e.key.section);
        const QString key = e.key.key ? QString::fromLatin1(e.key.key) : QString();
        std::visit(
            [&](auto* v) {
                using T = std::remove_pointer_t<decltype(v)>;
                if constexpr (std::is_same_v<T, int>)
                    Profile::WriteInt(section, key, *v);
                else if constexpr (std::is_same_v<T, long>)
                    CQuorvane::WriteProfileLong(section, key, *v);
                else if constexpr (std::is_same_v<T, unsigned>)
                    CQuorvane::WriteProfileLong(section, key, long(*v));
                else if constexpr (std::is_same_v<T, QString>)
                    Profile::WriteString(section, key, *v);
                else
                    WriteProfileLogFont(section, *v);
            },
            e.variable);
    }
}

const PreferenceKey* PreferenceKeys(int* count)
{
    static PreferenceKey keys[kTableSize];
    for (int i = 0; i < kTableSize; ++i)
        keys[i] = kPreferenceTable[i].key;
    if (count)
        *count = kTableSize;
    return keys;
}
