/*
 * Replaces fsync for the whole test program. While a ScopedFolderSyncWatch lives, each fsync of a
 * directory descriptor resolves that descriptor's path and hands it to the watcher before the
 * sync. The watcher is copied under the lock and called outside it, so a watcher that itself calls
 * fsync does not block on watchLock.
 */
#include "tests/ScopedFolderSyncWatch.h"

#include <atomic>
#include <climits>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
    std::mutex watchLock;
    std::function<void (const juce::File&)> watcher;   // guarded by watchLock
    std::atomic<bool> watching { false };
}

// Stands in front of the C library's fsync for everything linked into the
// test program.
extern "C" int fsync (int fd)
{
    struct stat info {};
    if (watching.load() && ::fstat (fd, &info) == 0 && S_ISDIR (info.st_mode))
    {
        // readlink writes no terminating zero; the zeroed buffer and the PATH_MAX cap leave the
        // last byte 0.
        char path[PATH_MAX + 1] = {};
        const auto link = "/proc/self/fd/" + std::to_string (fd);
        if (::readlink (link.c_str(), path, PATH_MAX) > 0)
        {
            std::function<void (const juce::File&)> seen;
            {
                const std::lock_guard<std::mutex> guard (watchLock);
                seen = watcher;
            }
            if (seen)
                seen (juce::File (juce::String::fromUTF8 (path)));
        }
    }

    // Goes to the system call directly, because a call to fsync would land back in this
    // definition.
    return (int) ::syscall (SYS_fsync, fd);
}

ScopedFolderSyncWatch::ScopedFolderSyncWatch (std::function<void (const juce::File&)> seen)
{
    const std::lock_guard<std::mutex> guard (watchLock);
    jassert (! watching.load());
    watcher = std::move (seen);
    watching = true;
}

ScopedFolderSyncWatch::~ScopedFolderSyncWatch()
{
    const std::lock_guard<std::mutex> guard (watchLock);
    watching = false;
    watcher = nullptr;
}
