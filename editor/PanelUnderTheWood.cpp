#include "editor/PanelUnderTheWood.h"

PanelUnderTheWood::PanelUnderTheWood (PluginAudioProcessor* p) : processor (p)
{
    juce::ignoreUnused (processor);
}

void PanelUnderTheWood::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF1E1E22));
}
