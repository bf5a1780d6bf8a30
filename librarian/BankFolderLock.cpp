#include "librarian/BankFolderLock.h"

#if ! JUCE_WINDOWS
 #include <algorithm>
 #include <cerrno>
 #include <chrono>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <thread>
 #include <unistd.h>
#endif

#if ! JUCE_WINDOWS
namespace
{
    using Clock = std::chrono::steady_clock;

    /** The lock file as a regular file of its own, made when missing; -1 for
        anything else at that name. Looked at before opening: opening a
        device may already do something. */
    int openLockFile (const char* path)
    {
        struct stat info {};
        if (::lstat (path, &info) == 0 && ! S_ISREG (info.st_mode))
            return -1;

        const int fd = ::open (path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;

        if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            ::close (fd);
            return -1;
        }
        return fd;
    }

    /** Whether the locked file is still the one at that name: a lock on a file
        removed or replaced meanwhile keeps nobody else out. */
    bool isStillAt (int fd, const char* path)
    {
        struct stat held {}, named {};
        return ::fstat (fd, &held) == 0 && ::lstat (path, &named) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    }

    /** 0 once locked, else the error (EWOULDBLOCK when the deadline passed). */
    int lockBefore (int fd, Clock::time_point deadline)
    {
        for (int pauseMs = 1;; pauseMs = std::min (pauseMs * 2, 20))
        {
            if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
                return 0;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return errno;
            if (Clock::now() > deadline)
                return EWOULDBLOCK;
            std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
        }
    }
}
#endif

BankFolderLock::BankFolderLock (const juce::File& folder)
{
   #if JUCE_WINDOWS
    // A named mutex of the system, named after the folder.
    processLock = std::make_unique<juce::InterProcessLock> ("SorvantaBank" + juce::String::toHexString (folder.getFullPathName().toLowerCase().hashCode64()));
    if (! processLock->enter (maximumWaitMs))
        result = juce::Result::fail ("Another program has held the bank folder " + folder.getFullPathName().quoted() + " for more than "
                                     + juce::String (maximumWaitMs / 1000) + " seconds.");
   #else
    const auto deadline = Clock::now() + std::chrono::milliseconds (maximumWaitMs);
    const auto lockPath = folder.getChildFile (lockFileName).getFullPathName();

    for (int attempt = 0;; ++attempt)
    {
        auto lockedPath = lockPath;
        int fd = openLockFile (lockPath.toRawUTF8());
        const bool onTheLockFile = fd >= 0;
        if (! onTheLockFile)
        {
            lockedPath = folder.getFullPathName();
            fd = ::open (lockedPath.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
            {
                result = juce::Result::fail ("Could not lock the folder " + lockedPath.quoted() + ": " + juce::String (std::strerror (errno)));
                return;
            }
        }

        if (const auto error = lockBefore (fd, deadline); error != 0)
        {
            ::close (fd);
            result = juce::Result::fail (error == EWOULDBLOCK
                                             ? "Another program has held the lock " + lockedPath.quoted() + " for more than "
                                                   + juce::String (maximumWaitMs / 1000) + " seconds."
                                             : "Could not lock " + lockedPath.quoted() + ": " + juce::String (std::strerror (error)));
            return;
        }

        if (! onTheLockFile || isStillAt (fd, lockPath.toRawUTF8()) || attempt >= 100)
        {
            descriptor = fd;
            return;
        }
        ::close (fd);
    }
   #endif
}

BankFolderLock::~BankFolderLock()
{
   #if JUCE_WINDOWS
    if (processLock != nullptr && result.wasOk())
        processLock->exit();
   #else
    if (descriptor >= 0)
    {
        // Explicitly: a process forked meanwhile shares the descriptor.
        ::flock (descriptor, LOCK_UN);
        ::close (descriptor);
    }
   #endif
}
