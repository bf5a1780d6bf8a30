#pragma once

#include <juce_core/juce_core.h>

/** For as long as it lives, renameat2 in this test program answers EINVAL to
    the flags a file system may not have, as NFS, vfat and some FUSE file
    systems answer: the exchange of two names, or every flag (no "do not
    replace" either).

    The program defines renameat2 itself (ScopedRefusedRename.cpp), in front
    of the C library's, so the code under test meets the refusal where it
    calls the system, as it would under an LD_PRELOAD shim. Kill-harness
    workers are this program too: an action that wants the refusal makes one
    of these itself. */
class ScopedRefusedRename
{
public:
    enum class Refused
    {
        nothing,
        exchange,    // RENAME_EXCHANGE
        everyFlag    // RENAME_EXCHANGE, RENAME_NOREPLACE and the rest
    };

    explicit ScopedRefusedRename (Refused what);
    ~ScopedRefusedRename();

    /** How many calls were refused while this object lived. */
    int getRefusals() const;

    static const char* describe (Refused what);

private:
    Refused previous;
    int refusalsAtStart;

    JUCE_DECLARE_NON_COPYABLE (ScopedRefusedRename)
};
