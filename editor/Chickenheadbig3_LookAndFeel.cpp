#include "editor/Chickenheadbig3_LookAndFeel.h"

#include "editor/FilmStrip.h"

#include <BinaryData.h>

Chickenheadbig3_LookAndFeel::Chickenheadbig3_LookAndFeel()
    : filmStrip (BinaryData::Chickenheadbig3_png, BinaryData::Chickenheadbig3_pngSize)
{
}

Chickenheadbig3_LookAndFeel::~Chickenheadbig3_LookAndFeel() = default;

// Only the value counts: the frame is copied at its own size whatever the
// bounds and angles, since the sliders are sized to one frame.
void Chickenheadbig3_LookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider& slider)
{
    const auto& strip = filmStrip.get();
    const auto value = slider.getValue();
    const auto offset = FilmStrip::positionFrameOffset (value, strip.getHeight(), 3);
    FilmStrip::drawFrame (g, strip, offset, 3);
}
