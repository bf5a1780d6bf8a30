/*
 * Declares the look for the extended page's 110 x 116 knobs: drawing reads only the slider's value
 * and copies one film-strip frame at its own size, so sliders must be one frame big.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ArtworkStore.h"

/** The extended page's larger continuous knob: 128 frames of 110 x 116 over 0..1. */
class KnobASmall_LookAndFeel : public juce::LookAndFeel_V1
{
public:
    KnobASmall_LookAndFeel();
    ~KnobASmall_LookAndFeel() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

private:
    ArtworkStore::Picture filmStrip;
};
