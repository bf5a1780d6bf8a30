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

    /** What every direct child of a sound page gets once all exist: knobs
        snap to the mouse and may drag in velocity mode, combo boxes draw only
        their amber text over the background, buttons toggle; boxes and
        buttons show the pointing hand. */
    static void applyConventions (juce::Component& page);

    /** Lets the page's controls go of their looks before the page's look
        members are destroyed. */
    static void detachLooks (juce::Component& page);
};
