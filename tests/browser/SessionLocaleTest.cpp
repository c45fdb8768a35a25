/*
 * Expects another test, given by name, to pass under a German locale.
 */
#include <gtest/gtest.h>

#include "tests/common/TestSupport.h"

TEST(SessionLocaleTest, TheAboutBoxShowsTheVersionAsWrittenInAGermanSession)
{
    // German formatting writes a decimal comma.
    EXPECT_TRUE(
        PassInSession(QStringLiteral("de_DE.UTF-8"), QStringLiteral("HalvaneAppTest.AboutBoxShowsTheVersionAndTheOemText")));
}
