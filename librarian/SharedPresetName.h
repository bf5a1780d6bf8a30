#pragma once

#include <juce_core/juce_core.h>

/** The name a preset file is shared under: its name reduced to letters,
    digits and underscores, "-", the day's date and the file's own extension,
    so "My Bass 2.syx" shared on 3 June 2025 becomes My_Bass_2-3Jun2025.syx.
    The date keeps presets of the same name shared on different days apart on
    the service, and the reduced name is safe in a web address. */
class SharedPresetName
{
public:
    static juce::String forFile (const juce::File& presetFile, juce::Time sharedOn);

    /** The file name without its extension: spaces and dots become "_", any
        other character but ASCII letters, digits and "_" is dropped. */
    static juce::String legalName (const juce::File& presetFile);

    /** Day, English month abbreviation and year without spaces: 3Jun2025. */
    static juce::String dateText (juce::Time date);
};
