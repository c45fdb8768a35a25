#pragma once

#include <csv.h>

#include "platform/LazyLibrary.h"

// Every function of libcsv that the reader of delimited text files calls.
#define QUORVANE_CSV_FUNCTIONS(F)                                                                                      \
    F(csv_error)                                                                                                       \
    F(csv_fini)                                                                                                        \
    F(csv_free)                                                                                                        \
    F(csv_init)                                                                                                        \
    F(csv_parse)                                                                                                       \
    F(csv_set_delim)                                                                                                   \
    F(csv_set_quote)                                                                                                   \
    F(csv_set_space_func)                                                                                              \
    F(csv_strerror)

struct CsvFunctions {
    QUORVANE_CSV_FUNCTIONS(QUORVANE_LAZY_SLOT)

    template <class Visitor> void Visit(Visitor&& visit) { QUORVANE_CSV_FUNCTIONS(QUORVANE_LAZY_VISIT) }
};

// libcsv, opened when the program first reads a delimited text file.
CLazyLibrary<CsvFunctions>& CsvLibrary();
