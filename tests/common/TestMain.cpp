#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/core/Quorvane.h"
#include "model/LogFont.h"
#include "model/SerialClasses.h"
#include "platform/ProcessLocale.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"

// Every test executable runs on the offscreen platform, with its profile, data
// and cache folders in a temporary folder, and the program's resource file loaded.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("QUORVANE_CONFIG", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("QUORVANE_DATA", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    // The manual's working copy and search index go to the user's cache folder.
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    SetProgramLocale();
    const QString sessionLocale = SessionChildLocale();
    if (!sessionLocale.isEmpty() && !SessionLocaleInstalled(sessionLocale)) {
        fprintf(stderr, "The locale %s is not installed: the session cannot run in it.\n", qPrintable(sessionLocale));
        return 1;
    }
    if (!LoadResourceModule(QStringLiteral(QUORVANE_TEST_RCC))) {
        fprintf(stderr, "Unable to load resources.\n");
        return 1;
    }
    RegisterSerialClasses();
    // The program's fonts are built beside the resource file.
    RegisterProgramFonts(QFileInfo(QStringLiteral(QUORVANE_TEST_RCC)).absolutePath() + QStringLiteral("/fonts"));
    const int result = RUN_ALL_TESTS();
    RunTestProgramEnd();
    // As the program's exit does: nothing of Qt may outlive the application.
    CQuorvane::CloseProcessObjects();
    return result;
}
