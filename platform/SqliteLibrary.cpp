#include "platform/SqliteLibrary.h"

CLazyLibrary<SqliteFunctions>& SqliteLibrary()
{
    static CLazyLibrary<SqliteFunctions> library(QUORVANE_SQLITE_SONAME);
    return library;
}
