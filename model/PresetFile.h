#pragma once

#include <juce_core/juce_core.h>

/** The one way to read a preset file ("*.syx": one 381-byte preset message)
    that a user, the library or the bank folder hands us.

    It reads only a regular file (a symbolic link is followed to one), never
    more than a preset's size, and never waits: a pipe, a device, a folder or
    a link to /dev/zero is refused without being read. What it returns is a
    preset's exact bytes or the reason it refused them, as a sentence for the
    user. The bytes are framed as every preset message of the instrument is,
    F0 04 08 ... F7; the command byte is not checked, so a stored-preset dump
    saved as it came reads like a preset file.

        const auto read = PresetFile::read (file);
        if (read.isOk())
            record.fillPresetFromMemory (read.bytes);
        else
            Alerts::show (PresetFile::refusalTitle, read.reason);

    Any thread; nothing is shared between calls. */
class PresetFile
{
public:
    enum class Problem
    {
        none,
        missing,           ///< nothing at that path, or a dangling link
        notARegularFile,   ///< a folder, pipe, device or socket
        unreadable,        ///< there, but opening or reading it failed (permissions, I/O)
        wrongSize,         ///< not exactly 381 bytes (an empty file too)
        notAPreset         ///< 381 bytes, but not framed F0 04 08 ... F7
    };

    struct Contents
    {
        Problem problem = Problem::none;
        juce::String reason;        ///< why it was refused; empty when read
        juce::MemoryBlock bytes;    ///< the 381 bytes; empty when refused

        bool isOk() const noexcept  { return problem == Problem::none; }
    };

    static Contents read (const juce::File& file);

    /** The title of the alert that tells the user a preset file was refused. */
    static constexpr const char* refusalTitle = "Could not load the preset";
};
