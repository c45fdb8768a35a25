#pragma once

#include <sodium.h>

#include "platform/LazyLibrary.h"

// Every function of libsodium that the password store calls.
#define QUORVANE_SODIUM_FUNCTIONS(F)                                                                                   \
    F(crypto_pwhash_str)                                                                                               \
    F(crypto_pwhash_str_needs_rehash)                                                                                  \
    F(crypto_pwhash_str_verify)                                                                                        \
    F(sodium_init)                                                                                                     \
    F(sodium_memcmp)                                                                                                   \
    F(sodium_memzero)

struct SodiumFunctions {
    QUORVANE_SODIUM_FUNCTIONS(QUORVANE_LAZY_SLOT)

    template <class Visitor> void Visit(Visitor&& visit) { QUORVANE_SODIUM_FUNCTIONS(QUORVANE_LAZY_VISIT) }
};

// libsodium, opened when a password is first hashed or checked.
CLazyLibrary<SodiumFunctions>& SodiumLibrary();
