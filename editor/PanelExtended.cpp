#include "editor/PanelExtended.h"

PanelExtended::PanelExtended (PluginAudioProcessor* p) : processor (p)
{
    juce::ignoreUnused (processor);
}

void PanelExtended::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF1E1E22));
}
