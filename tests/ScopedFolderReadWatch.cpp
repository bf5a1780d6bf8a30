#include "tests/ScopedFolderReadWatch.h"

#include <atomic>
#include <climits>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
    std::mutex watchLock;
    std::function<void (const juce::File&)> watcher;   // guarded by watchLock
    std::atomic<bool> watching { false };
    std::atomic<int> telling { 0 };   // calls of the watcher under way

    void tellWatcher (DIR* dir)
    {
        if (! watching.load() || dir == nullptr)
            return;

        ++telling;
        const struct Done { ~Done() { --telling; } } done;

        char path[PATH_MAX + 1] = {};
        const auto link = "/proc/self/fd/" + std::to_string (::dirfd (dir));
        if (::readlink (link.c_str(), path, PATH_MAX) <= 0)
            return;

        std::function<void (const juce::File&)> seen;
        {
            const std::lock_guard<std::mutex> guard (watchLock);
            seen = watcher;
        }
        if (seen)
            seen (juce::File (juce::String::fromUTF8 (path)));
    }

    template <typename Function>
    Function next (const char* name)
    {
        return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
    }
}

// Stand in front of the C library's for everything linked into the test
// program (code built for large files calls the second).
extern "C" struct dirent* readdir (DIR* dir)
{
    static const auto real = next<struct dirent* (*) (DIR*)> ("readdir");
    tellWatcher (dir);
    return real (dir);
}

extern "C" struct dirent64* readdir64 (DIR* dir)
{
    static const auto real = next<struct dirent64* (*) (DIR*)> ("readdir64");
    tellWatcher (dir);
    return real (dir);
}

ScopedFolderReadWatch::ScopedFolderReadWatch (std::function<void (const juce::File& folder)> seen)
{
    const std::lock_guard<std::mutex> guard (watchLock);
    jassert (! watching.load());
    watcher = std::move (seen);
    watching = true;
}

ScopedFolderReadWatch::~ScopedFolderReadWatch()
{
    {
        const std::lock_guard<std::mutex> guard (watchLock);
        watching = false;
        watcher = nullptr;
    }

    // What the watcher reaches lives no longer than the watch.
    while (telling.load() != 0)
        std::this_thread::yield();
}
