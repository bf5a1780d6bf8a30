// Fills a folder with generated presets for measuring a large library
// (scripts/measure-performance.sh):
//
//   SorvantaPresetLibraryGenerator FOLDER COUNT
//
// The same presets as the library benchmark's (tests/LibraryBenchmark.cpp):
// "Pad 0", "Bass 1", ... in 32 categories, each a valid 381-byte preset.
// Their times are set an hour back: the scanner reads files younger than its
// settling time again at every listing, which a real library never is.

#include "model/SysexReader.h"

#include <juce_core/juce_core.h>

#include <iostream>

class PresetLibraryGenerator
{
public:
    static bool fill (const juce::File& folder, int count)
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
};

int main (int argc, char** argv)
{
    if (argc != 3 || juce::String (argv[2]).getIntValue() <= 0)
    {
        std::cerr << "usage: SorvantaPresetLibraryGenerator FOLDER COUNT\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! PresetLibraryGenerator::fill (folder, juce::String (argv[2]).getIntValue()))
    {
        std::cerr << "could not write the presets in " << folder.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
