#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The controls every sound page is built from, made the same way on each
    page: film-strip knobs and picture switches named after their parameter. */
class SoundPageControls
{
public:
    /** A vertical-drag rotary knob without a text box, 0 to maximum; stepped
        parameters (maximum above 1) take whole positions only. */
    static std::unique_ptr<juce::Slider> makeKnob (const char* parameterName, juce::Slider::Listener* listener,
                                                   double maximum = 1.0);

    /** A switch showing `off` normally and `on` while pressed or on. */
    static std::unique_ptr<juce::ImageButton> makeSwitch (const char* parameterName, juce::Button::Listener* listener,
                                                          const juce::Image& off, const juce::Image& on);
};
