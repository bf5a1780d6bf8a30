/*
 * Declares the look for the standard 100 x 106 knob, drawn as one frame of its film strip picked
 * from the slider's value, at the frame's own size.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ArtworkStore.h"

/** The standard continuous knob: 128 frames of 100 x 106 over 0..1. */
class KnobBBig_LookAndFeel : public juce::LookAndFeel_V1
{
public:
    KnobBBig_LookAndFeel();
    ~KnobBBig_LookAndFeel() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

private:
    ArtworkStore::Picture filmStrip;
};
