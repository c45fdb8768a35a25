#pragma once

#include <QString>

#include "platform/LogFontRecord.h"

// Preferences read at start-up and written at exit, kept process-wide.
extern int g_RotationAngle;    // "GeneralPreferences" "RotationAngle": degrees the rotate commands add
extern unsigned g_VariableOutline; // "GeneralPreferences" "VariableOutline": colour of the data outline
extern int g_UndoLevels;       // "GeneralPreferences" "UndoLevels": records the undo history keeps
extern int g_OptimiseOnSave;   // "GeneralPreferences" "OptimiseOnSave"
extern int g_StoreRelativePaths; // "GeneralPreferences" "StoreRelativePaths"
extern int g_StorePrinterSettings; // "GeneralPreferences" "StorePrinterSettings": label files carry the printer settings
extern int g_ConstrainStretching; // "ImagePreferences" "ConstrainStretching": new pictures keep their proportions
extern LOGFONT g_SymbolLogFont;   // "SymbolPreferences": the font of new symbols

// Reads and writes the "GeneralPreferences" section, with the picture and
// symbol preferences beside it.
void LoadGeneralPreferences();
void SaveGeneralPreferences();
// Back to the defaults, as on a fresh installation.
void ResetGeneralPreferences();

// Text preferences of new text elements ("TextPreferences"); the font face,
// size and the overhang switches live with the fonts (LoadFontPreferences).
extern int g_TextFontType;          // "FontType": 0 a printer-resident font, 1 a Windows font
extern LOGFONT g_TextLogFont;       // the Windows font of new text
extern int g_MinPointSize;          // "MinPointSize": smallest text height, label units
extern int g_MaxPointSize;          // "MaxPointSize": largest text height, label units
extern int g_HorzJustify;           // "HorzJustify"
extern int g_VertJustify;           // "VertJustify"
extern int g_PreserveLineBreaks;    // "PreserveLineBreaks"
extern int g_AddDescent;            // "AddDescent": a text is 1.1 cells high rather than one

void LoadTextPreferences();
void SaveTextPreferences();
void ResetTextPreferences();

// The font the next new text element takes: none (-1), a printer-resident font
// (0) by name and size index, or a Windows font (1) by its description.
struct LastTextFont {
    int kind = -1;
    QString name;
    int size = 0;
    LOGFONT logFont;
};
extern LastTextFont g_LastTextFont;
