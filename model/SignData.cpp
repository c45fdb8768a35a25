#include "model/SignData.h"

unsigned g_FileVersion = kCurrentFileVersion;
int g_LoadState = 0;
bool g_SaveOldFormat = false;
QString g_LabelFolder;
CProgressDialog* g_ProgressDlg = nullptr;
