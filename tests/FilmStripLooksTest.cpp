/*
 * Checks the film-strip rules that turn a slider value into the first row of one frame in a
 * vertical strip of equal frames. The checks then render sliders with each knob look offscreen and
 * compare the result pixel by pixel with the expected frame of the look's strip image. The
 * proportional rule maps 0..1 onto the frames, and anything outside that range, infinities and NaN
 * included, lands on the first or last frame. The range-normalised rule rescales minimum..maximum
 * onto 0..1 first. The position rule uses the value as a frame index. Each look is also compared
 * with a neighbouring frame, so a match cannot come from frames that look the same.
 */
#include <gtest/gtest.h>
#include <BinaryData.h>

#include "editor/Chickenheadbig3_LookAndFeel.h"
#include "editor/Chickenheadbig8_LookAndFeel.h"
#include "editor/Chickenheadsmall3_LookAndFeel.h"
#include "editor/FilmStrip.h"
#include "editor/KnobABig_LookAndFeel.h"
#include "editor/KnobASmall_LookAndFeel.h"
#include "editor/KnobBBig_LookAndFeel.h"
#include "editor/KnobBSmall_LookAndFeel.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr int knobABigHeight = 16896;   // 128 frames of 132 rows
    constexpr int knobBSmallHeight = 9216;  // 128 frames of 72 rows

    // Integer division, so any row inside a frame maps to that frame; the checks separately
    // require offsets to be whole multiples of the frame height.
    int frameOf (int offset, int frameHeight) { return offset / frameHeight; }
}

TEST (FilmStripRules, ProportionalRuleMapsValuesToFramesAndNeverLeavesTheStrip)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    // The expected frames match floor(value × 128) held to 0..127: 0.5 gives 64, 0.0078 × 128 =
    // 0.998 gives 0, and 1.0 gives 127, because 128 would lie past the strip.
    const struct { double value; int frame; } cases[] = {
        { 0.0, 0 }, { 0.5, 64 }, { 1.0, 127 }, { 127.0 / 128.0, 127 }, { 1.0 / 128.0, 1 },
        { 0.0078, 0 }, { 0.999, 127 }, { 0.25, 32 },
        { -0.5, 0 }, { -1.0e300, 0 }, { 2.0, 127 }, { 1.0e300, 127 }, { inf, 127 }, { -inf, 0 },
        { std::nan (""), 0 },
    };

    for (const auto& c : cases)
    {
        const auto offset = FilmStrip::proportionalFrameOffset (c.value, knobABigHeight);
        EXPECT_EQ (offset % 132, 0) << c.value;
        EXPECT_EQ (frameOf (offset, 132), c.frame) << c.value;
    }

    // Every value of a fine sweep, and far beyond the range, stays in the strip.
    for (double v = -3.0; v <= 3.0; v += 0.0001)
    {
        // About 60,000 values; ASSERT stops at the first offset outside 0..16764, the first row of
        // the last frame.
        const auto offset = FilmStrip::proportionalFrameOffset (v, knobABigHeight);
        ASSERT_GE (offset, 0) << v;
        ASSERT_LE (offset, knobABigHeight - 132) << v;
    }
}

TEST (FilmStripRules, RangeNormalisedRuleSpreadsTheWholeRangeOverTheStrip)
{
    // Each step is 1/7 of the range: v = 4 gives 4/7 × 128 = 73.1, frame 73, and v = 7 gives 128,
    // held to 127.
    const int expected[] = { 0, 18, 36, 54, 73, 91, 109, 127 };
    for (int v = 0; v <= 7; ++v)
        EXPECT_EQ (frameOf (FilmStrip::rangeNormalisedFrameOffset (v, 0.0, 7.0, knobBSmallHeight), 72), expected[v]) << v;

    // On a 0..1 range it is the proportional rule.
    for (double v = -0.2; v <= 1.2; v += 0.001)
        ASSERT_EQ (FilmStrip::rangeNormalisedFrameOffset (v, 0.0, 1.0, knobBSmallHeight),
                   FilmStrip::proportionalFrameOffset (v, knobBSmallHeight)) << v;

    // An empty range (minimum equal to maximum) must give offset 0 whatever the value.
    EXPECT_EQ (FilmStrip::rangeNormalisedFrameOffset (3.0, 2.0, 2.0, knobBSmallHeight), 0) << "empty range";
    // 50 lies far above 0..7 and is held at the last frame's first row, 9216 − 72 = 9144.
    EXPECT_EQ (FilmStrip::rangeNormalisedFrameOffset (50.0, 0.0, 7.0, knobBSmallHeight), knobBSmallHeight - 72);
}

