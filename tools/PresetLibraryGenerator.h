#pragma once

#include <juce_core/juce_core.h>

/** A folder of generated presets, for measuring a large library: "Pad 0",
    "Bass 1", ... in 32 categories, each a valid 381-byte preset. Their times
    are set an hour back: the scanner reads files younger than its settling
    time again at every listing, which a real library's files never are. */
class PresetLibraryGenerator
{
public:
    /** Writes `count` presets into the folder (made when missing); false
        when one cannot be written. */
    static bool fill (const juce::File& folder, int count);
};
