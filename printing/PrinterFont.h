#pragma once

#include <QString>

#include "platform/LogFontRecord.h"

// One printer-resident font: the nine built into every ZPL printer, then the
// fonts of the printer font list file.
struct tagPRINTERFONT {
    QString name;
    bool listed = false;
    bool scalable = false;
    bool fontFile = false;
    LOGFONT screenFont;
};
