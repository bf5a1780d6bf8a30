#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/KnobABig_LookAndFeel.h"
#include "editor/KnobBBig_LookAndFeel.h"
#include "editor/MidiLed.h"
#include "editor/ArtworkStore.h"

class PluginAudioProcessor;

/** The main sound page: the everyday controls as big knobs and square
    switches. Controls are named after their parameters and bound by the
    editor; the page itself only routes its two decay/release knobs onto the
    hidden envelope sliders. */
class PanelSorvanta : public juce::Component,
                      public juce::Slider::Listener,
                      public juce::Button::Listener
{
public:
    explicit PanelSorvanta (PluginAudioProcessor* processor);
    ~PanelSorvanta() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override {}

    /** The envelope slider a routing knob edits now: release only while the
        Release switch is on and the instrument keeps decay and release apart. */
    juce::Slider* getRoutingTarget (const juce::Slider* routingKnob) const;

private:
    PluginAudioProcessor* processor;

    KnobBBig_LookAndFeel knobBBigLook;
    KnobABig_LookAndFeel knobABigLook;

public:
    // In stacking order; the editor's poll visits them in this order too.
    std::unique_ptr<MidiLed> spareLed;
    std::unique_ptr<juce::Slider> VCO2Frequency;
    std::unique_ptr<juce::Slider> FilterCutoffFreq;
    std::unique_ptr<juce::Slider> FilterEGAttack;
    std::unique_ptr<juce::ImageButton> Glide;
    std::unique_ptr<juce::Slider> FilterEGDecay;
    std::unique_ptr<juce::Slider> FilterEGSustain;
    std::unique_ptr<juce::Slider> FilterEGRelease;
    std::unique_ptr<juce::Slider> VolumeEGAttack;
    std::unique_ptr<juce::Slider> VolumeEGDecay;
    std::unique_ptr<juce::Slider> VolumeEGSustain;
    std::unique_ptr<juce::Slider> VolumeEGRelease;
    std::unique_ptr<juce::Slider> VCO1Level;
    std::unique_ptr<juce::Slider> VCO2Level;
    std::unique_ptr<juce::Slider> FilterResonance;
    std::unique_ptr<juce::Slider> FilterEGAmount;
    std::unique_ptr<juce::Slider> LFORate;
    std::unique_ptr<juce::Slider> PitchLFOAmount;
    std::unique_ptr<juce::Slider> OutputLevel;
    std::unique_ptr<juce::Slider> GlideRate;
    std::unique_ptr<juce::ImageButton> Release;
    std::unique_ptr<juce::ImageButton> VCO1Waveform;
    std::unique_ptr<juce::ImageButton> VCO2Waveform;
    std::unique_ptr<juce::Slider> FilterLFOAmount;
    std::unique_ptr<MidiLed> midiOutLed;
    std::unique_ptr<MidiLed> midiInLed;
    std::unique_ptr<juce::Slider> filterDecayReleaseKnob;
    std::unique_ptr<juce::Slider> volumeDecayReleaseKnob;
    std::unique_ptr<juce::HyperlinkButton> webLinkButton;

private:
    ArtworkStore::Picture backgroundImage;   // taken when the page is first drawn

    /** Every control with its row in the layout table, for resized(). */
    std::vector<std::pair<juce::Component*, const char*>> placedControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelSorvanta)
};
