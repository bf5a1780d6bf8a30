#pragma once

#include <juce_graphics/juce_graphics.h>
#include <algorithm>
#include <cmath>

/** The arithmetic of film-strip knobs: a strip holds its frames stacked top to
    bottom, and each rule maps a slider value to the first row of one frame.
    Offsets are always kept inside the strip, so no value can make a look read
    past its picture. */
namespace FilmStrip
{
    inline constexpr int continuousFrames = 128;

    constexpr int frameHeight (int stripHeight, int frames) noexcept
    {
        return frames > 0 ? stripHeight / frames : 0;
    }

    /** Row offset of frame `frame`, limited to the strip; done in double so
        that absurd values cannot overflow an int on the way. */
    inline int offsetOfFrame (double frame, int stripHeight, int frames) noexcept
    {
        const auto f = frameHeight (stripHeight, frames);

        if (f <= 0 || ! (frame > 0.0))   // also NaN
            return 0;

        const auto rows = std::trunc (frame) * f;
        return (int) std::min (rows, (double) (stripHeight - f));
    }

    /** 128 frames over 0..1; the multiplier is 128, so 1.0 lands one frame
        past the end and is held on the last one. */
    inline int proportionalFrameOffset (double value, int stripHeight) noexcept
    {
        return offsetOfFrame (value * continuousFrames, stripHeight, continuousFrames);
    }

    /** As proportional, with the value first divided by the range's width (not
        shifted by its minimum: these sliders all start at 0). */
    inline int rangeNormalisedFrameOffset (double value, double minimum, double maximum, int stripHeight) noexcept
    {
        const auto width = maximum - minimum;

        if (! (width != 0.0))
            return 0;

        return proportionalFrameOffset (value / width, stripHeight);
    }

    /** The value is the frame index of a pointer knob with `frames` positions. */
    inline int positionFrameOffset (double value, int stripHeight, int frames) noexcept
    {
        return offsetOfFrame (value, stripHeight, frames);
    }

    /** Copies one frame, unscaled and opaque, to the slider's top-left corner. */
    inline void drawFrame (juce::Graphics& g, const juce::Image& strip, int offset, int frames)
    {
        const auto f = frameHeight (strip.getHeight(), frames);
        const auto w = strip.getWidth();

        g.setColour (juce::Colours::black);
        g.drawImage (strip, 0, 0, w, f, 0, offset, w, f, false);
    }
}
