#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Chickenheadsmall3_LookAndFeel.h"
#include "editor/KnobASmall_LookAndFeel.h"
#include "editor/KnobBSmall_LookAndFeel.h"
#include "editor/MidiLed.h"
#include "editor/ArtworkStore.h"

class PluginAudioProcessor;

/** The extended sound page: nearly the whole sound as small knobs, pointer
    knobs and switches. Controls are named after their parameters and bound
    by the editor; the page itself keeps decay and release of each envelope
    together while the instrument links them, marks them as linked, and
    steps the clock divider with its two arrows. */
class PanelExtended : public juce::Component,
                      public juce::ComboBox::Listener,
                      public juce::Slider::Listener,
                      public juce::Button::Listener
{
public:
    explicit PanelExtended (PluginAudioProcessor* processor);
    ~PanelExtended() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

    /** True while the instrument's release mode links decay and release:
        RELEASE_MODE 0, empty or absent. Read anew on every call. */
    bool isReleaseLinked() const;

private:
    PluginAudioProcessor* processor;

    KnobASmall_LookAndFeel knobASmallLook;
    KnobBSmall_LookAndFeel knobBSmallLook;
    Chickenheadsmall3_LookAndFeel chickenheadSmall3Look;

    juce::Image linkedOverlayImage;

public:
    // In stacking order; the editor's poll visits them in this order too.
    std::unique_ptr<juce::ComboBox> LFOClockDivider;
    std::unique_ptr<juce::Slider> VolumeVelocitySens;
    std::unique_ptr<juce::Slider> VCO2Frequency;
    std::unique_ptr<juce::Slider> VCO2BeatFrequency;
    std::unique_ptr<juce::Slider> FilterEGAttack;
    std::unique_ptr<juce::Slider> FilterEGDecay;
    std::unique_ptr<juce::Slider> FilterEGSustain;
    std::unique_ptr<juce::Slider> FilterEGRelease;
    std::unique_ptr<juce::Slider> VolumeEGAttack;
    std::unique_ptr<juce::Slider> VolumeEGDecay;
    std::unique_ptr<juce::Slider> VolumeEGSustain;
    std::unique_ptr<juce::Slider> VolumeEGRelease;
    std::unique_ptr<juce::Slider> OutputLevel;
    std::unique_ptr<juce::Slider> KeyPriority;
    std::unique_ptr<juce::Slider> BendUpAmount;
    std::unique_ptr<juce::Slider> BendDownAmount;
    std::unique_ptr<juce::Slider> FilterKBAmount;
    std::unique_ptr<juce::Slider> FilterVelocitySens;
    std::unique_ptr<juce::Slider> FilterResonance;
    std::unique_ptr<juce::Slider> FilterEGAmount;
    std::unique_ptr<juce::Slider> VCO1Level;
    std::unique_ptr<juce::Slider> VCO2Level;
    std::unique_ptr<juce::ImageButton> VCO1Waveform;
    std::unique_ptr<juce::ImageButton> VCO2Waveform;
    std::unique_ptr<juce::ImageButton> VCOReset;
    std::unique_ptr<juce::ImageButton> Glide;
    std::unique_ptr<juce::ImageButton> LegatoGlide;
    std::unique_ptr<juce::Slider> GlideType;
    std::unique_ptr<juce::Slider> GlideRate;
    std::unique_ptr<juce::ImageButton> LFOMIDISync;
    std::unique_ptr<juce::ImageButton> LFOKBTrigger;
    std::unique_ptr<juce::ImageButton> clockDividerUpButton;
    std::unique_ptr<juce::ImageButton> clockDividerDownButton;
    std::unique_ptr<juce::Slider> FilterCutoffFreq;
    std::unique_ptr<juce::Slider> LFORate;
    std::unique_ptr<juce::Slider> PitchLFOAmount;
    std::unique_ptr<juce::Slider> FilterLFOAmount;
    std::unique_ptr<juce::Slider> ExtInputLevel;
    std::unique_ptr<MidiLed> midiOutLed;
    std::unique_ptr<MidiLed> midiInLed;
    std::unique_ptr<juce::Slider> TriggerMode;
    std::unique_ptr<juce::HyperlinkButton> webLinkButton;

private:
    ArtworkStore::Picture backgroundImage;   // taken when the page is first drawn

    /** Every control with its row in the layout table, for resized(). */
    std::vector<std::pair<juce::Component*, const char*>> placedControls;

    /** The other half of a linked decay/release pair; null for any other slider. */
    juce::Slider* linkedPartner (const juce::Slider*) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelExtended)
};
