/*
 * Main sound page: knobs, square switches and MIDI LEDs are created through SoundPageControls and
 * placed by name from MainPageLayout. After the first size, shared conventions are applied and the
 * two big knob looks are chosen by each slider's laid-out size. Two unnamed routing knobs edit no
 * parameter themselves. Each forwards its value to a filter or volume envelope slider, chosen on
 * every change by the Release switch and the stored RELEASE_MODE.
 */
#include "editor/PanelSorvanta.h"
#include "editor/ArtworkStore.h"
#include "editor/MainPageLayout.h"
#include "editor/MakerLink.h"
#include "editor/SoundPageControls.h"
#include "model/PluginAudioProcessor.h"

#include <BinaryData.h>

namespace
{
    // Every switch on this page uses the same big square off and on images.
    std::unique_ptr<juce::ImageButton> makeSwitch (const char* parameterName, juce::Button::Listener* listener)
    {
        return SoundPageControls::makeSwitch (parameterName, listener,
                                              ArtworkStore::get (BinaryData::switchsquarebigOff_png, BinaryData::switchsquarebigOff_pngSize),
                                              ArtworkStore::get (BinaryData::switchsquarebigOn_png, BinaryData::switchsquarebigOn_pngSize));
    }
}

PanelSorvanta::PanelSorvanta (PluginAudioProcessor* p) : processor (p)
{
    // paint() covers every pixel: the sound pages beneath this one, stacked
    // under it, then need no painting (nor their pictures decoding).
    setOpaque (true);

    // Same pattern as on the preferences page: ownership to the member, child in creation order,
    // and a layout name recorded for resized().
    auto place = [this] (auto& member, auto created, const char* layoutName)
    {
        member = std::move (created);
        addAndMakeVisible (*member);
        placedControls.emplace_back (member.get(), layoutName);
    };

    place (spareLed, std::make_unique<MidiLed>(), "spareLed");
    place (VCO2Frequency, SoundPageControls::makeKnob ("VCO2Frequency", this), "VCO2Frequency");
    place (FilterCutoffFreq, SoundPageControls::makeKnob ("FilterCutoffFreq", this), "FilterCutoffFreq");
    place (FilterEGAttack, SoundPageControls::makeKnob ("FilterEGAttack", this), "FilterEGAttack");
    place (Glide, makeSwitch ("Glide", this), "Glide");
    place (FilterEGDecay, SoundPageControls::makeKnob ("FilterEGDecay", this), "FilterEGDecay");
    place (FilterEGSustain, SoundPageControls::makeKnob ("FilterEGSustain", this), "FilterEGSustain");
    place (FilterEGRelease, SoundPageControls::makeKnob ("FilterEGRelease", this), "FilterEGRelease");
    place (VolumeEGAttack, SoundPageControls::makeKnob ("VolumeEGAttack", this), "VolumeEGAttack");
    place (VolumeEGDecay, SoundPageControls::makeKnob ("VolumeEGDecay", this), "VolumeEGDecay");
    place (VolumeEGSustain, SoundPageControls::makeKnob ("VolumeEGSustain", this), "VolumeEGSustain");
    place (VolumeEGRelease, SoundPageControls::makeKnob ("VolumeEGRelease", this), "VolumeEGRelease");
    place (VCO1Level, SoundPageControls::makeKnob ("VCO1Level", this), "VCO1Level");
    place (VCO2Level, SoundPageControls::makeKnob ("VCO2Level", this), "VCO2Level");
    place (FilterResonance, SoundPageControls::makeKnob ("FilterResonance", this), "FilterResonance");
    place (FilterEGAmount, SoundPageControls::makeKnob ("FilterEGAmount", this), "FilterEGAmount");
    place (LFORate, SoundPageControls::makeKnob ("LFORate", this), "LFORate");
    place (PitchLFOAmount, SoundPageControls::makeKnob ("PitchLFOAmount", this), "PitchLFOAmount");
    place (OutputLevel, SoundPageControls::makeKnob ("OutputLevel", this), "OutputLevel");
    place (GlideRate, SoundPageControls::makeKnob ("GlideRate", this), "GlideRate");
    place (Release, makeSwitch ("Release", this), "Release");
    place (VCO1Waveform, makeSwitch ("VCO1Waveform", this), "VCO1Waveform");
    place (VCO2Waveform, makeSwitch ("VCO2Waveform", this), "VCO2Waveform");
    place (FilterLFOAmount, SoundPageControls::makeKnob ("FilterLFOAmount", this), "FilterLFOAmount");
    place (midiOutLed, std::make_unique<MidiLed>(), "midiOutLed");
    place (midiInLed, std::make_unique<MidiLed>(), "midiInLed");
    // The routing knobs carry no name: they stand for whichever envelope
    // slider they are routed to, never for a parameter of their own.
    place (filterDecayReleaseKnob, SoundPageControls::makeKnob ("", this), "filterDecayReleaseKnob");
    place (volumeDecayReleaseKnob, SoundPageControls::makeKnob ("", this), "volumeDecayReleaseKnob");

    // Guards against a null processor here only; getRoutingTarget dereferences it without a check.
    place (webLinkButton, makeMakerLinkButton (processor != nullptr ? processor->properties.get() : nullptr), "webLinkButton");

    backgroundImage = ArtworkStore::Picture (BinaryData::mainpage_back_png, BinaryData::mainpage_back_pngSize);

    // A first size lays the controls out, so their looks can be chosen by size.
    setSize (600, 400);

    SoundPageControls::applyConventions (*this);

    for (auto* child : getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
        {
            // Width and height are packed into one key, e.g. 122x132 becomes 122132. Sliders of
            // any other size keep their default look.
            const auto size = slider->getBounds().getWidth() * 1000 + slider->getBounds().getHeight();
            if (size == 122 * 1000 + 132)
                slider->setLookAndFeel (&knobABigLook);
            else if (size == 100 * 1000 + 106)
                slider->setLookAndFeel (&knobBBigLook);
        }
    }
}

