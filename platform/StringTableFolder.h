#pragma once

#include <QString>

// LoadResourceModule with the table of another folder of the resource file:
// the label browser keeps its own numbered texts under
// ":/quorvane/browser/strings", since the two programs number some texts alike.
bool LoadResourceModule(const QString& path, const QString& tableFolder);
