#pragma once

#include <zint.h>

#include "platform/LazyLibrary.h"

// Every function of libzint that the encoders of two-dimensional and stacked
// symbols call.
#define QUORVANE_ZINT_FUNCTIONS(F)                                                                                     \
    F(ZBarcode_Create)                                                                                                 \
    F(ZBarcode_Delete)                                                                                                 \
    F(ZBarcode_Encode)

struct ZintFunctions {
    QUORVANE_ZINT_FUNCTIONS(QUORVANE_LAZY_SLOT)

    template <class Visitor> void Visit(Visitor&& visit) { QUORVANE_ZINT_FUNCTIONS(QUORVANE_LAZY_VISIT) }
};

// libzint, opened when the program first encodes such a symbol.
CLazyLibrary<ZintFunctions>& ZintLibrary();
