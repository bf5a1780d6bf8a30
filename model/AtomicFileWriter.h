#pragma once

#include <juce_core/juce_core.h>

/** Replaces a user's file without ever leaving it truncated: the bytes go to a
    temporary file in the same folder, which is flushed to disk and then moved
    over the target. On any failure the target keeps its old content. */
class AtomicFileWriter
{
public:
    static bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);
    static bool replaceWithText (const juce::File& target, const juce::String& text);
};
