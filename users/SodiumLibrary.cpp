#include "users/SodiumLibrary.h"

CLazyLibrary<SodiumFunctions>& SodiumLibrary()
{
    static CLazyLibrary<SodiumFunctions> library(QUORVANE_SODIUM_SONAME);
    return library;
}
