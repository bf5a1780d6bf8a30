#include "editor/KnobBSmall_LookAndFeel.h"

#include "editor/ArtworkStore.h"
#include "editor/FilmStrip.h"

#include <BinaryData.h>

KnobBSmall_LookAndFeel::KnobBSmall_LookAndFeel()
    : filmStrip (ArtworkStore::get (BinaryData::KnobBsmall_png, BinaryData::KnobBsmall_pngSize))
{
}

KnobBSmall_LookAndFeel::~KnobBSmall_LookAndFeel() = default;

// Only the value counts: the frame is copied at its own size whatever the
// bounds and angles, since the sliders are sized to one frame.
void KnobBSmall_LookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider& slider)
{
    const auto value = slider.getValue();
    const auto offset = FilmStrip::rangeNormalisedFrameOffset (value, slider.getMinimum(), slider.getMaximum(),
                                                                  filmStrip.getHeight());
    FilmStrip::drawFrame (g, filmStrip, offset, FilmStrip::continuousFrames);
}
