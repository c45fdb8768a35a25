#pragma once

#include <QString>

#include <gtest/gtest.h>

#include "database/DatabaseLink.h"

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
