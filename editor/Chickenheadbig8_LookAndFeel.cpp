#include "editor/Chickenheadbig8_LookAndFeel.h"

#include "editor/FilmStrip.h"

#include <BinaryData.h>

Chickenheadbig8_LookAndFeel::Chickenheadbig8_LookAndFeel()
    : filmStrip (BinaryData::Chickenheadbig8_png, BinaryData::Chickenheadbig8_pngSize)
{
}

Chickenheadbig8_LookAndFeel::~Chickenheadbig8_LookAndFeel() = default;

// Only the value counts: the frame is copied at its own size whatever the
// bounds and angles, since the sliders are sized to one frame.
void Chickenheadbig8_LookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider& slider)
{
    const auto& strip = filmStrip.get();
    const auto value = slider.getValue();
    const auto offset = FilmStrip::positionFrameOffset (value, strip.getHeight(), 8);
    FilmStrip::drawFrame (g, strip, offset, 8);
}
