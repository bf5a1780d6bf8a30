/*
 * Reads a whole file of at most maximumBytes, or says why it would not. On Windows it relies on
 * JUCE's existence, folder and size checks. Elsewhere it calls stat on the path before opening it,
 * opens without blocking and checks the descriptor again with fstat. On both, it reads until end
 * of file or one byte past the cap, so a file that grew in between is still caught.
 */
#include "model/RegularFileReader.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    using Problem = RegularFileReader::Problem;

    RegularFileReader::Contents refuse (Problem problem, const juce::String& detail = {}, juce::int64 size = 0)
    {
        RegularFileReader::Contents c;
        c.problem = problem;
        c.detail = detail;
        c.fileSize = size;
        return c;
    }

   #if ! JUCE_WINDOWS
    // A socket or any other unnamed kind gives an empty string, which describeProblem turns into
    // "something else".
    juce::String kindOf (mode_t mode)
    {
        if (S_ISDIR (mode))                     return "a folder";
        if (S_ISFIFO (mode))                    return "a pipe";
        if (S_ISCHR (mode) || S_ISBLK (mode))   return "a device";
        return {};
    }

    // A missing file, or a missing folder on the way, counts as missing; any other errno becomes
    // unreadable, with the system's message as its detail.
    RegularFileReader::Contents failedWith (int error)
    {
        if (error == ENOENT || error == ENOTDIR)
            return refuse (Problem::missing);
        return refuse (Problem::unreadable, juce::String (std::strerror (error)));
    }

    /** Closes the descriptor whatever way the read ends. */
    struct ScopedDescriptor
    {
        explicit ScopedDescriptor (int d) : fd (d) {}
        // A failed open leaves fd negative, so nothing is closed.
        ~ScopedDescriptor() { if (fd >= 0) ::close (fd); }
        const int fd;
    };
   #endif
}

RegularFileReader::Contents RegularFileReader::read (const juce::File& file, size_t maximumBytes)
{
   #if JUCE_WINDOWS
    // Windows keeps pipes and devices out of the folders a user browses.
    if (! file.exists())
        return refuse (Problem::missing);
    if (file.isDirectory())
        return refuse (Problem::notARegularFile, "a folder");
    if (file.getSize() > (juce::int64) maximumBytes)
        return refuse (Problem::tooLarge, {}, file.getSize());

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return refuse (Problem::unreadable, in.getStatus().getErrorMessage());

    Contents c;
    // Asking for one byte more than allowed is what reveals a file that grew past the cap after
    // getSize was called.
    const auto got = in.readIntoMemoryBlock (c.bytes, (ssize_t) maximumBytes + 1);
    if (got > maximumBytes)
        return refuse (Problem::tooLarge, {}, (juce::int64) got);
    c.fileSize = (juce::int64) got;
    return c;
   #else
    // A default File has an empty path; it is reported as missing instead of being passed to stat.
    if (file == juce::File())
        return refuse (Problem::missing);

    const auto path = file.getFullPathName().toRawUTF8();

    // Looked at before opening: opening some devices already does something.
    struct stat info {};
    if (::stat (path, &info) != 0)
        return failedWith (errno);
    if (! S_ISREG (info.st_mode))
        return refuse (Problem::notARegularFile, kindOf (info.st_mode));

    // Non-blocking, and checked again once open: the path may have been
    // swapped for a pipe in between.
    const ScopedDescriptor descriptor (::open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (descriptor.fd < 0)
        return failedWith (errno);

    if (::fstat (descriptor.fd, &info) != 0)
        return failedWith (errno);
    if (! S_ISREG (info.st_mode))
        return refuse (Problem::notARegularFile, kindOf (info.st_mode));
    if ((juce::uint64) info.st_size > (juce::uint64) maximumBytes)
        return refuse (Problem::tooLarge, {}, (juce::int64) info.st_size);

    // Read to the end, up to one byte more than allowed: a file that grew
    // since fstat is read whole or caught.
    const auto limit = maximumBytes + 1;
    Contents c;
    // The first buffer holds fstat's size plus one byte, so the expected end is reached without
    // growing. A 381-byte file with a 381-byte cap gets a 382-byte buffer, reads 381 bytes, and
    // then read returns 0.
    c.bytes.setSize (juce::jmin (limit, (size_t) info.st_size + 1));
    size_t got = 0;
    while (got < limit)
    {
        // If the file outgrew fstat's size, the buffer doubles up to the limit: 1, 2, 4, 8 bytes
        // for a file that was empty at fstat.
        if (got == c.bytes.getSize())
            c.bytes.setSize (juce::jmin (limit, got * 2));

        const auto n = ::read (descriptor.fd, static_cast<char*> (c.bytes.getData()) + got, c.bytes.getSize() - got);
        if (n == 0)
            break;
        if (n < 0)
        {
            // A read interrupted by a signal is retried, not treated as a failure.
            if (errno == EINTR)
                continue;
            return failedWith (errno);
        }
        got += (size_t) n;
    }

    if (got > maximumBytes)
        return refuse (Problem::tooLarge, {}, (juce::int64) got);

    c.bytes.setSize (got);
    c.fileSize = (juce::int64) got;
    return c;
   #endif
}

juce::String RegularFileReader::Contents::describeProblem (const juce::String& limit) const
{
    switch (problem)
    {
        case Problem::none:
        // missing gives an empty clause, just as success does, so a caller that checks only for an
        // empty clause treats nothing at the path as no problem.
        case Problem::missing:          return {};
        case Problem::notARegularFile:  return "it is " + (detail.isNotEmpty() ? detail : juce::String ("something else")) + ", not a file";
        case Problem::unreadable:       return "it could not be opened (" + detail + ")";
        case Problem::tooLarge:         return "it is larger than " + limit;
    }
    return {};
}
