#pragma once

// A broken invariant ends the run with a message, so that libFuzzer keeps the input and the
// corpus replay fails.

#include <cstdio>
#include <cstdlib>

#define QV_FUZZ_CHECK(condition, ...)                                                            \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: check failed: %s\n  ", __FILE__, __LINE__, #condition); \
            std::fprintf(stderr, __VA_ARGS__);                                                   \
            std::fputc('\n', stderr);                                                            \
            std::abort();                                                                        \
        }                                                                                        \
    } while (false)
