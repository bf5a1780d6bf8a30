#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ArtworkStore.h"

/** A large pointer knob with three positions (94 x 98); the value is the position. */
class Chickenheadbig3_LookAndFeel : public juce::LookAndFeel_V1
{
public:
    Chickenheadbig3_LookAndFeel();
    ~Chickenheadbig3_LookAndFeel() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

private:
    ArtworkStore::Picture filmStrip;
};
