/*
 * Makes the parameter-named knobs and switches of the sound pages, each with its listener already
 * attached. Two whole-page passes go with them: applyConventions runs once all children exist, and
 * detachLooks runs before the page's look objects are destroyed. Both passes visit only the page's
 * direct children, so controls nested inside other components are left alone.
 */
#include "editor/SoundPageControls.h"

std::unique_ptr<juce::Slider> SoundPageControls::makeKnob (const char* parameterName, juce::Slider::Listener* listener,
                                                          double maximum)
{
    auto knob = std::make_unique<juce::Slider> (parameterName);
    // An interval of 0 makes the default 0-to-1 range continuous. Any other maximum gets an
    // interval of 1, so a maximum of 7 gives the eight positions 0 to 7.
    knob->setRange (0.0, maximum, maximum == 1.0 ? 0.0 : 1.0);
    knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob->addListener (listener);
    return knob;
}

std::unique_ptr<juce::ImageButton> SoundPageControls::makeSwitch (const char* parameterName, juce::Button::Listener* listener,
                                                                 const juce::Image& off, const juce::Image& on)
{
    auto button = std::make_unique<juce::ImageButton> (parameterName);
    button->setButtonText ("new button");
    button->addListener (listener);
    // The hover picture is left empty, so JUCE's ImageButton falls back to the off picture on
    // hover. The on picture shows while the button is pressed or its toggle state is on.
    button->setImages (false, true, true,
                       off, 1.0f, juce::Colours::transparentBlack,
                       {}, 1.0f, juce::Colours::transparentBlack,
                       on, 1.0f, juce::Colours::transparentBlack,
                       0.0f);
    return button;
}

void SoundPageControls::applyConventions (juce::Component& page)
{
    for (auto* child : page.getChildren())
    {
        // Each child takes only the first branch whose cast succeeds. Slider and ComboBox are
        // tested before the broader Button case.
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
        {
            slider->setSliderSnapsToMousePosition (true);
            // Sensitivity 0.5, threshold 1, no offset; the final true lets the user hold a
            // modifier key to swap into velocity mode.
            slider->setVelocityModeParameters (0.5, 1, 0.0, true);
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (child))
        {
            // The background prints the display window; the box draws its text only.
            box->setColour (juce::ComboBox::textColourId, juce::Colour (200, 150, 50));
            for (auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId,
                             juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId })
                box->setColour (id, juce::Colours::transparentBlack);
            box->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            // Every button, the switches included, flips its toggle state on each click, so a
            // switch keeps showing its on picture after the mouse is released.
            button->setClickingTogglesState (true);
            button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        }
    }
}

void SoundPageControls::detachLooks (juce::Component& page)
{
    // This clears the look on direct children only, the same set applyConventions touches.
    for (auto* child : page.getChildren())
        child->setLookAndFeel (nullptr);
}
