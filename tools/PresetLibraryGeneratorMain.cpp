// Fills a folder with generated presets for measuring a large library
// (scripts/measure-performance.sh); the library benchmark uses the same ones:
//
//   SorvantaPresetLibraryGenerator FOLDER COUNT

#include "tools/PresetLibraryGenerator.h"

#include <iostream>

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
