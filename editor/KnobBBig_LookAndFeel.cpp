#include "editor/KnobBBig_LookAndFeel.h"

#include "editor/FilmStrip.h"

#include <BinaryData.h>

KnobBBig_LookAndFeel::KnobBBig_LookAndFeel()
    : filmStrip (BinaryData::KnobBbig_png, BinaryData::KnobBbig_pngSize)
{
}

KnobBBig_LookAndFeel::~KnobBBig_LookAndFeel() = default;

// Only the value counts: the frame is copied at its own size whatever the
// bounds and angles, since the sliders are sized to one frame.
void KnobBBig_LookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider& slider)
{
    const auto& strip = filmStrip.get();
    const auto value = slider.getValue();
    const auto offset = FilmStrip::proportionalFrameOffset (value, strip.getHeight());
    FilmStrip::drawFrame (g, strip, offset, FilmStrip::continuousFrames);
}
