#pragma once

#include "model/SysexReader.h"

#include <juce_core/juce_core.h>

/** Writes `count` presets into the folder, as the benchmarks' libraries hold
    them: "Pad 0", "Bass 1" ... with eight kinds of name, 32 categories and
    parameter words that differ from preset to preset. */
inline void writeGeneratedPresets (const juce::File& folder, int count)
{
    folder.createDirectory();
    const char* words[] = { "Pad", "Bass", "Lead", "Brass", "Keys", "Pluck", "Drone", "Sweep" };

    for (int i = 0; i < count; ++i)
    {
        SysexReader record;
        for (int w = 18; w < 83; ++w)
            record.setWord (w, (juce::uint16) ((w * 97 + i * 31) % 16384));
        record.setPresetName (juce::String (words[i % 8]) + " " + juce::String (i));
        record.setPresetCategory (i % 32);
        record.fillMemoryFromPreset();
        folder.getChildFile (record.getPresetName() + ".syx")
              .replaceWithData (record.getSysexBlock().getData(), record.getSysexBlock().getSize());
    }
}
