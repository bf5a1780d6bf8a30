#include "editor/SoundPageControls.h"

std::unique_ptr<juce::Slider> SoundPageControls::makeKnob (const char* parameterName, juce::Slider::Listener* listener,
                                                          double maximum)
{
    auto knob = std::make_unique<juce::Slider> (parameterName);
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
    button->setImages (false, true, true,
                       off, 1.0f, juce::Colours::transparentBlack,
                       {}, 1.0f, juce::Colours::transparentBlack,
                       on, 1.0f, juce::Colours::transparentBlack,
                       0.0f);
    return button;
}
