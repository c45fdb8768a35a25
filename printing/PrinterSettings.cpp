#include "printing/PrinterSettings.h"

#include <cstring>

QString ZplLetter(const char* letters, int index)
{
    if (index < 0 || index >= int(std::strlen(letters)))
        return QString();
    return QString(QLatin1Char(letters[index]));
}
