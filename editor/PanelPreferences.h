#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/NumSlider.h"
#include "editor/PreferencesComboboxe.h"
#include "editor/SpacedCommandQueue.h"
#include "editor/ArtworkStore.h"

class PluginAudioProcessor;

/** The preferences page: MIDI ports, the editor's own options, the
    instrument's CV mapping, calibration and restore commands, and one box per
    row of the embedded preference table for the instrument's global
    settings. A global setting's value is the position of its item in the
    row's list; its box gives item k the id k + 1.

    Every change sends its command to the instrument and asks for the
    instrument's settings again; the replies refresh the page through
    recallSettingsFromPrefs, so the boxes show what the instrument holds. */
class PanelPreferences : public juce::Component,
                         public juce::ComboBox::Listener,
                         public juce::Button::Listener
{
public:
    explicit PanelPreferences (PluginAudioProcessor* processor);
    ~PanelPreferences() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    static juce::ValueTree createValueTreeFromCsvBinary (const void* data, int sizeInBytes);

    /** Builds one box per ComboBox row of the preference tree, in a column. */
    void addPreferencesFromTree();

    /** Shows the settings file's values again (after the instrument replied).
        Message thread, or under the message-manager lock. */
    void recallSettingsFromPrefs();

    /** The box of a preference-table row, or nullptr. */
    juce::ComboBox* getGlobalSettingBox (const juce::String& name) const;

    /** The time the instrument is given to take in a CV-mapping or restore
        command before the requests that follow it. */
    static constexpr int commandSpacingMs = 10;

private:
    void sendCvMapping (const juce::String& frameWithPlaceholder, const juce::String& description);
    void requestGlobalAndCvMapping();
    int cvMappingParameterNumber (const juce::String& description) const;

    PluginAudioProcessor* processor;
    juce::ValueTree preferencesTree;
    juce::PropertiesFile* properties = nullptr;

    // Other kinds of table rows would fill these; the embedded table has none.
    juce::OwnedArray<juce::Label> preferenceLabels;
    juce::OwnedArray<juce::ComboBox> globalSettingBoxes;
    juce::OwnedArray<juce::ImageButton> preferenceImageButtons;
    juce::OwnedArray<juce::TextButton> preferenceTextButtons;
    juce::OwnedArray<juce::Slider> preferenceSliders;
    juce::OwnedArray<NumSlider> preferenceNumSliders;

public:
    // In creation and stacking order; the table boxes follow them.
    std::unique_ptr<juce::HyperlinkButton> hyperlinkButton;
    std::unique_ptr<juce::ComboBox> cvMappingBox1;
    std::unique_ptr<juce::ComboBox> cvMappingBox2;
    std::unique_ptr<juce::ComboBox> cvMappingBox3;
    std::unique_ptr<juce::Label> versionLabel;
    std::unique_ptr<juce::ComboBox> midiOutputBox;
    std::unique_ptr<juce::ComboBox> midiInputBox;
    std::unique_ptr<juce::Label> firmwareLabel;
    std::unique_ptr<juce::ComboBox> midiPortWarningsBox;
    std::unique_ptr<juce::ComboBox> echoMidiFromHostBox;
    std::unique_ptr<juce::Label> templateLabel;
    std::unique_ptr<juce::ComboBox> templateBox;
    std::unique_ptr<juce::ComboBox> knobBehaviorBox;
    std::unique_ptr<juce::ImageButton> noteCalibrationStartButton;
    std::unique_ptr<juce::ImageButton> noteCalibrationStopButton;
    std::unique_ptr<juce::ImageButton> pitchCv1VButton;
    std::unique_ptr<juce::ImageButton> pitchCv4VButton;
    std::unique_ptr<juce::ImageButton> restoreCvCalibrationButton;
    std::unique_ptr<juce::ImageButton> restoreCvMappingButton;
    std::unique_ptr<juce::ImageButton> restoreGlobalSettingsButton;
    std::unique_ptr<PreferencesComboboxe> comboTemplate;

private:
    ArtworkStore::Picture backgroundImage;   // taken when the page is first drawn

    /** Spaces the commands that need it without holding up the message thread. */
    SpacedCommandQueue commands;

    /** Every fixed control with its row in the layout table, for resized(). */
    std::vector<std::pair<juce::Component*, const char*>> placedControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelPreferences)
};
