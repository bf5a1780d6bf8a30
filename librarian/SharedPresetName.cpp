#include "librarian/SharedPresetName.h"

juce::String SharedPresetName::forFile (const juce::File& presetFile, juce::Time sharedOn)
{
    return legalName (presetFile) + "-" + dateText (sharedOn) + presetFile.getFileExtension();
}

juce::String SharedPresetName::legalName (const juce::File& presetFile)
{
    const auto reduced = presetFile.getFileNameWithoutExtension()
                             .replaceCharacters (" .", "__")
                             .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789");
    return juce::File::createLegalFileName (reduced);
}

juce::String SharedPresetName::dateText (juce::Time date)
{
    return date.toString (true, false).removeCharacters (" ");
}
