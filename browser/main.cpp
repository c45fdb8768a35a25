#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvane"));
    std::printf("Halvane: the browser window is not built yet.\n");
    return 0;
}
