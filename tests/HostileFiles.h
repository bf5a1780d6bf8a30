#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

/** Paths that are not the files their names promise (a pipe, a link to
    /dev/zero), and the means to show that reading them neither hangs nor
    eats memory. */
namespace HostileFiles
{
    /** A FIFO at that path: opening it to read waits for a writer. */
    inline juce::File makePipe (const juce::File& file)
    {
        ::mkfifo (file.getFullPathName().toRawUTF8(), 0644);
        return file;
    }

    /** A link at that path to a device that never ends. */
    inline juce::File makeLinkToDevZero (const juce::File& file)
    {
        juce::File ("/dev/zero").createSymbolicLink (file, true);
        return file;
    }

    /** Makes the calling thread's file accesses those of an ordinary user, so
        that a file without read permission is unreadable even to root. */
    struct ScopedOrdinaryFileAccess
    {
        explicit ScopedOrdinaryFileAccess (bool wanted)
            : active (wanted && ::geteuid() == 0)
        {
            if (active)
                ::setfsuid (65534);
        }
        ~ScopedOrdinaryFileAccess()
        {
            if (active)
                ::setfsuid (0);
        }
        const bool active;
    };

    /** Lets a read stuck on a pipe go on: a writer that comes and goes ends
        the reader's wait. */
    inline void releaseReaderOf (const juce::File& pipe)
    {
        const int writer = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close (writer);
    }

    /** Runs the read on a thread of its own, as an ordinary user where asked;
        false when it has not returned within five seconds. A read stuck on a
        pipe is then let go. */
    inline bool returnsInTime (const juce::File& file, std::function<void()> read, bool asOrdinaryUser = false)
    {
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        std::thread reader ([done, read = std::move (read), asOrdinaryUser]
        {
            const ScopedOrdinaryFileAccess access (asOrdinaryUser);
            read();
            done->set_value();
        });

        if (finished.wait_for (std::chrono::seconds (5)) == std::future_status::ready)
        {
            reader.join();
            return true;
        }

        releaseReaderOf (file);

        if (finished.wait_for (std::chrono::seconds (5)) == std::future_status::ready)
            reader.join();
        else
            reader.detach();   // reading without end: nothing more to do
        return false;
    }

    inline long peakMemoryKilobytes()
    {
        rusage usage {};
        ::getrusage (RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }
}
