#pragma once

#include <QString>

// The numbered string table of the resource file: files of "number<TAB>text"
// lines under strings/, one per subsystem.
// ("quorvane.rcc") is installed beside the program and registered at start.
bool LoadResourceModule(const QString& path);
bool IsResourceModuleLoaded();
void UnloadResourceModule();
// The text of a numbered string; empty when the table has no such number.
QString LoadResString(int id);
