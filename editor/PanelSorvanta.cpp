#include "editor/PanelSorvanta.h"
#include "editor/MainPageLayout.h"
#include "editor/MakerLink.h"
#include "model/PluginAudioProcessor.h"

#include <BinaryData.h>

namespace
{
    std::unique_ptr<juce::Slider> makeKnob (const char* parameterName, juce::Slider::Listener* listener)
    {
        auto knob = std::make_unique<juce::Slider> (parameterName);
        knob->setRange (0.0, 1.0, 0.0);
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob->addListener (listener);
        return knob;
    }

    std::unique_ptr<juce::ImageButton> makeSwitch (const char* parameterName, juce::Button::Listener* listener)
    {
        auto button = std::make_unique<juce::ImageButton> (parameterName);
        button->setButtonText ("new button");
        button->addListener (listener);

        const auto off = juce::ImageCache::getFromMemory (BinaryData::switchsquarebigOff_png, BinaryData::switchsquarebigOff_pngSize);
        const auto on = juce::ImageCache::getFromMemory (BinaryData::switchsquarebigOn_png, BinaryData::switchsquarebigOn_pngSize);
        button->setImages (false, true, true,
                           off, 1.0f, juce::Colours::transparentBlack,
                           {}, 1.0f, juce::Colours::transparentBlack,
                           on, 1.0f, juce::Colours::transparentBlack,
                           0.0f);
        return button;
    }
}

PanelSorvanta::PanelSorvanta (PluginAudioProcessor* p) : processor (p)
{
    auto place = [this] (auto& member, auto created, const char* layoutName)
    {
        member = std::move (created);
        addAndMakeVisible (*member);
        placedControls.emplace_back (member.get(), layoutName);
    };

    place (spareLed, std::make_unique<MidiLed>(), "spareLed");
    place (VCO2Frequency, makeKnob ("VCO2Frequency", this), "VCO2Frequency");
    place (FilterCutoffFreq, makeKnob ("FilterCutoffFreq", this), "FilterCutoffFreq");
    place (FilterEGAttack, makeKnob ("FilterEGAttack", this), "FilterEGAttack");
    place (Glide, makeSwitch ("Glide", this), "Glide");
    place (FilterEGDecay, makeKnob ("FilterEGDecay", this), "FilterEGDecay");
    place (FilterEGSustain, makeKnob ("FilterEGSustain", this), "FilterEGSustain");
    place (FilterEGRelease, makeKnob ("FilterEGRelease", this), "FilterEGRelease");
    place (VolumeEGAttack, makeKnob ("VolumeEGAttack", this), "VolumeEGAttack");
    place (VolumeEGDecay, makeKnob ("VolumeEGDecay", this), "VolumeEGDecay");
    place (VolumeEGSustain, makeKnob ("VolumeEGSustain", this), "VolumeEGSustain");
    place (VolumeEGRelease, makeKnob ("VolumeEGRelease", this), "VolumeEGRelease");
    place (VCO1Level, makeKnob ("VCO1Level", this), "VCO1Level");
    place (VCO2Level, makeKnob ("VCO2Level", this), "VCO2Level");
    place (FilterResonance, makeKnob ("FilterResonance", this), "FilterResonance");
    place (FilterEGAmount, makeKnob ("FilterEGAmount", this), "FilterEGAmount");
    place (LFORate, makeKnob ("LFORate", this), "LFORate");
    place (PitchLFOAmount, makeKnob ("PitchLFOAmount", this), "PitchLFOAmount");
    place (OutputLevel, makeKnob ("OutputLevel", this), "OutputLevel");
    place (GlideRate, makeKnob ("GlideRate", this), "GlideRate");
    place (Release, makeSwitch ("Release", this), "Release");
    place (VCO1Waveform, makeSwitch ("VCO1Waveform", this), "VCO1Waveform");
    place (VCO2Waveform, makeSwitch ("VCO2Waveform", this), "VCO2Waveform");
    place (FilterLFOAmount, makeKnob ("FilterLFOAmount", this), "FilterLFOAmount");
    place (midiOutLed, std::make_unique<MidiLed>(), "midiOutLed");
    place (midiInLed, std::make_unique<MidiLed>(), "midiInLed");
    // The routing knobs carry no name: they stand for whichever envelope
    // slider they are routed to, never for a parameter of their own.
    place (filterDecayReleaseKnob, makeKnob ("", this), "filterDecayReleaseKnob");
    place (volumeDecayReleaseKnob, makeKnob ("", this), "volumeDecayReleaseKnob");

    const auto site = makerWebSite (processor != nullptr ? processor->properties.get() : nullptr);
    auto link = std::make_unique<juce::HyperlinkButton> ("", juce::URL (site));
    link->setTooltip (site);
    link->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xFFE6B95C));
    place (webLinkButton, std::move (link), "webLinkButton");

    backgroundImage = juce::ImageCache::getFromMemory (BinaryData::mainpage_back_png, BinaryData::mainpage_back_pngSize);

    // A first size lays the controls out, so their looks can be chosen by size.
    setSize (600, 400);

    for (auto* child : getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
        {
            slider->setSliderSnapsToMousePosition (true);
            slider->setVelocityModeParameters (0.5, 1, 0.0, true);

            const auto size = slider->getBounds().getWidth() * 1000 + slider->getBounds().getHeight();
            if (size == 122 * 1000 + 132)
                slider->setLookAndFeel (&knobABigLook);
            else if (size == 100 * 1000 + 106)
                slider->setLookAndFeel (&knobBBigLook);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            button->setClickingTogglesState (true);
            button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        }
    }
}

PanelSorvanta::~PanelSorvanta()
{
    // The sliders let go of the looks before the looks are destroyed.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void PanelSorvanta::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    // The picture is drawn for the whole window; the page starts below its bar.
    g.drawImage (backgroundImage, 0, -76, 880, 620, 0, 0, backgroundImage.getWidth(), backgroundImage.getHeight());
}

void PanelSorvanta::resized()
{
    for (const auto& [component, layoutName] : placedControls)
    {
        const auto& row = MainPageLayout::control (layoutName);
        component->setBounds (row.x, row.y, row.width, row.height);
    }
}

juce::Slider* PanelSorvanta::getRoutingTarget (const juce::Slider* routingKnob) const
{
    const bool editsRelease = Release->getToggleState()
                              && processor->properties->getIntValue ("RELEASE_MODE", 0) == 1;

    if (routingKnob == filterDecayReleaseKnob.get())
        return editsRelease ? FilterEGRelease.get() : FilterEGDecay.get();
    if (routingKnob == volumeDecayReleaseKnob.get())
        return editsRelease ? VolumeEGRelease.get() : VolumeEGDecay.get();
    return nullptr;
}

void PanelSorvanta::sliderValueChanged (juce::Slider* slider)
{
    // The hidden slider's own listeners, the editor among them, send the value.
    if (auto* target = getRoutingTarget (slider))
        target->setValue (slider->getValue(), juce::sendNotificationSync);
}
