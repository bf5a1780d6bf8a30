/*
 * Defines rename and renameat2 for the whole test program so tests can make renames fail.
 * ScopedRefusedRename swaps a process-wide setting that turns flagged renameat2 calls into EINVAL
 * and counts each refusal. ScopedFailingRename adds a rule to a shared list that failureFor
 * consults from both functions. A refusal is decided before any rule, so it never counts toward a
 * rule's successes or failures.
 */
#include "tests/ScopedRefusedRename.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Held by both the ScopedFailingRename and the list, so both see the same counts.
struct ScopedFailingRename::Rule
{
    std::string path;
    Calls calls;
    int error;
    int successesFirst;
    // With successesFirst 2, matching calls 1 and 2 go through; call 3 makes met 3 and fails, so
    // failures becomes 1.
    int met = 0, failures = 0;   // guarded by rulesLock
    std::function<void()> before;
};

namespace
{
    // One setting for the process; each ScopedRefusedRename puts back the one it replaced, so
    // nested ones unwind in order.
    std::atomic<ScopedRefusedRename::Refused> refused { ScopedRefusedRename::Refused::nothing };
    std::atomic<int> refusals { 0 };

    std::mutex rulesLock;
    std::vector<std::shared_ptr<ScopedFailingRename::Rule>> rules;
    // Lets a rename skip the lock entirely while no rule lives.
    std::atomic<int> numRules { 0 };
    // Per thread, so renames made by an action are let through on its own thread only.
    thread_local bool inAction = false;

    using Calls = ScopedFailingRename::Calls;

    /** The error the call is to answer (0: let it through), after running
        the action of the rule that failed it. */
    int failureFor (Calls call, const char* oldPath, const char* newPath)
    {
        if (numRules.load() == 0 || inAction)
            return 0;

        std::function<void()> action;
        int error = 0;
        {
            const std::lock_guard<std::mutex> guard (rulesLock);
            for (auto& rule : rules)
            {
                // An exchange swaps both names, so the old path takes a name too; paths are
                // compared as exact strings.
                const bool takesName = rule->path == newPath || (call == Calls::exchange && rule->path == oldPath);
                if (! takesName || (rule->calls != Calls::all && rule->calls != call))
                    continue;

                // The first matching rule decides alone: while it still lets calls through, later
                // rules for the same name are not consulted.
                if (++rule->met <= rule->successesFirst)
                    return 0;

                ++rule->failures;
                action = rule->before;
                error = rule->error;
                break;
            }
        }

        // Runs outside the lock, so the action may rename, or add and remove rules, without
        // blocking on rulesLock.
        if (action)
        {
            inAction = true;
            action();
            inAction = false;
        }
        return error;
    }
}

// Stands in front of the C library's rename for everything linked into the
// test program.
extern "C" int rename (const char* oldPath, const char* newPath) noexcept
{
    if (const auto error = failureFor (Calls::plainRename, oldPath, newPath); error != 0)
    {
        errno = error;
        return -1;
    }

    // renameat with AT_FDCWD does what rename does, without coming back through this definition.
    return ::renameat (AT_FDCWD, oldPath, AT_FDCWD, newPath);
}

// Stands in front of the C library's renameat2 for everything linked into the
// test program.
extern "C" int renameat2 (int oldDirectory, const char* oldPath, int newDirectory, const char* newPath, unsigned int flags) noexcept
{
    // A flag the file system does not have is refused before anything else.
    const auto what = refused.load();
    if (flags != 0 && (what == ScopedRefusedRename::Refused::everyFlag
                       || (what == ScopedRefusedRename::Refused::exchange && (flags & RENAME_EXCHANGE) != 0)))
    {
        ++refusals;
        errno = EINVAL;
        return -1;
    }

    // An exchange is classed first, whatever other flags come with it.
    const auto call = (flags & RENAME_EXCHANGE) != 0 ? Calls::exchange
                    : (flags & RENAME_NOREPLACE) != 0 ? Calls::noReplace
                                                      : Calls::plainRename;
    if (const auto error = failureFor (call, oldPath, newPath); error != 0)
    {
        errno = error;
        return -1;
    }

    return (int) ::syscall (SYS_renameat2, oldDirectory, oldPath, newDirectory, newPath, flags);
}

// refusalsAtStart is a baseline: getRefusals counts only refusals made, on any thread, since this
// object began.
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

//==============================================================================
ScopedFailingRename::ScopedFailingRename (const juce::File& name, Calls calls, int error, int successesFirst)
    : rule (std::make_shared<Rule> (Rule { name.getFullPathName().toStdString(), calls, error, successesFirst }))
{
    const std::lock_guard<std::mutex> guard (rulesLock);
    rules.push_back (rule);
    ++numRules;
}

ScopedFailingRename::~ScopedFailingRename()
{
    const std::lock_guard<std::mutex> guard (rulesLock);
    // Removes this object's own entry by pointer, leaving other rules for the same file in place.
    rules.erase (std::find (rules.begin(), rules.end(), rule));
    --numRules;
}

void ScopedFailingRename::beforeEachFailure (std::function<void()> action)
{
    const std::lock_guard<std::mutex> guard (rulesLock);
    rule->before = std::move (action);
}

int ScopedFailingRename::getFailures() const
{
    const std::lock_guard<std::mutex> guard (rulesLock);
    return rule->failures;
}
