#include "model/PresetFile.h"
#include "model/SysexReader.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    using Problem = PresetFile::Problem;
    constexpr auto presetSize = (size_t) SysexReader::presetBlockSize;

    PresetFile::Contents refuse (Problem problem, const juce::File& file, const juce::String& what)
    {
        PresetFile::Contents c;
        c.problem = problem;
        c.reason = "\"" + file.getFullPathName() + "\" " + what;
        return c;
    }

    PresetFile::Contents wrongSize (const juce::File& file, juce::int64 size)
    {
        return refuse (Problem::wrongSize, file,
                       "is not a preset file: it holds " + juce::String (size) + (size == 1 ? " byte" : " bytes")
                           + ", a preset file holds " + juce::String ((int) presetSize) + ".");
    }

    PresetFile::Contents checkFraming (const juce::File& file, juce::MemoryBlock bytes)
    {
        const auto* b = static_cast<const juce::uint8*> (bytes.getData());
        if (b[0] != 0xF0 || b[1] != 0x04 || b[2] != 0x08 || b[presetSize - 1] != 0xF7)
            return refuse (Problem::notAPreset, file, "is not a preset file: it is not a preset message of the instrument.");

        PresetFile::Contents c;
        c.bytes = std::move (bytes);
        return c;
    }

   #if ! JUCE_WINDOWS
    juce::String describeKind (mode_t mode)
    {
        if (S_ISDIR (mode))                     return "is a folder, not a preset file.";
        if (S_ISFIFO (mode))                    return "is a pipe, not a preset file.";
        if (S_ISCHR (mode) || S_ISBLK (mode))   return "is a device, not a preset file.";
        return "is not a regular file.";
    }

    juce::String errorText (int error)
    {
        return juce::String (std::strerror (error));
    }

    /** Closes the descriptor whatever way the read ends. */
    struct ScopedDescriptor
    {
        explicit ScopedDescriptor (int d) : fd (d) {}
        ~ScopedDescriptor() { if (fd >= 0) ::close (fd); }
        const int fd;
    };
   #endif
}

PresetFile::Contents PresetFile::read (const juce::File& file)
{
   #if JUCE_WINDOWS
    // Windows keeps pipes and devices out of the folders a user browses.
    if (! file.exists())
        return refuse (Problem::missing, file, "does not exist.");
    if (file.isDirectory())
        return refuse (Problem::notARegularFile, file, "is a folder, not a preset file.");
    if (file.getSize() != (juce::int64) presetSize)
        return wrongSize (file, file.getSize());

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return refuse (Problem::unreadable, file, "could not be read (" + in.getStatus().getErrorMessage() + ").");

    juce::MemoryBlock bytes;
    const auto got = in.readIntoMemoryBlock (bytes, (ssize_t) presetSize + 1);
    if (got != presetSize)
        return wrongSize (file, (juce::int64) got);

    return checkFraming (file, std::move (bytes));
   #else
    const auto path = file.getFullPathName().toRawUTF8();

    // Looked at before opening: opening some devices already does something.
    struct stat info {};
    if (file == juce::File() || ::stat (path, &info) != 0)
    {
        const int error = file == juce::File() ? ENOENT : errno;
        if (error == ENOENT || error == ENOTDIR)
            return refuse (Problem::missing, file, "does not exist.");
        return refuse (Problem::unreadable, file, "could not be read (" + errorText (error) + ").");
    }

    if (! S_ISREG (info.st_mode))
        return refuse (Problem::notARegularFile, file, describeKind (info.st_mode));

    // Non-blocking, and checked again once open: the path may have been
    // swapped for a pipe in between.
    const ScopedDescriptor descriptor (::open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (descriptor.fd < 0)
    {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return refuse (Problem::missing, file, "does not exist.");
        return refuse (Problem::unreadable, file, "could not be read (" + errorText (error) + ").");
    }

    if (::fstat (descriptor.fd, &info) != 0)
        return refuse (Problem::unreadable, file, "could not be read (" + errorText (errno) + ").");
    if (! S_ISREG (info.st_mode))
        return refuse (Problem::notARegularFile, file, describeKind (info.st_mode));
    if (info.st_size != (off_t) presetSize)
        return wrongSize (file, (juce::int64) info.st_size);

    // One byte more than a preset: a file that grew since fstat is caught.
    juce::MemoryBlock bytes (presetSize + 1);
    size_t got = 0;
    while (got < bytes.getSize())
    {
        const auto n = ::read (descriptor.fd, static_cast<char*> (bytes.getData()) + got, bytes.getSize() - got);
        if (n == 0)
            break;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return refuse (Problem::unreadable, file, "could not be read (" + errorText (errno) + ").");
        }
        got += (size_t) n;
    }

    if (got != presetSize)
        return wrongSize (file, (juce::int64) got);

    bytes.setSize (presetSize);
    return checkFraming (file, std::move (bytes));
   #endif
}
