#include "editor/PanelPreferences.h"
#include "model/PreferenceTable.h"

PanelPreferences::PanelPreferences (PluginAudioProcessor* p) : processor (p)
{
    juce::ignoreUnused (processor);
}

void PanelPreferences::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF26262B));
}

void PanelPreferences::recallSettingsFromPrefs()
{
    // Nothing shows a setting yet.
}

juce::ValueTree PanelPreferences::createValueTreeFromCsvBinary (const void* data, int sizeInBytes)
{
    return PreferenceTable::createValueTreeFromCsvBinary (data, sizeInBytes);
}
