#include "librarian/PanelLibrarian.h"

PanelLibrarian::PanelLibrarian (PluginAudioProcessor* p) : processor (p)
{
    juce::ignoreUnused (processor);
}

void PanelLibrarian::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF202428));
}

void PanelLibrarian::fadeInAndShow()
{
    setVisible (true);
    toFront (false);
}

void PanelLibrarian::fadeOutAndHide()
{
    setVisible (false);
}
