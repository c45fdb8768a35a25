#include "variables/ScriptObject.h"

namespace {
// Keywords, integer functions, float functions, logical operators and MOD.
const char* const kWords[] = {"FOR",   "TO",   "STEP", "NEXT", "IF",  "THEN", "ELSE",  "ENDIF", "GOTO",
                              "RETURN", "END", "LABEL", "ASC", "LEN", "VAL",  "INSTR", "INT",   "FLOAT",
                              "FVAL",  "AND",  "OR",   "MOD"};
const char* const kStringFunctions[] = {"CHR$",   "DATE$",  "LEFT$", "MID$",  "RIGHT$", "STR$", "TIME$",
                                        "UCASE$", "LCASE$", "CSUM$", "LTRIM$", "RTRIM$", "TRIM$"};
}

bool CScriptObject::IsReservedWord(const QString& name)
{
    for (const char* w : kWords)
        if (name.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    const QString withDollar = name + QLatin1Char('$');
    for (const char* w : kStringFunctions)
        if (withDollar.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
