#pragma once

#include <juce_core/juce_core.h>

/** Reads the bytes of one preset file for the librarian. Only a regular file
    of exactly the preset size is accepted; anything else comes back with a
    sentence saying why, so no caller ever parses or sends a file that is not
    a preset. Nothing beyond one byte more than the expected size is read. */
class PresetBytesReader
{
public:
    enum class Refusal
    {
        none,
        missing,      // nothing of that name exists
        folder,
        notRegular,   // a pipe, a device, ...
        unreadable,
        wrongSize
    };

    struct Outcome
    {
        juce::MemoryBlock bytes;          // the file's bytes when accepted, empty otherwise
        Refusal refusal = Refusal::none;
        juce::int64 size = 0;             // the size found (wrongSize)
        juce::String problem;             // a sentence naming the file; empty when accepted

        bool isOk() const noexcept   { return refusal == Refusal::none; }
    };

    static Outcome read (const juce::File& file);

    /** The same rule for another kind of file of a fixed size: `kind` names
        it in the problem text ("a bank file"). */
    static Outcome readExactly (const juce::File& file, size_t size, const juce::String& kind);
};
