#pragma once

#include <QImage>
#include <QString>

// The numbered string table of the resource file: files of "number<TAB>text"
// lines under strings/, one per subsystem.
// ("quorvane.rcc") is installed beside the program and registered at start.
bool LoadResourceModule(const QString& path);
bool IsResourceModuleLoaded();
void UnloadResourceModule();
// The text of a numbered string; empty when the table has no such number.
QString LoadResString(int id);
// A numbered picture of the resource file ("pictures/<number>.png"); a null
// image when the file has no such picture.
QImage LoadResPicture(int id);
