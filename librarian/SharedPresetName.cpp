/*
 * Builds the file names that presets are shared under, as legalName, "-", dateText and the file's
 * extension. forFile names one file. forShare names a whole share and appends "_2", "_3" and so on
 * to the reduced name until it differs, ignoring case, from every name given earlier in the same
 * share.
 */
#include "librarian/SharedPresetName.h"

namespace
{
    juce::String sharedName (const juce::String& legal, juce::Time sharedOn, const juce::File& presetFile)
    {
        // getFileExtension includes its leading dot, so no separator is added before it.
        return legal + "-" + SharedPresetName::dateText (sharedOn) + presetFile.getFileExtension();
    }
}

juce::String SharedPresetName::forFile (const juce::File& presetFile, juce::Time sharedOn)
{
    return sharedName (legalName (presetFile), sharedOn, presetFile);
}

juce::StringArray SharedPresetName::forShare (const juce::Array<juce::File>& presetFiles, juce::Time sharedOn)
{
    juce::StringArray names;
    for (const auto& preset : presetFiles)
    {
        const auto legal = legalName (preset);
        auto name = sharedName (legal, sharedOn, preset);

        // Two files both reduced to P0 get P0 and then P0_2; a third would try _2, find it taken,
        // and become P0_3.
        for (int n = 2; names.contains (name, true); ++n)
            name = sharedName (legal + "_" + juce::String (n), sharedOn, preset);

        names.add (name);
    }
    return names;
}

juce::String SharedPresetName::legalName (const juce::File& presetFile)
{
    // "My Bass.v1.syx" gives "My Bass.v1", then "My_Bass_v1"; accents and any characters outside
    // ASCII are dropped rather than replaced.
    const auto reduced = presetFile.getFileNameWithoutExtension()
                             .replaceCharacters (" .", "__")
                             .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789");

    // Without a letter or digit the name says nothing ("_" or nothing at all),
    // and every such preset of a day would share one name on the service.
    if (! reduced.containsAnyOf ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
        return fallbackName;

    return juce::File::createLegalFileName (reduced);
}

juce::String SharedPresetName::dateText (juce::Time date)
{
    // Only the date part is formatted, without the time, and the spaces between its parts are
    // removed.
    return date.toString (true, false).removeCharacters (" ");
}
