#pragma once

#include <QString>

class CProgressDialog;

// Process-wide values of the label being read or written.
extern unsigned g_FileVersion;     // version of the label file being read or written
extern int g_LoadState;            // outcome code of the read in progress
extern bool g_SaveOldFormat;       // the next saves write the older version number
extern QString g_LabelFolder;      // folder of the label file, with a trailing backslash
extern CProgressDialog* g_ProgressDlg; // progress of the read or write, or none

// The version a normal save writes, and the one of the older format.
inline constexpr unsigned kCurrentFileVersion = 602;
inline constexpr unsigned kOldFileVersion = 415;
