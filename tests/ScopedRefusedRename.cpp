#include "tests/ScopedRefusedRename.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
    std::atomic<ScopedRefusedRename::Refused> refused { ScopedRefusedRename::Refused::nothing };
    std::atomic<int> refusals { 0 };
}

// Stands in front of the C library's renameat2 for everything linked into the
// test program.
extern "C" int renameat2 (int oldDirectory, const char* oldPath, int newDirectory, const char* newPath, unsigned int flags) noexcept
{
    const auto what = refused.load();
    if (flags != 0 && (what == ScopedRefusedRename::Refused::everyFlag
                       || (what == ScopedRefusedRename::Refused::exchange && (flags & RENAME_EXCHANGE) != 0)))
    {
        ++refusals;
        errno = EINVAL;
        return -1;
    }

    return (int) ::syscall (SYS_renameat2, oldDirectory, oldPath, newDirectory, newPath, flags);
}

ScopedRefusedRename::ScopedRefusedRename (Refused what)
    : previous (refused.exchange (what)), refusalsAtStart (refusals.load())
{
}

ScopedRefusedRename::~ScopedRefusedRename()
{
    refused = previous;
}

int ScopedRefusedRename::getRefusals() const
{
    return refusals.load() - refusalsAtStart;
}

const char* ScopedRefusedRename::describe (Refused what)
{
    switch (what)
    {
        case Refused::nothing:    return "every flag of renameat2 available";
        case Refused::exchange:   return "the exchange refused";
        case Refused::everyFlag:  return "every flag of renameat2 refused";
    }
    return "";
}
