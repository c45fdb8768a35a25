#include "platform/CupsLibrary.h"

CLazyLibrary<CupsFunctions>& CupsLibrary()
{
    static CLazyLibrary<CupsFunctions> library(QUORVANE_CUPS_SONAME);
    return library;
}
