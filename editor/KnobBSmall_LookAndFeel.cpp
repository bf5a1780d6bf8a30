#include "editor/KnobBSmall_LookAndFeel.h"

#include "editor/FilmStrip.h"

#include <BinaryData.h>

KnobBSmall_LookAndFeel::KnobBSmall_LookAndFeel()
    : filmStrip (BinaryData::KnobBsmall_png, BinaryData::KnobBsmall_pngSize)
{
}

KnobBSmall_LookAndFeel::~KnobBSmall_LookAndFeel() = default;

// Only the value counts: the frame is copied at its own size whatever the
// bounds and angles, since the sliders are sized to one frame.
void KnobBSmall_LookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider& slider)
{
    const auto& strip = filmStrip.get();
    const auto value = slider.getValue();
    const auto offset = FilmStrip::rangeNormalisedFrameOffset (value, slider.getMinimum(), slider.getMaximum(),
                                                                  strip.getHeight());
    FilmStrip::drawFrame (g, strip, offset, FilmStrip::continuousFrames);
}
