#include "editor/KnobASmall_LookAndFeel.h"

#include "editor/FilmStrip.h"

#include <BinaryData.h>

KnobASmall_LookAndFeel::KnobASmall_LookAndFeel()
    : filmStrip (BinaryData::KnobAsmall_png, BinaryData::KnobAsmall_pngSize)
{
}

KnobASmall_LookAndFeel::~KnobASmall_LookAndFeel() = default;

// Only the value counts: the frame is copied at its own size whatever the
// bounds and angles, since the sliders are sized to one frame.
void KnobASmall_LookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider& slider)
{
    const auto& strip = filmStrip.get();
    const auto value = slider.getValue();
    const auto offset = FilmStrip::proportionalFrameOffset (value, strip.getHeight());
    FilmStrip::drawFrame (g, strip, offset, FilmStrip::continuousFrames);
}
