#include "platform/tablereader/ReaderModule.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

namespace
{
// The module opened and its entry; never closed, as the libraries it loads
// keep their state until the program ends.
const char* g_openedModule = nullptr;
ReaderModuleEntry g_entry = nullptr;
} // namespace

const char* ModuleOfFormat(const char* format)
{
    if (std::strncmp(format, "picture:", 8) != 0)
        return nullptr;
    const char* coder = format + 8;
    if (std::strcmp(coder, "AVI") == 0)
        return kAviModule;
    for (const char* own : { "EMF", "MSP", "FPX", "TGA", "TIFF", "WEBP" })
        if (std::strcmp(coder, own) == 0)
            return nullptr;
    return kMagickModule;
}

bool OpenReaderModule(const char* module)
{
    if (g_entry)
        return g_openedModule == module;
    // The program's own file, whichever name started it.
    char program[4096];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program);
    if (length <= 0 || length >= qsizetype(sizeof program))
        return false;
    const QString file
        = QFileInfo(QString::fromLocal8Bit(program, length)).absolutePath() + QLatin1Char('/') + QLatin1String(module);
    void* library = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    g_entry
        = library ? reinterpret_cast<ReaderModuleEntry>(::dlsym(library, kReaderModuleEntry)) : ReaderModuleEntry {};
    if (g_entry)
        g_openedModule = module;
    return g_entry != nullptr;
}

bool WriteThroughModule(
    const char* module, const QString& path, const QString& coder, CDbTableStreamWriter& out, QString& error)
{
    if (!OpenReaderModule(module)) {
        error = QStringLiteral("The reader of this format cannot be loaded (%1).").arg(QLatin1String(module));
        return false;
    }
    return g_entry(path, coder, out, error);
}
