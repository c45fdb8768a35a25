#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// An installed ODBC driver: its name and the library the manager loads for it.
struct OdbcDriverInfo {
    QString name;
    QString library;
};
// A configured data source (user or system): its name and the driver it
// names, either an installed driver's name or a library.
struct OdbcDataSourceInfo {
    QString name;
    QString driver;
};

// What the ODBC driver manager knows of, in the manager's order. Empty when
// the manager has none or cannot be asked.
QList<OdbcDriverInfo> OdbcDrivers();
QList<OdbcDataSourceInfo> OdbcDataSources();
QStringList OdbcDriverNames();
QStringList OdbcDataSourceNames();
