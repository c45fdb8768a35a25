#include <QApplication>

#include "app/Application.h"
#include "model/LogFont.h"
#include "model/SerialClasses.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InstallMessageBoxHandler();
    RegisterSerialClasses();
    RegisterProgramFonts();
    CQuorvaneApp quorvane;
    if (!quorvane.InitInstance(QApplication::arguments().mid(1)))
        return quorvane.ExitInstance();
    app.exec();
    return quorvane.ExitInstance();
}
