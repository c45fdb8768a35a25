#include "platform/ZipLibrary.h"

CLazyLibrary<ZipFunctions>& ZipLibrary()
{
    static CLazyLibrary<ZipFunctions> library(QUORVANE_ZIP_SONAME);
    return library;
}
