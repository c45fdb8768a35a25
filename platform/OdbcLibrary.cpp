/*
 * Shares one library object among callers, built on first call.
 */
#include "platform/OdbcLibrary.h"

CLazyLibrary<OdbcFunctions>& OdbcLibrary()
{
    static CLazyLibrary<OdbcFunctions> library(QUORVANE_ODBC_SONAME);
    return library;
}
