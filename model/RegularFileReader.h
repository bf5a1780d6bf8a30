#pragma once

#include <juce_core/juce_core.h>

/** Reads a whole file that a user, a folder or another program hands us,
    when it is a regular file of at most a given size (a symbolic link is
    followed to one). A pipe, a device, a folder or a link to /dev/zero is
    refused without being read, and nothing ever waits for a writer: reading
    such a path with JUCE's streams would hang on a pipe or read without end.

    Any thread; nothing is shared between calls. PresetFile builds its checks
    of a preset on this. */
class RegularFileReader
{
public:
    enum class Problem
    {
        none,
        missing,           ///< nothing at that path, or a dangling link
        notARegularFile,   ///< a folder, pipe, device or socket
        unreadable,        ///< there, but opening or reading it failed (permissions, I/O)
        tooLarge           ///< more bytes than allowed
    };

    struct Contents
    {
        Problem problem = Problem::none;

        /** What the path is when it is not a regular file ("a folder", "a pipe",
            "a device", or empty for anything else), or the system's reason
            when it could not be read. */
        juce::String detail;

        juce::int64 fileSize = 0;   ///< the size found, also when it is too large
        juce::MemoryBlock bytes;    ///< the whole file; empty when refused

        bool isOk() const noexcept  { return problem == Problem::none; }

        /** Why the file was refused, to follow "... because" in a message
            ("it is a pipe, not a file"); empty when it was read or is
            missing. `limit` names the size allowed ("256 kB"). */
        juce::String describeProblem (const juce::String& limit) const;
    };

    static Contents read (const juce::File& file, size_t maximumBytes);
};
