#pragma once

#include <cups/cups.h>

#include "platform/LazyLibrary.h"

// Every function of libcups that the spooler calls.
#define QUORVANE_CUPS_FUNCTIONS(F)                                                                                     \
    F(cupsCancelJob2)                                                                                                  \
    F(cupsCreateJob)                                                                                                   \
    F(cupsDoRequest)                                                                                                   \
    F(cupsEncryption)                                                                                                  \
    F(cupsFinishDocument)                                                                                              \
    F(cupsGetDefault2)                                                                                                 \
    F(cupsLastError)                                                                                                   \
    F(cupsLastErrorString)                                                                                             \
    F(cupsServer)                                                                                                      \
    F(cupsSetEncryption)                                                                                               \
    F(cupsSetServer)                                                                                                   \
    F(cupsSetUser)                                                                                                     \
    F(cupsStartDocument)                                                                                               \
    F(cupsUser)                                                                                                        \
    F(cupsWriteRequestData)                                                                                            \
    F(httpAssembleURIf)                                                                                                \
    F(httpClose)                                                                                                       \
    F(httpConnect2)                                                                                                    \
    F(httpSetTimeout)                                                                                                  \
    F(ippAddInteger)                                                                                                   \
    F(ippAddString)                                                                                                    \
    F(ippAddStrings)                                                                                                   \
    F(ippAttributeString)                                                                                              \
    F(ippDelete)                                                                                                       \
    F(ippErrorString)                                                                                                  \
    F(ippFindAttribute)                                                                                                \
    F(ippFindNextAttribute)                                                                                            \
    F(ippFirstAttribute)                                                                                               \
    F(ippGetBoolean)                                                                                                   \
    F(ippGetCollection)                                                                                                \
    F(ippGetCount)                                                                                                     \
    F(ippGetInteger)                                                                                                   \
    F(ippGetName)                                                                                                      \
    F(ippGetRange)                                                                                                     \
    F(ippGetResolution)                                                                                                \
    F(ippGetString)                                                                                                    \
    F(ippGetValueTag)                                                                                                  \
    F(ippNewRequest)                                                                                                   \
    F(ippNextAttribute)                                                                                                \
    F(ippPort)                                                                                                         \
    F(ippSetPort)

struct CupsFunctions {
    QUORVANE_CUPS_FUNCTIONS(QUORVANE_LAZY_SLOT)

    template <class Visitor> void Visit(Visitor&& visit) { QUORVANE_CUPS_FUNCTIONS(QUORVANE_LAZY_VISIT) }
};

// libcups, opened when the program first speaks to the printing system.
CLazyLibrary<CupsFunctions>& CupsLibrary();
