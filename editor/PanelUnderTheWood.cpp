/*
 * Builds the under-the-hood sound page and lays it out. The constructor creates each control
 * through the shared SoundPageControls and ClockDivider factories, adds it as a child and records
 * it with its layout name, so resized() places every control from the UnderTheHoodPageLayout table
 * without naming them again. The order of the place() calls is the children's stacking order.
 * Looks owned by the page are attached in the constructor and detached in the destructor. The
 * page's only behaviour of its own is stepping the clock divider box when one of its two arrows is
 * clicked; the editor handles value changes by listening to the children as well.
 */
#include "editor/PanelUnderTheWood.h"
#include "editor/ArtworkStore.h"
#include "editor/ClockDivider.h"
#include "editor/MakerLink.h"
#include "editor/SoundPageControls.h"
#include "editor/UnderTheHoodPageLayout.h"
#include "model/PluginAudioProcessor.h"

#include <BinaryData.h>

namespace
{
    // Every square switch on this page gets the same off and on pictures from the artwork store.
    std::unique_ptr<juce::ImageButton> makeSwitch (const char* parameterName, juce::Button::Listener* listener)
    {
        return SoundPageControls::makeSwitch (parameterName, listener,
                                              ArtworkStore::get (BinaryData::pushbutton_square_off_png, BinaryData::pushbutton_square_off_pngSize),
                                              ArtworkStore::get (BinaryData::pushbutton_square_on_png, BinaryData::pushbutton_square_on_pngSize));
    }
}

PanelUnderTheWood::PanelUnderTheWood (PluginAudioProcessor* processor)
{
    // paint() covers every pixel: the sound pages beneath this one, stacked
    // under it, then need no painting (nor their pictures decoding).
    setOpaque (true);

    // Generic over the member's type: it takes ownership of the new control, makes it a visible
    // child and remembers it with its layout row name. Because children are added in call order,
    // each later control lies above the earlier ones.
    auto place = [this] (auto& member, auto created, const char* layoutName)
    {
        member = std::move (created);
        addAndMakeVisible (*member);
        placedControls.emplace_back (member.get(), layoutName);
    };

    place (LFOClockDivider, ClockDivider::makeBox (this), "LFOClockDivider");
    place (VCO2BeatFrequency, SoundPageControls::makeKnob ("VCO2BeatFrequency", this), "VCO2BeatFrequency");
    place (LFOMIDISync, makeSwitch ("LFOMIDISync", this), "LFOMIDISync");
    place (LFOKBTrigger, makeSwitch ("LFOKBTrigger", this), "LFOKBTrigger");
    place (VCOReset, makeSwitch ("VCOReset", this), "VCOReset");
    place (LegatoGlide, makeSwitch ("LegatoGlide", this), "LegatoGlide");
    place (FilterKBAmount, SoundPageControls::makeKnob ("FilterKBAmount", this), "FilterKBAmount");
    place (FilterVelocitySens, SoundPageControls::makeKnob ("FilterVelocitySens", this), "FilterVelocitySens");
    place (VolumeVelocitySens, SoundPageControls::makeKnob ("VolumeVelocitySens", this), "VolumeVelocitySens");
    place (ExtInputLevel, SoundPageControls::makeKnob ("ExtInputLevel", this), "ExtInputLevel");
    // The extra argument is passed to makeKnob as given: 2.0 for the three knobs that later get
    // chickenheadBig3Look, 7.0 for the two that get chickenheadBig8Look.
    place (GlideType, SoundPageControls::makeKnob ("GlideType", this, 2.0), "GlideType");
    place (KeyPriority, SoundPageControls::makeKnob ("KeyPriority", this, 2.0), "KeyPriority");
    place (TriggerMode, SoundPageControls::makeKnob ("TriggerMode", this, 2.0), "TriggerMode");
    place (BendUpAmount, SoundPageControls::makeKnob ("BendUpAmount", this, 7.0), "BendUpAmount");
    place (BendDownAmount, SoundPageControls::makeKnob ("BendDownAmount", this, 7.0), "BendDownAmount");
    place (midiOutLed, std::make_unique<MidiLed>(), "midiOutLed");
    place (midiInLed, std::make_unique<MidiLed>(), "midiInLed");

    // A null processor is allowed; the link button is then built with no properties.
    place (webLinkButton, makeMakerLinkButton (processor != nullptr ? processor->properties.get() : nullptr), "webLinkButton");

    const auto arrowUp = ArtworkStore::get (BinaryData::arrow_up_png, BinaryData::arrow_up_pngSize);
    const auto arrowDown = ArtworkStore::get (BinaryData::arrow_down_png, BinaryData::arrow_down_pngSize);
    // Both arrows report to this page, whose buttonClicked() steps LFOClockDivider; the number is
    // passed through to makeArrow unchanged.
    place (clockDividerDownButton, ClockDivider::makeArrow (arrowDown, 0x25, this), "clockDividerDownButton");
    place (clockDividerUpButton, ClockDivider::makeArrow (arrowUp, 0x1C, this), "clockDividerUpButton");

    backgroundImage = ArtworkStore::Picture (BinaryData::underthehoodpage_1_back_png, BinaryData::underthehoodpage_1_back_pngSize);

    // Looks are set only after every place() call, so each knob exists. The look members must stay
    // alive as long as the knobs use them, which the destructor's detachLooks call covers.
    for (auto* knob : { VCO2BeatFrequency.get(), FilterKBAmount.get(), FilterVelocitySens.get(), VolumeVelocitySens.get(), ExtInputLevel.get() })
        knob->setLookAndFeel (&knobBBigLook);
    for (auto* knob : { TriggerMode.get(), KeyPriority.get(), GlideType.get() })
        knob->setLookAndFeel (&chickenheadBig3Look);
    for (auto* knob : { BendUpAmount.get(), BendDownAmount.get() })
        knob->setLookAndFeel (&chickenheadBig8Look);

    setSize (939, 630);

    // Called last so that it sees every child added above.
    SoundPageControls::applyConventions (*this);
}

PanelUnderTheWood::~PanelUnderTheWood()
{
    SoundPageControls::detachLooks (*this);
}

void PanelUnderTheWood::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    // The picture is drawn for the whole window; the page starts below its bar.
    const auto& background = backgroundImage.get();
    // The picture is scaled to 880 by 620 whatever its own size and shifted up 76 pixels, so only
    // its lower part falls on this page.
    g.drawImage (background, 0, -76, 880, 620, 0, 0, background.getWidth(), background.getHeight());
}

void PanelUnderTheWood::resized()
{
    for (const auto& [component, layoutName] : placedControls)
    {
        // Looked up by the string recorded in place(): renaming a member does not move its
        // control, but changing its layout name does.
        const auto& row = UnderTheHoodPageLayout::control (layoutName);
        component->setBounds (row.x, row.y, row.width, row.height);
    }
}

void PanelUnderTheWood::buttonClicked (juce::Button* button)
{
    // Any other button is ignored here; the editor, also a listener, sends the switches' values.
    // step() gets true for the up arrow and false for the down arrow.
    if (button == clockDividerUpButton.get() || button == clockDividerDownButton.get())
        ClockDivider::step (*LFOClockDivider, button == clockDividerUpButton.get());
}
