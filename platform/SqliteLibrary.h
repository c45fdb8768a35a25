#pragma once

#include <sqlite3.h>

#include "platform/LazyLibrary.h"

// Every function of libsqlite3 that the data layer calls on the connections
// Qt's SQLite driver opens: the Like function, the authorizer of saved
// queries, the time and memory bounds of a read, the text functions that
// replace SQLite's own with ones whose work stays linear in their input, and
// the file system interface whose open the layer makes one that never waits,
// and the exact text of a number when a table is made again.
#define QUORVANE_SQLITE_FUNCTIONS(F)                                                                                   \
    F(sqlite3_context_db_handle)                                                                                       \
    F(sqlite3_create_function)                                                                                         \
    F(sqlite3_errcode)                                                                                                 \
    F(sqlite3_extended_errcode)                                                                                        \
    F(sqlite3_free)                                                                                                    \
    F(sqlite3_get_autocommit)                                                                                          \
    F(sqlite3_hard_heap_limit64)                                                                                       \
    F(sqlite3_limit)                                                                                                   \
    F(sqlite3_malloc64)                                                                                                \
    F(sqlite3_memory_used)                                                                                             \
    F(sqlite3_progress_handler)                                                                                        \
    F(sqlite3_result_error)                                                                                            \
    F(sqlite3_result_error_code)                                                                                       \
    F(sqlite3_result_error_nomem)                                                                                      \
    F(sqlite3_result_error_toobig)                                                                                     \
    F(sqlite3_result_int)                                                                                              \
    F(sqlite3_result_null)                                                                                             \
    F(sqlite3_result_text64)                                                                                           \
    F(sqlite3_result_value)                                                                                            \
    F(sqlite3_set_authorizer)                                                                                          \
    F(sqlite3_soft_heap_limit64)                                                                                       \
    F(sqlite3_user_data)                                                                                               \
    F(sqlite3_value_bytes)                                                                                             \
    F(sqlite3_value_double)                                                                                            \
    F(sqlite3_value_text)                                                                                              \
    F(sqlite3_value_type)                                                                                              \
    F(sqlite3_vfs_find)

struct SqliteFunctions {
    QUORVANE_SQLITE_FUNCTIONS(QUORVANE_LAZY_SLOT)

    template <class Visitor> void Visit(Visitor&& visit) { QUORVANE_SQLITE_FUNCTIONS(QUORVANE_LAZY_VISIT) }
};

// libsqlite3, opened when the program first opens an SQLite connection. Qt's
// SQLite driver links the same soname when Qt loads it, so both use the one
// copy of the library and its process-wide heap limit.
CLazyLibrary<SqliteFunctions>& SqliteLibrary();
