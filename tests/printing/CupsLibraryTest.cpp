#include <gtest/gtest.h>

#include "platform/CupsLibrary.h"
#include "platform/Spooler.h"
#include "tests/common/LibraryFileName.h"
#include "tests/common/TestSupport.h"
#include "tests/printing/CupsTestServer.h"

TEST(CupsLibrary, FindsEveryFunctionInTheLinkedLibrary)
{
    QString error;
    const CupsFunctions* functions = CupsLibrary().Functions(&error);
    ASSERT_NE(functions, nullptr) << error.toStdString();
    ExpectTableMatchesLinkedLibrary(*functions);
}

// Without libcups, or with a library of that name that lacks its functions,
// every question to the spooler fails the way it does when the scheduler
// cannot be reached, and says why; a scheduler that runs is reached again
// once the library is found.
TEST(CupsLibrary, WithoutItTheSpoolerCannotReachTheScheduler)
{
    CupsTestServer server;
    const bool serving = CupsTestServer::Installed();
    if (serving) {
        ASSERT_TRUE(server.Start({ { QStringLiteral("LabelQueue"), UnusedPort() } })) << server.Error().toStdString();
    }

    const struct {
        const char* fileName;
        const char* reason;
    } cases[] = {
        { "libnonexistent.so.1", "libnonexistent.so.1" },
        { "libz.so.1", "cupsCancelJob2" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        CLibraryFileName<CupsFunctions> missing(CupsLibrary(), c.fileName);
        const auto expectUnreachable = [&c](const char* what) {
            SCOPED_TRACE(what);
            EXPECT_EQ(Spooler::LastError(), int(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE));
            const QString text = Spooler::ErrorText(Spooler::LastError());
            EXPECT_TRUE(text.startsWith(QLatin1String("The print spooler cannot be reached (")));
            EXPECT_TRUE(text.contains(QLatin1String(c.reason))) << text.toStdString();
            Spooler::SetLastError(0);
        };
        EXPECT_TRUE(Spooler::EnumPrinters().isEmpty());
        expectUnreachable("EnumPrinters");
        EXPECT_TRUE(Spooler::DefaultPrinter().isEmpty());
        expectUnreachable("DefaultPrinter");
        Spooler::QueueInfo info;
        EXPECT_FALSE(Spooler::QueryQueue(QStringLiteral("LabelQueue"), info));
        expectUnreachable("QueryQueue");
        EXPECT_EQ(Spooler::Printer::Open(QStringLiteral("LabelQueue")), nullptr);
        expectUnreachable("Printer::Open");
        // A status that is not the last error is named by its number, as the
        // library names one it does not know.
        EXPECT_EQ(Spooler::ErrorText(int(IPP_STATUS_ERROR_NOT_FOUND)), QStringLiteral("0x0406"));
    }

    if (serving) {
        EXPECT_EQ(Spooler::EnumPrinters(), QStringList { QStringLiteral("LabelQueue") });
    }
}
