#include "platform/ProcessLocale.h"

#include <clocale>

void SetProgramLocale()
{
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
}
