#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A value shown as a number and its unit in a label, kept within a range.
    Table rows may name one; the refresh of the preferences page sets it. */
class NumSlider : public juce::Component,
                  public juce::Label::Listener,
                  public juce::ChangeBroadcaster,
                  public juce::SettableTooltipClient
{
public:
    NumSlider() = default;

    /** Clamps to the range and shows the whole part and the unit, unless the
        user is typing into the label. The flag is kept for callers' sake. */
    void setValue (float newValue, bool notify);

    void labelTextChanged (juce::Label*) override {}

    juce::Label* valueLabel = nullptr;
    float value = 0.0f, minimum = 0.0f, maximum = 0.0f;
    juce::String unit;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumSlider)
};
