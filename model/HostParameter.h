#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginAudioProcessor;

/** One row of the parameter table as the host sees it: name, value, text and
    changes all go to the model, which keeps the only copy of the value. */
class HostParameter : public juce::AudioProcessorParameter
{
public:
    HostParameter (PluginAudioProcessor& model, int index);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

private:
    PluginAudioProcessor& model;
    const int index;
};
