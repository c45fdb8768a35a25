#include "app/core/Preferences.h"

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
    g_RotationAngle = Profile::GetInt(kSection, QStringLiteral("RotationAngle"), 90);
    g_VariableOutline = unsigned(Profile::GetInt(kSection, QStringLiteral("VariableOutline"), 255));
    g_UndoLevels = Profile::GetInt(kSection, QStringLiteral("UndoLevels"), 50);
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
