#include "tools/PresetLibraryGenerator.h"

#include "model/SysexReader.h"

bool PresetLibraryGenerator::fill (const juce::File& folder, int count)
{
    if (! folder.createDirectory())
        return false;

    const char* words[] = { "Pad", "Bass", "Lead", "Brass", "Keys", "Pluck", "Drone", "Sweep" };
    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

    for (int i = 0; i < count; ++i)
    {
        SysexReader record;
        for (int w = 18; w < 83; ++w)
            record.setWord (w, (juce::uint16) ((w * 97 + i * 31) % 16384));
        record.setPresetName (juce::String (words[i % 8]) + " " + juce::String (i));
        record.setPresetCategory (i % 32);
        record.fillMemoryFromPreset();

        const auto file = folder.getChildFile (record.getPresetName() + ".syx");
        if (! file.replaceWithData (record.getSysexBlock().getData(), record.getSysexBlock().getSize()))
            return false;
        file.setLastModificationTime (anHourAgo);
    }
    return true;
}
