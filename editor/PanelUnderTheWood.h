#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginAudioProcessor;

/** The under-the-hood sound page. For now it only shows its ground; its knobs come later. */
class PanelUnderTheWood : public juce::Component
{
public:
    explicit PanelUnderTheWood (PluginAudioProcessor* processor);

    void paint (juce::Graphics&) override;

private:
    PluginAudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelUnderTheWood)
};
