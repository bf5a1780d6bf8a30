/*
 * Declares the look that draws the large continuous knob as one frame of a film strip, held as an
 * ArtworkStore picture and chosen for the slider by size.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ArtworkStore.h"

/** The large continuous knob: 128 frames of 122 x 132 over 0..1. */
class KnobABig_LookAndFeel : public juce::LookAndFeel_V1
{
public:
    KnobABig_LookAndFeel();
    ~KnobABig_LookAndFeel() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

private:
    ArtworkStore::Picture filmStrip;
};
