/*
 * Builds the extended sound page: each control is made, added as a child and recorded with its
 * layout row name, so resized() places them all from ExtendedPageLayout. After a first size sets
 * their bounds, sliders get a film-strip or pointer look chosen by their size. While RELEASE_MODE
 * links them, the page copies each decay slider's value to its release partner and back, and draws
 * a linked mark. The clock-divider box is stepped by its two arrows.
 */
#include "editor/PanelExtended.h"
#include "editor/ArtworkStore.h"
#include "editor/ClockDivider.h"
#include "editor/ExtendedPageLayout.h"
#include "editor/MakerLink.h"
#include "editor/SoundPageControls.h"
#include "model/PluginAudioProcessor.h"

#include <BinaryData.h>

namespace
{
    // Every switch on this page uses the small square switch pictures, off then on.
    std::unique_ptr<juce::ImageButton> makeSwitch (const char* parameterName, juce::Button::Listener* listener)
    {
        return SoundPageControls::makeSwitch (parameterName, listener,
                                              ArtworkStore::get (BinaryData::switchsquaresmallOff_png, BinaryData::switchsquaresmallOff_pngSize),
                                              ArtworkStore::get (BinaryData::switchsquaresmallOn_png, BinaryData::switchsquaresmallOn_pngSize));
    }
}

PanelExtended::PanelExtended (PluginAudioProcessor* p) : processor (p)
{
    // paint() covers every pixel: the sound pages beneath this one, stacked
    // under it, then need no painting (nor their pictures decoding).
    setOpaque (true);

    // Stores the control in its member and adds it as a child in call order, so later controls lie
    // above earlier ones. It also records the layout row name, which must be a row of
    // ExtendedPageLayout since resized() looks each one up.
    auto place = [this] (auto& member, auto created, const char* layoutName)
    {
        member = std::move (created);
        addAndMakeVisible (*member);
        placedControls.emplace_back (member.get(), layoutName);
    };

    const auto arrowUp = ArtworkStore::get (BinaryData::arrow_up_png, BinaryData::arrow_up_pngSize);
    const auto arrowDown = ArtworkStore::get (BinaryData::arrow_down_png, BinaryData::arrow_down_pngSize);

    place (LFOClockDivider, ClockDivider::makeBox (this), "LFOClockDivider");
    place (VolumeVelocitySens, SoundPageControls::makeKnob ("VolumeVelocitySens", this), "VolumeVelocitySens");
    place (VCO2Frequency, SoundPageControls::makeKnob ("VCO2Frequency", this), "VCO2Frequency");
    place (VCO2BeatFrequency, SoundPageControls::makeKnob ("VCO2BeatFrequency", this), "VCO2BeatFrequency");
    place (FilterEGAttack, SoundPageControls::makeKnob ("FilterEGAttack", this), "FilterEGAttack");
    place (FilterEGDecay, SoundPageControls::makeKnob ("FilterEGDecay", this), "FilterEGDecay");
    place (FilterEGSustain, SoundPageControls::makeKnob ("FilterEGSustain", this), "FilterEGSustain");
    place (FilterEGRelease, SoundPageControls::makeKnob ("FilterEGRelease", this), "FilterEGRelease");
    place (VolumeEGAttack, SoundPageControls::makeKnob ("VolumeEGAttack", this), "VolumeEGAttack");
    place (VolumeEGDecay, SoundPageControls::makeKnob ("VolumeEGDecay", this), "VolumeEGDecay");
    place (VolumeEGSustain, SoundPageControls::makeKnob ("VolumeEGSustain", this), "VolumeEGSustain");
    place (VolumeEGRelease, SoundPageControls::makeKnob ("VolumeEGRelease", this), "VolumeEGRelease");
    place (OutputLevel, SoundPageControls::makeKnob ("OutputLevel", this), "OutputLevel");
    // KeyPriority, GlideType and TriggerMode pass 2.0; the look loop below gives the pointer look
    // only to 64 x 68 sliders whose maximum is 2.0.
    place (KeyPriority, SoundPageControls::makeKnob ("KeyPriority", this, 2.0), "KeyPriority");
    place (BendUpAmount, SoundPageControls::makeKnob ("BendUpAmount", this, 7.0), "BendUpAmount");
    place (BendDownAmount, SoundPageControls::makeKnob ("BendDownAmount", this, 7.0), "BendDownAmount");
    place (FilterKBAmount, SoundPageControls::makeKnob ("FilterKBAmount", this), "FilterKBAmount");
    place (FilterVelocitySens, SoundPageControls::makeKnob ("FilterVelocitySens", this), "FilterVelocitySens");
    place (FilterResonance, SoundPageControls::makeKnob ("FilterResonance", this), "FilterResonance");
    place (FilterEGAmount, SoundPageControls::makeKnob ("FilterEGAmount", this), "FilterEGAmount");
    place (VCO1Level, SoundPageControls::makeKnob ("VCO1Level", this), "VCO1Level");
    place (VCO2Level, SoundPageControls::makeKnob ("VCO2Level", this), "VCO2Level");
    place (VCO1Waveform, makeSwitch ("VCO1Waveform", this), "VCO1Waveform");
    place (VCO2Waveform, makeSwitch ("VCO2Waveform", this), "VCO2Waveform");
    place (VCOReset, makeSwitch ("VCOReset", this), "VCOReset");
    place (Glide, makeSwitch ("Glide", this), "Glide");
    place (LegatoGlide, makeSwitch ("LegatoGlide", this), "LegatoGlide");
    place (GlideType, SoundPageControls::makeKnob ("GlideType", this, 2.0), "GlideType");
    place (GlideRate, SoundPageControls::makeKnob ("GlideRate", this), "GlideRate");
    place (LFOMIDISync, makeSwitch ("LFOMIDISync", this), "LFOMIDISync");
    place (LFOKBTrigger, makeSwitch ("LFOKBTrigger", this), "LFOKBTrigger");
    // Both arrows report to this page, whose buttonClicked steps LFOClockDivider.
    place (clockDividerUpButton, ClockDivider::makeArrow (arrowUp, 0x1C, this), "clockDividerUpButton");
    place (clockDividerDownButton, ClockDivider::makeArrow (arrowDown, 0x25, this), "clockDividerDownButton");
    place (FilterCutoffFreq, SoundPageControls::makeKnob ("FilterCutoffFreq", this), "FilterCutoffFreq");
    place (LFORate, SoundPageControls::makeKnob ("LFORate", this), "LFORate");
    place (PitchLFOAmount, SoundPageControls::makeKnob ("PitchLFOAmount", this), "PitchLFOAmount");
    place (FilterLFOAmount, SoundPageControls::makeKnob ("FilterLFOAmount", this), "FilterLFOAmount");
    place (ExtInputLevel, SoundPageControls::makeKnob ("ExtInputLevel", this), "ExtInputLevel");
    place (midiOutLed, std::make_unique<MidiLed>(), "midiOutLed");
    place (midiInLed, std::make_unique<MidiLed>(), "midiInLed");
    place (TriggerMode, SoundPageControls::makeKnob ("TriggerMode", this, 2.0), "TriggerMode");

    // With no processor, makerWebSite gets null settings and falls back to the built-in address.
    place (webLinkButton, makeMakerLinkButton (processor != nullptr ? processor->properties.get() : nullptr), "webLinkButton");

    backgroundImage = ArtworkStore::Picture (BinaryData::extendedpage_1_back_png, BinaryData::extendedpage_1_back_pngSize);
    linkedOverlayImage = ArtworkStore::get (BinaryData::linked_yellow_label_png, BinaryData::linked_yellow_label_pngSize);

    // A first size lays the controls out, so their looks can be chosen by size.
    setSize (930, 630);

    SoundPageControls::applyConventions (*this);

    // 110 x 116 takes the larger film strip, 68 x 72 the small one, and 64 x 68 with maximum 2.0
    // the pointer knob; any other slider keeps the look it already has.
    for (auto* child : getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
        {
            const auto w = slider->getWidth(), h = slider->getHeight();
            if (w == 110 && h == 116)
                slider->setLookAndFeel (&knobASmallLook);
            else if (w == 68 && h == 72)
                slider->setLookAndFeel (&knobBSmallLook);
            else if (w == 64 && h == 68 && slider->getMaximum() == 2.0)
                slider->setLookAndFeel (&chickenheadSmall3Look);
        }
    }
}

