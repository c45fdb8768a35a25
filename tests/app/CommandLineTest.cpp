#include <gtest/gtest.h>

#include "app/core/CommandLine.h"
#include "tests/common/TestSupport.h"

namespace
{
struct Case {
    QStringList args;
    CCommandLine::ShellCommand command;
    const char* file;
    bool splash;
};
}

TEST(CommandLineTest, TableOfCommandLines)
{
    const Case cases[] = {
        { {}, CCommandLine::FileNew, "", true },
        { { "/home/anna/labels/crate.labz" }, CCommandLine::FileOpen, "/home/anna/labels/crate.labz", true },
        { { "crate.labz" }, CCommandLine::FileOpen, "crate.labz", true },
        { { "/p", "/srv/labels/crate.labz" }, CCommandLine::FilePrint, "/srv/labels/crate.labz", true },
        { { "-p", "/srv/labels/crate.labz" }, CCommandLine::FilePrint, "/srv/labels/crate.labz", true },
        { { "-P", "crate.labz" }, CCommandLine::FilePrint, "crate.labz", true },
        { { "/srv/labels/crate.labz", "/p" }, CCommandLine::FilePrint, "/srv/labels/crate.labz", true },
        // A path that begins with "/" is a file, also a short one.
        { { "/pt.labz" }, CCommandLine::FileOpen, "/pt.labz", true },
        { { "/p/crate.labz" }, CCommandLine::FileOpen, "/p/crate.labz", true },
        { { "/nosplash" }, CCommandLine::FileNew, "", false },
        { { "-NoSplash" }, CCommandLine::FileNew, "", false },
        { { "nosplash" }, CCommandLine::FileOpen, "nosplash", true },
        { { "/nosplash", "/tmp/a.labz" }, CCommandLine::FileOpen, "/tmp/a.labz", false },
        { { "/dde" }, CCommandLine::FileDDE, "", true },
        { { "/Embedding" }, CCommandLine::RunEmbedded, "", false },
        { { "/automation" }, CCommandLine::RunAutomated, "", false },
        { { "/register" }, CCommandLine::AppRegister, "", true },
        { { "-unregserver" }, CCommandLine::AppUnregister, "", true },
        { { "/pt", "/tmp/a.labz", "PackingLine1" }, CCommandLine::FilePrintTo, "/tmp/a.labz", true },
        { { "/tmp/a.labz", "/tmp/b.labz" }, CCommandLine::FileOpen, "/tmp/a.labz", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        CCommandLine line;
        line.ParseCommandLine(c.args);
        EXPECT_EQ(line.m_nShellCommand, c.command);
        EXPECT_EQ(line.m_strFileName, QString::fromUtf8(c.file));
        EXPECT_EQ(line.m_bShowSplash, c.splash);
    }
}

TEST(CommandLineTest, PrintToTakesPrinterDriverAndPort)
{
    CCommandLine line;
    line.ParseCommandLine({ "/pt", "/tmp/a.labz", "PackingLine1", "driver", "port" });
    EXPECT_EQ(line.m_strPrinterName, "PackingLine1");
    EXPECT_EQ(line.m_strDriverName, "driver");
    EXPECT_EQ(line.m_strPortName, "port");
}
