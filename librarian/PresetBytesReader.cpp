#include "librarian/PresetBytesReader.h"
#include "model/SysexReader.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    using Outcome = PresetBytesReader::Outcome;
    using Refusal = PresetBytesReader::Refusal;

    Outcome refuse (const juce::File& file, Refusal refusal, const juce::String& kind, size_t expected,
                    juce::int64 size = 0, const juce::String& detail = {})
    {
        Outcome outcome;
        outcome.refusal = refusal;
        outcome.size = size;

        const auto name = file.getFileName().quoted();
        switch (refusal)
        {
            case Refusal::missing:    outcome.problem = name + " does not exist."; break;
            case Refusal::folder:     outcome.problem = name + " is a folder, not " + kind + "."; break;
            case Refusal::notRegular: outcome.problem = name + " is not a regular file."; break;
            case Refusal::unreadable: outcome.problem = name + " cannot be read: " + detail; break;
            case Refusal::wrongSize:  outcome.problem = name + " holds " + juce::String (size) + " bytes; "
                                                      + kind + " holds " + juce::String ((juce::int64) expected) + ".";
                                      break;
            case Refusal::none:       break;
        }
        return outcome;
    }
}

Outcome PresetBytesReader::read (const juce::File& file)
{
    return readExactly (file, (size_t) SysexReader::presetBlockSize, "a preset file");
}

Outcome PresetBytesReader::readExactly (const juce::File& file, size_t expectedSize, const juce::String& kind)
{
    juce::MemoryBlock buffer (expectedSize + 1);
    size_t got = 0;

   #if JUCE_WINDOWS
    if (! file.exists())       return refuse (file, Refusal::missing, kind, expectedSize);
    if (file.isDirectory())    return refuse (file, Refusal::folder, kind, expectedSize);

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return refuse (file, Refusal::unreadable, kind, expectedSize, 0, in.getStatus().getErrorMessage());

    if (const auto size = in.getTotalLength(); size != (juce::int64) expectedSize)
        return refuse (file, Refusal::wrongSize, kind, expectedSize, size);

    got = (size_t) in.read (buffer.getData(), buffer.getSize());
   #else
    // Opened without blocking and checked on the open descriptor, so a pipe
    // or a device named like a preset can neither hang the reader nor be read.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? refuse (file, Refusal::missing, kind, expectedSize)
                               : refuse (file, Refusal::unreadable, kind, expectedSize, 0, std::strerror (errno));

    struct stat st {};
    if (::fstat (fd, &st) != 0 || ! S_ISREG (st.st_mode))
    {
        ::close (fd);
        return refuse (file, S_ISDIR (st.st_mode) ? Refusal::folder : Refusal::notRegular, kind, expectedSize);
    }

    if ((size_t) st.st_size != expectedSize)
    {
        ::close (fd);
        return refuse (file, Refusal::wrongSize, kind, expectedSize, (juce::int64) st.st_size);
    }

    // One byte more than expected is asked for, so a file that grew since its
    // size was taken is refused rather than cut. A regular file gives all it
    // has up to the amount asked, so a short read that reaches the expected
    // size is the end of the file.
    auto* bytes = static_cast<char*> (buffer.getData());
    for (;;)
    {
        const auto n = ::read (fd, bytes + got, buffer.getSize() - got);
        if (n > 0)                      { got += (size_t) n; if (got >= expectedSize) break; continue; }
        if (n < 0 && errno == EINTR)    continue;
        break;
    }
    ::close (fd);
   #endif

    if (got != expectedSize)
        return refuse (file, Refusal::wrongSize, kind, expectedSize, (juce::int64) got);

    Outcome outcome;
    buffer.setSize (expectedSize);
    outcome.bytes = std::move (buffer);
    outcome.size = (juce::int64) expectedSize;
    return outcome;
}
