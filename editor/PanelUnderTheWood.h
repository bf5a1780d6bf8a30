#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Chickenheadbig3_LookAndFeel.h"
#include "editor/Chickenheadbig8_LookAndFeel.h"
#include "editor/KnobBBig_LookAndFeel.h"
#include "editor/MidiLed.h"
#include "editor/ArtworkStore.h"

class PluginAudioProcessor;

/** The under-the-hood sound page: the less frequent sound parameters as big
    knobs, pointer knobs, switches and the LFO clock divider box. Controls are
    named after their parameters and bound by the editor; the page itself
    only steps the clock divider with its two arrows. */
class PanelUnderTheWood : public juce::Component,
                          public juce::ComboBox::Listener,
                          public juce::Slider::Listener,
                          public juce::Button::Listener
{
public:
    /** The page keeps no hold on the model; it reads only the link target from it. */
    explicit PanelUnderTheWood (PluginAudioProcessor* processor);
    ~PanelUnderTheWood() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void sliderValueChanged (juce::Slider*) override {}
    void buttonClicked (juce::Button*) override;

private:
    KnobBBig_LookAndFeel knobBBigLook;
    Chickenheadbig3_LookAndFeel chickenheadBig3Look;
    Chickenheadbig8_LookAndFeel chickenheadBig8Look;

public:
    // In stacking order; the editor's poll visits them in this order too.
    std::unique_ptr<juce::ComboBox> LFOClockDivider;
    std::unique_ptr<juce::Slider> VCO2BeatFrequency;
    std::unique_ptr<juce::ImageButton> LFOMIDISync;
    std::unique_ptr<juce::ImageButton> LFOKBTrigger;
    std::unique_ptr<juce::ImageButton> VCOReset;
    std::unique_ptr<juce::ImageButton> LegatoGlide;
    std::unique_ptr<juce::Slider> FilterKBAmount;
    std::unique_ptr<juce::Slider> FilterVelocitySens;
    std::unique_ptr<juce::Slider> VolumeVelocitySens;
    std::unique_ptr<juce::Slider> ExtInputLevel;
    std::unique_ptr<juce::Slider> GlideType;
    std::unique_ptr<juce::Slider> KeyPriority;
    std::unique_ptr<juce::Slider> TriggerMode;
    std::unique_ptr<juce::Slider> BendUpAmount;
    std::unique_ptr<juce::Slider> BendDownAmount;
    std::unique_ptr<MidiLed> midiOutLed;
    std::unique_ptr<MidiLed> midiInLed;
    std::unique_ptr<juce::HyperlinkButton> webLinkButton;
    std::unique_ptr<juce::ImageButton> clockDividerDownButton;
    std::unique_ptr<juce::ImageButton> clockDividerUpButton;

private:
    ArtworkStore::Picture backgroundImage;   // taken when the page is first drawn

    /** Every control with its row in the layout table, for resized(). */
    std::vector<std::pair<juce::Component*, const char*>> placedControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelUnderTheWood)
};
