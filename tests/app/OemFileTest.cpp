/*
 * Checks how CQuorvane::ReadOemFile turns lines of the form [Key]=value into its public members.
 * ReadOem writes the given bytes to a temporary file and returns the object filled from it; the
 * case of a missing file calls the reader directly.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/core/Quorvane.h"
#include "tests/common/TestSupport.h"

namespace
{
CQuorvane ReadOem(const QByteArray& content)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("OEM.ovk"));
    QFile file(path);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes the bytes, so the reader finds the whole content.
    file.close();
    CQuorvane app;
    app.ReadOemFile(path);
    return app;
}
}

TEST(OemFileTest, MissingFileKeepsTheDefaults)
{
    CQuorvane app;
    app.ReadOemFile(QStringLiteral("/nonexistent/OEM.ovk"));
    EXPECT_EQ(app.ShowExplorer, 1);
    EXPECT_EQ(app.DefaultToTT, 0);
    EXPECT_EQ(app.OEMPrinters, 0);
    EXPECT_TRUE(app.WebURL.isEmpty());
    EXPECT_TRUE(app.HelpAboutText.isEmpty());
}

TEST(OemFileTest, KeysValuesAndTheirTypes)
{
    const CQuorvane app = ReadOem("[WebMenuText]=Our shop\r\n"
                                  "[WebURL]= https://example.test\r\n"
                                  "[DefaultPaper]=58 x 40\r\n"
                                  "[ShowExplorer]=abc\r\n"
                                  "[DefaultToTT]=  -12xyz\r\n"
                                  "[OEMPrinters]=3\r\n"
                                  "[webURL]=ignored, the keys are case-sensitive\r\n"
                                  " [DefaultPaper]=ignored, the key must begin the line\r\n"
                                  "[DefaultPaper]=100 x 50\n");
    EXPECT_EQ(app.WebMenuText, "Our shop");
    EXPECT_EQ(app.WebURL, " https://example.test"); // the leading blank stays
    EXPECT_EQ(app.DefaultPaper, "100 x 50"); // a later line replaces an earlier one
    EXPECT_EQ(app.ShowExplorer, 0); // letters read as 0
    // Leading blanks are skipped and reading stops at the first letter: "  -12xyz" gives -12.
    EXPECT_EQ(app.DefaultToTT, -12);
    EXPECT_EQ(app.OEMPrinters, 3);
}

TEST(OemFileTest, AboutTextTakesTheRestOfTheFile)
{
    const CQuorvane app = ReadOem("[HelpAboutText]=Made for Acme\r\n"
                                  "[WebURL]=https://late.test\r\n"
                                  "Caf\xe9 line\r\n");
    // The byte E9 is read as é, inner line ends stay, and the last one is dropped.
    EXPECT_EQ(app.HelpAboutText, QStringLiteral("Made for Acme\r\n[WebURL]=https://late.test\r\nCaf\u00e9 line"));
    // A key line after [HelpAboutText] is part of the text and sets nothing.
    EXPECT_TRUE(app.WebURL.isEmpty());
}
