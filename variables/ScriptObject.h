#pragma once

#include <QString>

// A compiled macro script.
class CScriptObject {
public:
    // TRUE for a word of the script language, so that no element is named like one.
    static bool IsReservedWord(const QString& name);
};
