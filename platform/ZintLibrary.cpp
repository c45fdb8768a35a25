#include "platform/ZintLibrary.h"

CLazyLibrary<ZintFunctions>& ZintLibrary()
{
    static CLazyLibrary<ZintFunctions> library(QUORVANE_ZINT_SONAME);
    return library;
}
