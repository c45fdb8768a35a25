#include <gtest/gtest.h>

#include "tests/common/TestSupport.h"

// The data files' readers in a German session, as the program meets it: its
// decimal separator is ',', and the files' numbers keep their own '.'.
TEST(SessionLocaleTest, DataFilesKeepTheirNumbersInAGermanSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("de_DE.UTF-8"), QStringLiteral("DbLayer.*:DbTextReader.*:DbSql.*")));
}
