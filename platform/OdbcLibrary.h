#pragma once

#include <sql.h>
#include <sqlext.h>

#include "platform/LazyLibrary.h"

// Every function of the ODBC driver manager that the listing of its drivers
// and data sources calls.
#define QUORVANE_ODBC_FUNCTIONS(F)                                                                                     \
    F(SQLAllocHandle)                                                                                                  \
    F(SQLDataSources)                                                                                                  \
    F(SQLDrivers)                                                                                                      \
    F(SQLFreeHandle)                                                                                                   \
    F(SQLSetEnvAttr)

struct OdbcFunctions {
    QUORVANE_ODBC_FUNCTIONS(QUORVANE_LAZY_SLOT)

    template <class Visitor> void Visit(Visitor&& visit) { QUORVANE_ODBC_FUNCTIONS(QUORVANE_LAZY_VISIT) }
};

// libodbc, opened when the program first lists what the driver manager
// knows of. Qt's ODBC driver links the same soname when Qt loads it.
CLazyLibrary<OdbcFunctions>& OdbcLibrary();
