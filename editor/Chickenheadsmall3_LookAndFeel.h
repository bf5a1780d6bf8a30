#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ArtworkStore.h"

/** A small pointer knob with three positions (64 x 68); the value is the position. */
class Chickenheadsmall3_LookAndFeel : public juce::LookAndFeel_V1
{
public:
    Chickenheadsmall3_LookAndFeel();
    ~Chickenheadsmall3_LookAndFeel() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

private:
    ArtworkStore::Picture filmStrip;
};
