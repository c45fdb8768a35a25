#pragma once

#include <QString>

#include "model/Paper.h"

// Adds a 100 x 80 mm stock to the catalogue and makes it the label's stock:
// the label the canvas tests, the canvas benchmark and the clipboard peer draw
// on. Header only, so that programs outside the test library can use it.
inline void SelectTestStock()
{
    tagPAPERINFO stock;
    stock.name = QStringLiteral("100 x 80");
    stock.width = 1000;
    stock.height = 800;
    g_Paper.Add(stock);
    g_Paper.Select(stock.name);
}
