#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginAudioProcessor;

/** The preferences page. For now it only shows its ground; its port, global
    settings and command controls come later. */
class PanelPreferences : public juce::Component
{
public:
    explicit PanelPreferences (PluginAudioProcessor* processor);

    void paint (juce::Graphics&) override;

    /** Shows the settings file's values again (after the instrument replied). */
    void recallSettingsFromPrefs();

    static juce::ValueTree createValueTreeFromCsvBinary (const void* data, int sizeInBytes);

private:
    PluginAudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelPreferences)
};
