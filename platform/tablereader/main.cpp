// The reader program: reads one data file through the outside library of its
// format and writes its tables to standard output as a table stream (see
// DbTableStream.h). The program starts it for every such file, so that a
// damaged file that crashes or hangs a library only ends this process. It
// confines itself before it opens the file: its temporary folder (TMPDIR,
// which the program makes for each run) is the one place it may write, and
// of the users' files it may read only that one.
//
// usage: quorvane-tables access|dbase|paradox|xls|lotus|picture:CODER FILE
#include <QDir>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "platform/tablereader/Confinement.h"
#include "platform/tablereader/TableReaders.h"

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    ConfineReader(QDir::tempPath(), path);
    // The end of the processor allowance ends the programs started from here
    // (the PostScript interpreter) with this one: the program gave this one a
    // process group of its own.
    std::signal(SIGXCPU, [](int) { ::kill(0, SIGKILL); });
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    CDbTableStreamWriter out(stdout);
    QString error;
    bool ok = false;
    if (std::strcmp(argv[1], "access") == 0)
        ok = WriteAccessTables(path, out, error);
    else if (std::strcmp(argv[1], "dbase") == 0)
        ok = WriteDbaseTable(path, out, error);
    else if (std::strcmp(argv[1], "paradox") == 0)
        ok = WriteParadoxTable(path, out, error);
    else if (std::strcmp(argv[1], "xls") == 0)
        ok = WriteXlsSheets(path, out, error);
    else if (std::strcmp(argv[1], "picture:EMF") == 0)
        ok = WriteEmfPicture(path, out, error);
    else if (std::strcmp(argv[1], "picture:AVI") == 0)
        ok = WriteAviPicture(path, out, error);
    else if (std::strcmp(argv[1], "picture:MSP") == 0)
        ok = WriteMspPicture(path, out, error);
    else if (std::strcmp(argv[1], "picture:FPX") == 0)
        ok = WriteFlashPixPicture(path, out, error);
    else if (std::strcmp(argv[1], "picture:TGA") == 0)
        ok = WriteTargaPicture(path, out, error);
    else if (std::strcmp(argv[1], "picture:TIFF") == 0 || std::strcmp(argv[1], "picture:WEBP") == 0)
        ok = WriteQtPicture(path, QByteArray(argv[1] + 8).toLower(), out, error);
    else if (std::strcmp(argv[1], "lotus") == 0)
        ok = WriteLotusSheets(path, out, error);
    else if (std::strncmp(argv[1], "picture:", 8) == 0)
        ok = WritePicture(path, QString::fromLatin1(argv[1] + 8), out, error);
    else
        error = QStringLiteral("Unknown format %1.").arg(QString::fromLocal8Bit(argv[1]));
    if (ok)
        out.End();
    else
        out.Error(error);
    return ok && out.IsGood() ? 0 : 1;
}
