#pragma once

#include <QStringList>

// What the ODBC driver manager knows of: the installed drivers and the data
// sources (user and system), by name, in the manager's order. Empty when the
// manager has none or cannot be asked.
QStringList OdbcDriverNames();
QStringList OdbcDataSourceNames();