PanelSorvanta::~PanelSorvanta()
{
    // The destructor body runs before members such as knobABigLook are destroyed, so whatever
    // detachLooks does happens while those looks still exist.
    SoundPageControls::detachLooks (*this);
}

void PanelSorvanta::paint (juce::Graphics& g)
{
    // White covers any pixels the picture leaves uncovered, as setOpaque(true) requires.
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    // The picture is drawn for the whole window; the page starts below its bar.
    const auto& background = backgroundImage.get();
    // The stretched 880x620 picture is shifted up 76 pixels so only the part below the bar falls
    // on the page.
    g.drawImage (background, 0, -76, 880, 620, 0, 0, background.getWidth(), background.getHeight());
}

void PanelSorvanta::resized()
{
    for (const auto& [component, layoutName] : placedControls)
    {
        // Every placed control must have a row under its name in MainPageLayout.
        const auto& row = MainPageLayout::control (layoutName);
        component->setBounds (row.x, row.y, row.width, row.height);
    }
}

juce::Slider* PanelSorvanta::getRoutingTarget (const juce::Slider* routingKnob) const
{
    // Release is edited only when the switch is on and RELEASE_MODE is 1. With the switch on but
    // RELEASE_MODE 0, the knobs still edit the decay sliders.
    const bool editsRelease = Release->getToggleState()
                              && processor->properties->getIntValue ("RELEASE_MODE", 0) == 1;

    if (routingKnob == filterDecayReleaseKnob.get())
        return editsRelease ? FilterEGRelease.get() : FilterEGDecay.get();
    if (routingKnob == volumeDecayReleaseKnob.get())
        return editsRelease ? VolumeEGRelease.get() : VolumeEGDecay.get();
    // Any slider other than the two routing knobs has no target.
    return nullptr;
}

// Every knob on the page reports here. Those with no routing target do nothing, and
// sendNotificationSync makes the target's listeners run before this returns.
void PanelSorvanta::sliderValueChanged (juce::Slider* slider)
{
    // The hidden slider's own listeners, the editor among them, send the value.
    if (auto* target = getRoutingTarget (slider))
        target->setValue (slider->getValue(), juce::sendNotificationSync);
}
