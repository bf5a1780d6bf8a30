#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/PluginAudioProcessor.h"

/** The standalone window's content: one instrument model without an audio
    host, and the editor it creates. */
class MainComponent : public juce::Component
{
public:
    /** With useSimulatorWhenNoPortsSaved, a first start without saved MIDI
        ports plays to the simulated instrument, so the editor works at once. */
    explicit MainComponent (bool useSimulatorWhenNoPortsSaved = false);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    PluginAudioProcessor& getModel() noexcept               { return model; }
    juce::AudioProcessorEditor* getEditor() const noexcept  { return editor.get(); }

private:
    void openSimulatorWhereNoPortIsSaved();

    PluginAudioProcessor model { PluginAudioProcessor::Flavour::standalone };
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
