#include "platform/ZipLibrary.h"

#include <unistd.h>

#include "platform/CheckedFile.h"

CLazyLibrary<ZipFunctions>& ZipLibrary()
{
    static CLazyLibrary<ZipFunctions> library(QUORVANE_ZIP_SONAME);
    return library;
}

zip_t* OpenZipArchive(const QString& path, int flags, int& code)
{
    code = ZIP_ER_OK;
    CCheckedFile file;
    if (file.Open(path) != FileRead::Read) {
        code = file.Found() ? ZIP_ER_OPEN : ZIP_ER_NOENT;
        return nullptr;
    }
    // The library takes a descriptor of its own over, closing it with the
    // archive; where it does not open, the descriptor stays this one's.
    const int fd = file.Duplicate();
    if (fd < 0) {
        code = ZIP_ER_OPEN;
        return nullptr;
    }
    zip_t* archive = Zip().zip_fdopen(fd, flags, &code);
    if (!archive)
        ::close(fd);
    return archive;
}
