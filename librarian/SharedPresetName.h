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

    /** The names of the presets of one share, in their order: each as
        forFile gives it, but never one that an earlier preset of the share
        already has (compared without regard to case, as some servers store
        them), since the service would keep only the last file of a name and
        two links would serve it. A repeated name gets "_2", "_3" ... after
        its reduced name: a/P0.syx and b/P0.syx become P0-3Jun2025.syx and
        P0_2-3Jun2025.syx. */
    static juce::StringArray forShare (const juce::Array<juce::File>& presetFiles, juce::Time sharedOn);

    /** The file name without its extension: spaces and dots become "_", any
        other character but ASCII letters, digits and "_" is dropped. A name
        left without a letter or digit (one written in another alphabet)
        becomes fallbackName. */
    static juce::String legalName (const juce::File& presetFile);

    static constexpr const char* fallbackName = "Preset";

    /** Day, English month abbreviation and year without spaces: 3Jun2025. */
    static juce::String dateText (juce::Time date);
};
