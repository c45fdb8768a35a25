#pragma once

#include <zip.h>

#include "platform/LazyLibrary.h"
#include "platform/ZipWriter.h"

// Every function of libzip that the zip reader and writer and the .xlsx
// reader call.
#define QUORVANE_ZIP_FUNCTIONS(F)                                                                                      \
    F(zip_close)                                                                                                       \
    F(zip_discard)                                                                                                     \
    F(zip_error_code_zip)                                                                                              \
    F(zip_error_fini)                                                                                                  \
    F(zip_error_init)                                                                                                  \
    F(zip_error_init_with_code)                                                                                        \
    F(zip_error_set)                                                                                                   \
    F(zip_error_strerror)                                                                                              \
    F(zip_error_to_data)                                                                                               \
    F(zip_fclose)                                                                                                      \
    F(zip_fdopen)                                                                                                      \
    F(zip_file_add)                                                                                                    \
    F(zip_file_get_error)                                                                                              \
    F(zip_file_get_external_attributes)                                                                                \
    F(zip_fopen)                                                                                                       \
    F(zip_fopen_index)                                                                                                 \
    F(zip_fread)                                                                                                       \
    F(zip_get_error)                                                                                                   \
    F(zip_get_num_entries)                                                                                             \
    F(zip_open)                                                                                                        \
    F(zip_source_free)                                                                                                 \
    F(zip_source_function)                                                                                             \
    F(zip_stat_index)                                                                                                  \
    F(zip_stat_init)

struct ZipFunctions {
    QUORVANE_ZIP_FUNCTIONS(QUORVANE_LAZY_SLOT)

    template <class Visitor> void Visit(Visitor&& visit) { QUORVANE_ZIP_FUNCTIONS(QUORVANE_LAZY_VISIT) }
};

// libzip, opened when the program first reads or writes an archive.
CLazyLibrary<ZipFunctions>& ZipLibrary();

// The functions of libzip, for code that runs only once an archive was
// opened: the open fails when they cannot be found.
inline const ZipFunctions& Zip()
{
    return *ZipLibrary().Functions();
}

// The library's code and text of an error, as the reader and writer report it.
inline ZipError ZipErrorOf(zip_error_t* error)
{
    return { Zip().zip_error_code_zip(error), QString::fromLocal8Bit(Zip().zip_error_strerror(error)) };
}

// An archive to read from a file named from outside, opened once as every
// such file is (CheckedFile.h): libzip reads the descriptor of what was
// opened and checked, never the name again, so that a name that leads to a
// FIFO or another file by then is neither waited on nor read. flags: those
// of zip_fdopen (ZIP_CHECKCONS). Null where the archive does not open, code
// then saying why (ZIP_ER_NOENT where the name leads nowhere, ZIP_ER_OPEN
// for what is no regular file or cannot be opened). The library must have
// been found.
zip_t* OpenZipArchive(const QString& path, int flags, int& code);
