#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ArtworkStore.h"

/** The small continuous knob: 128 frames of 68 x 72, swept over the slider's whole range (0..1 or 0..7). */
class KnobBSmall_LookAndFeel : public juce::LookAndFeel_V1
{
public:
    KnobBSmall_LookAndFeel();
    ~KnobBSmall_LookAndFeel() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

private:
    ArtworkStore::Picture filmStrip;
};
