#include <QApplication>
#include <QDir>

#include <cstdio>

#include "model/LogFont.h"
#include "model/SerialClasses.h"
#include "platform/StringTable.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    if (!LoadResourceModule(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quorvane.rcc")))) {
        std::fprintf(stderr, "Unable to load resources.\n");
        return 1;
    }
    RegisterSerialClasses();
    RegisterProgramFonts();
    std::printf("Quorvane: the main window is not built yet.\n");
    return 0;
}
