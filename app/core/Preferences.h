#pragma once

// Preferences read at start-up and written at exit, kept process-wide.
extern int g_RotationAngle;    // "GeneralPreferences" "RotationAngle": degrees the rotate commands add
extern unsigned g_VariableOutline; // "GeneralPreferences" "VariableOutline": colour of the data outline
extern int g_UndoLevels;       // "GeneralPreferences" "UndoLevels": records the undo history keeps
extern int g_OptimiseOnSave;   // "GeneralPreferences" "OptimiseOnSave"
extern int g_StoreRelativePaths; // "GeneralPreferences" "StoreRelativePaths"
extern int g_StorePrinterSettings; // "GeneralPreferences" "StorePrinterSettings": label files carry the printer settings

// Reads and writes the "GeneralPreferences" section.
void LoadGeneralPreferences();
void SaveGeneralPreferences();
// Back to the defaults, as on a fresh installation.
void ResetGeneralPreferences();
