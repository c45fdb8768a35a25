#pragma once

#include <QIcon>

// A numbered icon of the resource file ("icons/<number>.xpm" or ".png");
// an empty icon when the file has none of that number.
QIcon LoadResIcon(int id);
