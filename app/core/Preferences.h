#pragma once

#include <QString>

#include "platform/LogFontRecord.h"

// The preferences: one process-wide variable per profile key, read once at
// start-up (LoadPreferences), edited on the preference sheet (ShowPreferences,
// app/ui/PreferenceSheet.h) and written once at exit (SavePreferences). New
// elements take their defaults from these variables, so a change on the sheet
// counts from the next new element; the profile itself changes only at exit.
// Lengths are tenths of a millimetre. The comment names section and key.

// "GeneralPreferences"
extern int g_RotationAngle; // "RotationAngle": degrees the rotate commands add (90)
extern int g_DuplicateX; // "DuplicateX": x offset of duplicated and pasted elements (50)
extern int g_DuplicateY; // "DuplicateY": y offset of the same (50)
extern unsigned g_VariableOutline; // "VariableOutline" (long): colour of the dotted outline of data-sourced elements, red in the low byte (255)
extern int g_UndoLevels; // "UndoLevels": most records of the undo history (50)
extern int g_OptimiseOnSave; // "OptimiseOnSave" (0)
extern int g_ShowVarRegions; // "ShowVarRegions" (0)
extern int g_StoreRelativePaths; // "StoreRelativePaths": label files store paths relative to the label (0)
extern int g_StorePrinterSettings; // "StorePrinterSettings": label files carry the printer settings (1)
extern int g_DateFormatStyle; // "DateFormatStyle": date and time variables; on no page (0)
extern int g_CheckPrinterUpdates; // "CheckPrinterUpdates" (1)
extern long g_WriteTimeout; // "WriteTimeout" (long, 1000)
extern long g_ReadTimeout; // "ReadTimeout" (long, 8000)
extern int g_ThumbX; // "ThumbX": thumbnail cell width in pixels, kept within 50..2000 when read (128)
extern int g_ThumbY; // "ThumbY": thumbnail cell height (128)
// "LinePreferences"
extern int g_LineThickness; // "Thickness": new lines (4)
// "BoxPreferences"
extern int g_BoxOutlineThickness; // "OutlineThickness": new boxes (4)
extern int g_BoxFillInterior; // "FillInterior": new boxes (0)
// "TextPreferences"
extern int g_TextFontType; // "FontType": new text in a printer-resident font (0) or a Windows font (1)
extern QString g_DefaultFontName; // "FontName": the printer-resident font of new text ("0 : CG Triumvirate")
extern int g_DefaultFontSize; // "FontSize": its size as CLogFont::SetPrinterFont takes it (120)
extern LOGFONT g_TextLogFont; // the LOGFONT keys: the Windows font of new text
extern int g_MinPointSize; // "MinPointSize": smallest text height (5)
extern int g_MaxPointSize; // "MaxPointSize": largest text height (568)
extern int g_HorzJustify; // "HorzJustify" (0)
extern int g_VertJustify; // "VertJustify" (0)
extern int g_PreserveLineBreaks; // "PreserveLineBreaks" (1)
extern int g_HandleOverhang; // "HandleOverhang": text metrics (1)
extern int g_HandleUnderhang; // "HandleUnderhang": text metrics (1)
extern int g_AddDescent; // "AddDescent": a text is 1.1 cells high rather than one (1)
// "BarcodePreferences": the settings new barcodes of one symbology start from
extern int g_BarcodeType; // "Type": the symbology, -1 none; a value that is no symbology reads as -1
extern QString g_BarcodeStyle; // "Style": style name for that symbology ("")
extern int g_BarcodeHeight; // "Height": bar height, -1 none
extern int g_BarcodeCalcChecksum; // "CalcChecksum": check digit on or off, -1 none
extern int g_BarcodeShowHuman; // "ShowHuman": human-readable text on or off, -1 none
// "ImagePreferences"
extern int g_ConstrainStretching; // "ConstrainStretching": new pictures keep their proportions (1)
// "SymbolPreferences"
extern LOGFONT g_SymbolLogFont; // the LOGFONT keys: font of new symbols and of the symbol picker
// "Performance"
extern int g_ZPLMemoryMode; // "ZPLMemoryMode" (1)
extern int g_ZPLCompression; // "ZPLCompression" (1)
extern int g_UseGraphicFields; // "UseGraphicFields" (0)
// "Settings"
extern int g_WelcomeDialog; // "WelcomeDialog": the welcome dialog at start (1)
extern int g_OutsideDialog; // "OutsideDialog" (0)
extern int g_LabelModifiedFromPrint; // "LabelModifiedFromPrint" (1)
// "PrinterSettings"
extern int g_PrinterSelectionWarning; // "PrinterSelectionWarning": warn when another printer is chosen (1)
// "Settings"
extern int g_FilterNotSaved; // "FilterNotSaved": warn about an unsaved filter (1)
extern int g_PrintToFile; // "PrintToFile": printing goes to a file; on no page (0)

// Every key in the table's order: missing keys take the defaults.
void LoadPreferences();
// Every key in the same order ("long" values as decimal strings).
void SavePreferences();
// Every variable back to its default, as on a fresh installation.
void ResetPreferences();

// One key of the preference table, for those that list or check them all.
struct PreferenceKey {
    const char* section;
    const char* key; // null for a LOGFONT group
    enum Type { Int, Long, String, LogFont } type;
};
// The keys in the table's order; a LOGFONT group is one entry.
const PreferenceKey* PreferenceKeys(int* count);

// Parts of the defaults, kept for the tests and the fonts that reset them.
void ResetGeneralPreferences();
void ResetTextPreferences();
void ResetFontPreferences(); // FontName, FontSize, HandleOverhang, HandleUnderhang
LOGFONT DefaultTextLogFont();
LOGFONT DefaultSymbolLogFont();

// The font the next new text element takes: none (-1, the text preferences),
// a printer-resident font (0) by name and size, or a Windows font (1) by its
// description. Leaving the text preferences page resets it to -1.
struct LastTextFont {
    int kind = -1;
    QString name;
    int size = 0;
    LOGFONT logFont;
};
extern LastTextFont g_LastTextFont;