PanelExtended::~PanelExtended()
{
    // Runs before the member looks are destroyed, since members go only after this body; otherwise
    // sliders would point at looks that no longer exist.
    SoundPageControls::detachLooks (*this);
}

bool PanelExtended::isReleaseLinked() const
{
    // Needs a processor; the settings are read on every paint and every slider move, so a change
    // in release mode takes effect at once.
    return processor->properties->getIntValue ("RELEASE_MODE", 0) == 0;
}

void PanelExtended::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    // The picture is drawn for the whole window; the page starts below its bar.
    const auto& background = backgroundImage.get();
    // The 880 x 620 picture is shifted up 76 pixels; the page is 930 x 630, so the picture covers
    // x 0..879 and y 0..543, and the white fill shows to the right and below, as setOpaque needs.
    g.drawImage (background, 0, -76, 880, 620, 0, 0, background.getWidth(), background.getHeight());

    if (isReleaseLinked())
    {
        const auto& area = ExtendedPageLayout::linkedOverlay;
        g.drawImage (linkedOverlayImage, area.x, area.y, area.width, area.height,
                     0, 0, linkedOverlayImage.getWidth(), linkedOverlayImage.getHeight());
    }
}

void PanelExtended::resized()
{
    for (const auto& [component, layoutName] : placedControls)
    {
        // All placing comes from the table by the recorded name, whatever the page's own size.
        const auto& row = ExtendedPageLayout::control (layoutName);
        component->setBounds (row.x, row.y, row.width, row.height);
    }
}

juce::Slider* PanelExtended::linkedPartner (const juce::Slider* slider) const
{
    if (slider == FilterEGDecay.get())   return FilterEGRelease.get();
    if (slider == FilterEGRelease.get()) return FilterEGDecay.get();
    if (slider == VolumeEGDecay.get())   return VolumeEGRelease.get();
    if (slider == VolumeEGRelease.get()) return VolumeEGDecay.get();
    return nullptr;
}

// Example: FilterEGDecay moved to 0.4 while linked sets FilterEGRelease to 0.4 at once; sliders
// with no partner, and any slider while unlinked, change nothing here.
void PanelExtended::sliderValueChanged (juce::Slider* slider)
{
    // The partner's own listeners, the editor among them, send its value; its
    // change comes back here once and stops, since the value is then equal.
    if (auto* partner = linkedPartner (slider); partner != nullptr && isReleaseLinked())
        partner->setValue (slider->getValue(), juce::sendNotificationSync);
}

void PanelExtended::buttonClicked (juce::Button* button)
{
    // Any other button, the switches among them, is ignored here; the up arrow passes true.
    if (button == clockDividerUpButton.get() || button == clockDividerDownButton.get())
        ClockDivider::step (*LFOClockDivider, button == clockDividerUpButton.get());
}
