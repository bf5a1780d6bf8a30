#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <functional>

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

/** For as long as it lives, renames in this test program that take one
    file's name fail as a file system can fail midway (a full disk, a lost NFS
    server, a volume gone read-only): the first `successesFirst` of them go
    through, every later one answers `error`. "Take the name" is the new name
    of rename and of renameat2's move (with or without "do not replace"), and
    either name of an exchange. Several may live at once, each for its own
    file; the names are compared as the full paths the program passes.

    Defined beside ScopedRefusedRename, whose renameat2 it shares; it also
    stands in front of the C library's rename, through which a temporary is
    moved over its target. */
class ScopedFailingRename
{
public:
    enum class Calls
    {
        all,
        plainRename,    // rename, or renameat2 without flags
        exchange,       // renameat2 with RENAME_EXCHANGE
        noReplace       // renameat2 with RENAME_NOREPLACE
    };

    ScopedFailingRename (const juce::File& name, Calls calls = Calls::all, int error = EIO, int successesFirst = 0);
    ~ScopedFailingRename();

    /** Runs just before each call this object fails, on the calling thread,
        as another program acting at that very moment would. With error 0
        the call then goes on to the system. Renames made inside it are
        never failed. */
    void beforeEachFailure (std::function<void()> action);

    /** How many calls were failed (or handed to the action) so far. */
    int getFailures() const;

    struct Rule;

private:
    std::shared_ptr<Rule> rule;

    JUCE_DECLARE_NON_COPYABLE (ScopedFailingRename)
};
