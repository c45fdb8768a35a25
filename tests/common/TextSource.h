#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include "database/DatabaseLink.h"
#include "tests/common/TestSupport.h"

// Links the label to a delimited text file as the data source dialog does,
// its one table open and every record printed. Call under
// ASSERT_NO_FATAL_FAILURE.
inline void LinkTextSource(const QString& file, bool header)
{
    g_DatabaseLink.SetKind(kSourceKindText);
    g_DatabaseLink.m_header = header;
    ASSERT_TRUE(g_DatabaseLink.Connect(file, true));
    QString table;
    ASSERT_TRUE(g_DatabaseLink.GetFileTableName(table));
    ASSERT_TRUE(g_DatabaseLink.OpenTable(table));
    g_DatabaseLink.m_mode = 0;
}

// A file of values that ';' sets apart under a header line, written into the
// folder beside the SCHEMA.INI section that says so, and linked as above with
// its records open; their number into *records. Call under
// ASSERT_NO_FATAL_FAILURE.
inline void LinkSemicolonFile(const QString& folder, const QString& name, const QByteArray& bytes, int* records)
{
    const QString file = WriteFileBytes(folder, name, bytes);
    WriteFileBytes(folder, QStringLiteral("SCHEMA.INI"),
        "[" + name.toUtf8() + "]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\n");
    ASSERT_NO_FATAL_FAILURE(LinkTextSource(file, true));
    *records = g_DatabaseLink.OpenRecordset();
}
