#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "app/core/CommandLine.h"
#include "app/core/Quorvane.h"
#include "app/core/StartupSteps.h"
#include "database/FilterList.h"
#include "platform/Profile.h"
#include "tests/common/TestSupport.h"

// Start-up fills both filter lists from the filter file; exit writes back the
// saved list alone.
TEST(FilterStoreStartup, BothListsLoadAndOnlyTheSavedOneIsWritten)
{
    ResetLabelState();
    CQuorvane::InstallDataFiles();
    const QString path = CQuorvane::GetDataFilePath(QStringLiteral(".flf"));
    {
        CFilterList file;
        tagRECORDFILTER f;
        f.condition = QStringLiteral("[a] = 1");
        f.quantities.insert(QStringLiteral("k"), 2);
        file.SetAt(QStringLiteral("L:saved"), f);
        file.Save();
    }
    CQuorvane app;
    CCommandLine line;
    line.ParseCommandLine({});
    ASSERT_TRUE(app.LoadSettings(line));
    ASSERT_NE(g_FilterList.Lookup(QStringLiteral("L:saved")), nullptr);
    ASSERT_NE(g_FilterList2.Lookup(QStringLiteral("L:saved")), nullptr);
    EXPECT_NE(g_FilterList.Lookup(QStringLiteral("L:saved")), g_FilterList2.Lookup(QStringLiteral("L:saved")));

    g_FilterList2.SetAt(QStringLiteral("L:print list"), tagRECORDFILTER());
    app.SaveSettings();
    CFilterList written;
    written.Load();
    EXPECT_EQ(written.GetNames(), QStringList({"L:saved"}));
    EXPECT_EQ(written.Lookup(QStringLiteral("L:saved"))->quantities.value(QStringLiteral("k")), 2);

    g_FilterList.RemoveAll();
    g_FilterList2.RemoveAll();
    QFile::remove(path);
    QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
    ResetLabelState();
}
