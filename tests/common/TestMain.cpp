#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>

#include "app/core/Quorvane.h"
#include "model/LogFont.h"
#include "model/SerialClasses.h"
#include "platform/ProcessLocale.h"
#include "platform/StringTable.h"
#include "tests/common/PrivateHome.h"
#include "tests/common/TestSupport.h"

namespace
{
int RunTests(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    SetProgramLocale();
    const QString sessionLocale = SessionChildLocale();
    if (!sessionLocale.isEmpty() && !SessionLocaleInstalled(sessionLocale)) {
        std::fprintf(
            stderr, "The locale %s is not installed: the session cannot run in it.\n", qPrintable(sessionLocale));
        return 1;
    }
    if (!LoadResourceModule(QStringLiteral(QUORVANE_TEST_RCC))) {
        std::fprintf(stderr, "Unable to load resources.\n");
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
}

// Every test executable runs on the offscreen platform (a child that runs
// tests on an X display, on that display), in a home of its own (with the
// profile and data folders in it), with the program's resource file loaded;
// it fails when it wrote where tests once wrote past their home.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", ScreenChildDisplay().isEmpty() ? "offscreen" : "xcb");
    return RunInPrivateHome("tests", [&] { return RunTests(argc, argv); });
}
