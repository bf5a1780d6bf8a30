#pragma once

#include <cstdio>
#include <cstdlib>

/** A property every input must keep. A broken one aborts, so the fuzzer
    saves the input as a crash like any sanitizer report. */
#define SORVANTA_FUZZ_CHECK(condition, what)                                              \
    do                                                                                    \
    {                                                                                     \
        if (! (condition))                                                                \
        {                                                                                 \
            std::fprintf (stderr, "property broken at %s:%d: %s\n", __FILE__, __LINE__, what); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (false)
