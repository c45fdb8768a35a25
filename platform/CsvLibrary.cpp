#include "platform/CsvLibrary.h"

CLazyLibrary<CsvFunctions>& CsvLibrary()
{
    static CLazyLibrary<CsvFunctions> library(QUORVANE_CSV_SONAME);
    return library;
}
