#pragma once

#include <QImage>

// A picture of the resource file by its number (pictures/<number>.png); a
// null image when the resource file has no such picture.
QImage LoadResImage(int id);