TEST (FilmStripRules, PositionRuleUsesTheValueAsFrameIndex)
{
    // firstRow is the value times the frame height: 784 / 8 = 98 rows, so 7 gives 686, and 204 / 3
    // = 68, so 1 gives 68; 9 and −1 are held at the ends.
    const struct { int height, frames; double value; int firstRow; } cases[] = {
        { 784, 8, 7.0, 686 }, { 784, 8, 0.0, 0 }, { 784, 8, 3.0, 294 },
        { 294, 3, 2.0, 196 }, { 294, 3, 1.0, 98 }, { 204, 3, 1.0, 68 },
        // Out of the sliders' ranges the frame is still one of the strip's.
        { 784, 8, 9.0, 686 }, { 294, 3, -1.0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FilmStrip::positionFrameOffset (c.value, c.height, c.frames), c.firstRow)
            << c.height << " rows, value " << c.value;
}

namespace
{
    struct LookCase
    {
        const char* name;
        std::function<std::unique_ptr<juce::LookAndFeel>()> make;
        const char* strip;
        int frames;
        double maximum, interval, value;
        int expectedFrame;
    };

    juce::Image stripImage (const char* resource)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (resource, size);
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }

    /** The slider as a window paints it, minus the drop shadow that the
        framework's V1 look wraps around every slider: what is checked here
        is the frame the look itself copies. */
    juce::Image render (juce::Slider& slider)
    {
        slider.setComponentEffect (nullptr);
        // Cleared to transparent, so pixels the look leaves unpainted keep alpha 0; the bounds
        // check relies on this.
        juce::Image image (juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
        juce::Graphics g (image);
        slider.paintEntireComponent (g, false);
        return image;
    }

    /** Equal up to the rounding of blending a copy onto a clear image. */
    bool nearlyEqual (juce::Colour a, juce::Colour b)
    {
        const auto p = a.getPixelARGB(), q = b.getPixelARGB();
        // Each channel may differ by up to 2 of 255.
        return std::abs (p.getAlpha() - q.getAlpha()) <= 2 && std::abs (p.getRed() - q.getRed()) <= 2
            && std::abs (p.getGreen() - q.getGreen()) <= 2 && std::abs (p.getBlue() - q.getBlue()) <= 2;
    }

    /** Counts pixels of `image` (at 0, 0) that differ from rows firstRow.. of `strip`. */
    int differences (const juce::Image& image, const juce::Image& strip, int firstRow, int width, int height)
    {
        int count = 0;
        // Only the top-left width × height of the image is compared, row y against strip row
        // firstRow + y.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (! nearlyEqual (image.getPixelAt (x, y), strip.getPixelAt (x, firstRow + y)))
                    ++count;
        return count;
    }

    template <typename Look>
    std::function<std::unique_ptr<juce::LookAndFeel>()> maker()
    {
        // Each call of the returned function makes a fresh look, so every case owns its own.
        return [] { return std::make_unique<Look>(); };
    }
}

TEST (FilmStripLooks, EachLookCopiesTheFrameOfTheSlidersValue)
{
    // KnobASmall at 0.3 gives 0.3 × 128 = 38.4, frame 38; KnobBSmall at 3 on 0..7 gives 54, as in
    // the range rule; the chickenhead strips of 3 and 8 frames match the position rule, value
    // equal to frame.
    const LookCase cases[] = {
        { "KnobABig", maker<KnobABig_LookAndFeel>(), "KnobAbig_png", 128, 1.0, 0.0, 0.5, 64 },
        { "KnobBBig", maker<KnobBBig_LookAndFeel>(), "KnobBbig_png", 128, 1.0, 0.0, 1.0, 127 },
        { "KnobASmall", maker<KnobASmall_LookAndFeel>(), "KnobAsmall_png", 128, 1.0, 0.0, 0.3, 38 },
        { "KnobBSmall 0..7", maker<KnobBSmall_LookAndFeel>(), "KnobBsmall_png", 128, 7.0, 1.0, 3.0, 54 },
        { "KnobBSmall 0..1", maker<KnobBSmall_LookAndFeel>(), "KnobBsmall_png", 128, 1.0, 0.0, 0.75, 96 },
        { "Chickenheadsmall3", maker<Chickenheadsmall3_LookAndFeel>(), "Chickenheadsmall3_png", 3, 2.0, 1.0, 1.0, 1 },
        { "Chickenheadbig3", maker<Chickenheadbig3_LookAndFeel>(), "Chickenheadbig3_png", 3, 2.0, 1.0, 2.0, 2 },
        { "Chickenheadbig8", maker<Chickenheadbig8_LookAndFeel>(), "Chickenheadbig8_png", 8, 7.0, 1.0, 7.0, 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto strip = stripImage (c.strip);
        ASSERT_TRUE (strip.isValid());
        const auto width = strip.getWidth();
        // The frame height comes from the image itself, so no strip size is written down here.
        const auto frameHeight = strip.getHeight() / c.frames;

        auto look = c.make();
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        slider.setRange (0.0, c.maximum, c.interval);
        slider.setValue (c.value, juce::dontSendNotification);
        slider.setLookAndFeel (look.get());
        // Sized to exactly one frame, so the rendered image lines up with a frame of the strip
        // pixel for pixel.
        slider.setSize (width, frameHeight);

        const auto image = render (slider);
        EXPECT_EQ (differences (image, strip, c.expectedFrame * frameHeight, width, frameHeight), 0);

        // The neighbouring frame really looks different, so the match means something.
        const auto neighbour = c.expectedFrame > 0 ? c.expectedFrame - 1 : 1;
        // For frame 0 there is no frame before it, so frame 1 is used instead.
        EXPECT_GT (differences (image, strip, neighbour * frameHeight, width, frameHeight), 0);

        slider.setLookAndFeel (nullptr);
    }
}

TEST (FilmStripLooks, FrameIsDrawnAtTheTopLeftAtItsOwnSizeWhateverTheSlidersBoundsAndAngles)
{
    const auto strip = stripImage ("KnobBbig_png");
    KnobBBig_LookAndFeel look;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.25, juce::dontSendNotification);
    slider.setRotaryParameters (0.3f, 1.2f, true);
    slider.setLookAndFeel (&look);
    slider.setSize (140, 150);

    const auto image = render (slider);
    // 0.25 × 128 = 32, and KnobBBig frames are 100 × 106, so the expected frame starts at row
    // 3392; the rotary angles set above must not move it.
    EXPECT_EQ (differences (image, strip, 32 * 106, 100, 106), 0);

    // Outside the 100 × 106 frame, the 140 × 150 slider must stay transparent (alpha at most 2),
    // so the look neither scales the frame nor draws beyond it.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (x >= 100 || y >= 106)
                ASSERT_LE (image.getPixelAt (x, y).getAlpha(), 2) << x << ", " << y;

    slider.setLookAndFeel (nullptr);
}
