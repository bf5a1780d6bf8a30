#include "editor/Chickenheadsmall3_LookAndFeel.h"

#include "editor/FilmStrip.h"

#include <BinaryData.h>

Chickenheadsmall3_LookAndFeel::Chickenheadsmall3_LookAndFeel()
    : filmStrip (BinaryData::Chickenheadsmall3_png, BinaryData::Chickenheadsmall3_pngSize)
{
}

Chickenheadsmall3_LookAndFeel::~Chickenheadsmall3_LookAndFeel() = default;

// Only the value counts: the frame is copied at its own size whatever the
// bounds and angles, since the sliders are sized to one frame.
void Chickenheadsmall3_LookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider& slider)
{
    const auto& strip = filmStrip.get();
    const auto value = slider.getValue();
    const auto offset = FilmStrip::positionFrameOffset (value, strip.getHeight(), 3);
    FilmStrip::drawFrame (g, strip, offset, 3);
}
