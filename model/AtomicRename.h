#pragma once

#include <juce_core/juce_core.h>

/** The two renames the librarian needs beyond "replace": a move that never
    replaces what is already at the target, and an exchange of two files in
    one step. Both are single operations of the file system where it has them
    (Linux, macOS), so no moment exists at which either name is missing or
    something is overwritten. */
class AtomicRename
{
public:
    enum class Outcome
    {
        done,
        targetExists,    // nothing moved: the target's name is taken
        acrossVolumes,   // nothing moved: the target lies on another volume
        unsupported,     // nothing moved: the file system cannot do this in one step
        failed           // nothing moved: another error (see the error text)
    };

    /** Moves a file or folder to `target` unless something of that name
        exists there. */
    static Outcome moveWithoutReplacing (const juce::File& source, const juce::File& target, juce::String* error = nullptr);

    /** Swaps the contents of two existing files: afterwards `a` holds what
        `b` held and the other way round. */
    static Outcome exchange (const juce::File& a, const juce::File& b, juce::String* error = nullptr);
};
