#pragma once

#include <QString>

// LoadResourceModule with the table of another folder of the resource file
// over the designer's: the label browser keeps its own numbered texts under
// ":/quorvane/browser/strings", since the two programs number some texts
// alike; the dialogs it shares with the designer keep the designer's texts.
bool LoadResourceModule(const QString& path, const QString& tableFolder);
