#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The scroll bars of the librarian's lists: a faint track, a grey thumb with
    grip lines when it is long enough, and end buttons cut from one picture
    (its upper part for the top button of a vertical bar, its lower part for
    every other button). */
class ScrollBarLookAndFeel : public juce::LookAndFeel_V1
{
public:
    ScrollBarLookAndFeel();
    ~ScrollBarLookAndFeel() override;

    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool isMouseOverButton, bool isButtonDown) override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;

    int getScrollbarButtonSize (juce::ScrollBar&) override;

    /** The picture of both end buttons, 18 x 38. */
    juce::Image sliderCap;

    /** Rows of sliderCap where the picture of the other buttons begins. */
    static constexpr int lowerButtonRow = 15;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollBarLookAndFeel)
};
