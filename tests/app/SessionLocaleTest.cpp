#include <gtest/gtest.h>

#include "tests/common/TestSupport.h"

// A version is no amount: it shows as it is written in every session.
TEST(SessionLocaleTest, TheAboutBoxShowsTheVersionAsWrittenInAGermanSession)
{
    EXPECT_TRUE(PassInSession(
        QStringLiteral("de_DE.UTF-8"), QStringLiteral("AboutDlg.*:SplashStartupTest.HelpMenuShowsTheAboutBox")));
}

// The messages of a print run in a German session: a weight with two readings
// there, prices with its separator.
TEST(SessionLocaleTest, TheMessagesOfAPrintRunAreAnsweredLateInAGermanSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("de_DE.UTF-8"), QStringLiteral("PrintPromptRunTest.*")));
}
