#include "platform/LazyLibrary.h"

#include <dlfcn.h>

namespace LazyLibrary
{

void* Open(const std::string& fileName, QString& error)
{
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        error = QString::fromLocal8Bit(dlerror());
    return handle;
}

void* Find(void* handle, const char* name, QString& error)
{
    dlerror();
    void* address = dlsym(handle, name);
    if (!address) {
        const char* reason = dlerror();
        error = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("%1 has no address").arg(QLatin1String(name));
    }
    return address;
}

void Close(void* handle)
{
    dlclose(handle);
}

}
