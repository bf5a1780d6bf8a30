/*
 * Reads a preset file through RegularFileReader, capped at one preset's size, then requires the
 * exact size and the F0 04 08 … F7 framing. Each refusal becomes a sentence for the user that
 * begins with the quoted full path.
 */
#include "model/PresetFile.h"
#include "model/RegularFileReader.h"
#include "model/SysexReader.h"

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

    // "byte" is singular only for exactly one; an empty file gives "holds 0 bytes", followed by
    // presetSize.
    PresetFile::Contents wrongSize (const juce::File& file, juce::int64 size)
    {
        return refuse (Problem::wrongSize, file,
                       "is not a preset file: it holds " + juce::String (size) + (size == 1 ? " byte" : " bytes")
                           + ", a preset file holds " + juce::String ((int) presetSize) + ".");
    }
}

PresetFile::Contents PresetFile::read (const juce::File& file)
{
    // The cap stops a large file from being read much past one extra byte; it comes back as
    // tooLarge with the size that was found.
    auto read = RegularFileReader::read (file, presetSize);

    switch (read.problem)
    {
        case RegularFileReader::Problem::none:
            break;

        case RegularFileReader::Problem::missing:
            return refuse (Problem::missing, file, "does not exist.");

        case RegularFileReader::Problem::notARegularFile:
            return refuse (Problem::notARegularFile, file, read.detail.isEmpty() ? juce::String ("is not a regular file.")
                                                                                 : "is " + read.detail + ", not a preset file.");

        case RegularFileReader::Problem::unreadable:
            return refuse (Problem::unreadable, file, "could not be read (" + read.detail + ").");

        case RegularFileReader::Problem::tooLarge:
            return wrongSize (file, read.fileSize);
    }

    // A shorter file comes back from the reader with no problem, so the exact size has to be
    // checked here.
    if (read.bytes.getSize() != presetSize)
        return wrongSize (file, (juce::int64) read.bytes.getSize());

    const auto* b = static_cast<const juce::uint8*> (read.bytes.getData());
    // Only the first three bytes and the last byte are checked; nothing between them is.
    if (b[0] != 0xF0 || b[1] != 0x04 || b[2] != 0x08 || b[presetSize - 1] != 0xF7)
        return refuse (Problem::notAPreset, file, "is not a preset file: it is not a preset message of the instrument.");

    PresetFile::Contents c;
    c.bytes = std::move (read.bytes);
    return c;
}
