/*
 * Draws the librarian lists' scroll bars with a fixed button size of 16. The end buttons are cut
 * from one embedded picture loaded through ArtworkStore, and the colour set just before drawing
 * gives only the picture's opacity. The track is a thin centred stripe, the thumb is a grey
 * outlined box, and grip lines are added when the thumb is long enough.
 */
#include "librarian/ScrollBarLookAndFeel.h"

#include "editor/ArtworkStore.h"
#include <BinaryData.h>

ScrollBarLookAndFeel::ScrollBarLookAndFeel()
    : sliderCap (ArtworkStore::get (BinaryData::SliderCap_png, BinaryData::SliderCap_pngSize))
{
}

ScrollBarLookAndFeel::~ScrollBarLookAndFeel() = default;

int ScrollBarLookAndFeel::getScrollbarButtonSize (juce::ScrollBar&)
{
    return 16;
}

void ScrollBarLookAndFeel::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar& bar, int, int, int buttonDirection,
                                                bool, bool isMouseOverButton, bool isButtonDown)
{
    // Only the alpha matters: the picture is drawn with the current opacity.
    if (isButtonDown)
        g.setColour (juce::Colours::green);
    else if (isMouseOverButton)
        g.setColour (juce::Colours::red.withAlpha (0.7f));
    else
        g.setColour (bar.findColour (juce::ScrollBar::thumbColourId).withAlpha (0.5f));

    // The source rectangle may reach past the picture's last row; drawImage
    // clips it, so the lower buttons show rows 15 to 37 unscaled.
    const auto sourceY = buttonDirection == 0 ? 0 : lowerButtonRow;
    // The picture is drawn 18 x 38 at x −2, unscaled; direction 0 takes its top rows and every
    // other direction starts at lowerButtonRow.
    g.drawImage (sliderCap, -2, 0, 18, 38, 0, sourceY, 18, 38, false);
}

void ScrollBarLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                          bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                          bool isMouseOver, bool isMouseDown)
{
    namespace Colours = juce::Colours;
    const auto active = isMouseOver || isMouseDown;
    const auto grey = Colours::darkgrey.brighter (0.2f);

    // The background is filled first; when there is no thumb, only the background is drawn.
    g.fillAll (bar.findColour (juce::ScrollBar::backgroundColourId));
    g.setColour (grey.withAlpha (active ? 0.3f : 0.1f));

    if (thumbSize <= 0)
        return;

    juce::Rectangle<int> thumb;
    if (isScrollbarVertical)
    {
        const auto across = width - 2;
        // With a bar 14 wide, across is 12, so the track starts at x + 4 (0.35 × 12 = 4.2) and is
        // 4 wide (3.6 rounded).
        g.fillRect (x + juce::roundToInt (0.35f * (float) across), y, juce::roundToInt (0.3f * (float) across), height);
        // The thumb is inset by 1 on one side and 3 on the other: width 14 gives a thumb 10 wide
        // at x + 1.
        thumb = { x + 1, thumbStartPosition, width - 4, thumbSize };
    }
    else
    {
        const auto across = height - 2;
        g.fillRect (x, y + juce::roundToInt (0.35f * (float) across), width, juce::roundToInt (0.3f * (float) across));
        thumb = { thumbStartPosition, y + 1, thumbSize, height - 4 };
    }

    g.setColour (grey.withAlpha (active ? 0.95f : 0.7f));
    g.fillRect (thumb);
    g.setColour (Colours::black.withAlpha (active ? 0.3f : 0.15f));
    g.drawRect (thumb, 1);

    // Thumbs of 16 or less have no room for the grips.
    if (thumbSize <= 16)
        return;

    // Three pairs of grip lines across the bar, 4 pixels apart around the
    // thumb's centre, from 0.2 to 0.8 of the bar's breadth.
    const auto breadth = (float) ((isScrollbarVertical ? width : height) - 2);
    const auto edge = (float) (isScrollbarVertical ? x : y);
    const auto from = edge + 0.2f * breadth, to = edge + 0.8f * breadth;
    const auto tint = isScrollbarVertical ? Colours::orange : Colours::violet;
    const auto line = [&] (int at)
    {
        if (isScrollbarVertical)
            g.drawHorizontalLine (at, from, to);
        else
            g.drawVerticalLine (at, from, to);
    };

    // A thumb starting at 100 and 40 long has its centre at 120, so lines go at 124, 120 and 116,
    // each with a tinted line one pixel before it.
    const auto centre = thumbStartPosition + thumbSize / 2;
    for (int n = 3; n >= 1; --n)
    {
        const auto p = centre + (n - 2) * 4;
        g.setColour (Colours::black.withAlpha (0.15f));
        line (p);
        g.setColour (tint.withAlpha (0.15f));
        line (p - 1);
    }
}
