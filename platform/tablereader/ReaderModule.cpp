#include "platform/tablereader/ReaderModule.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <unistd.h>

bool WriteThroughModule(
    const char* module, const QString& path, const QString& coder, CDbTableStreamWriter& out, QString& error)
{
    // The program's own file, whichever name started it.
    char program[4096];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program);
    if (length <= 0 || length >= qsizetype(sizeof program)) {
        error = QStringLiteral("The reader of this format cannot be found.");
        return false;
    }
    const QString file
        = QFileInfo(QString::fromLocal8Bit(program, length)).absolutePath() + QLatin1Char('/') + QLatin1String(module);
    // Opened once, for the one file the program reads; never closed, as the
    // libraries it loads keep their state until the program ends.
    void* library = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    const auto write
        = library ? reinterpret_cast<ReaderModuleEntry>(::dlsym(library, kReaderModuleEntry)) : ReaderModuleEntry {};
    if (!write) {
        error = QStringLiteral("The reader of this format cannot be loaded (%1).").arg(QLatin1String(module));
        return false;
    }
    return write(path, coder, out, error);
}
