#pragma once

#include "tools/PanelPainter.h"

#include <utility>
#include <vector>

/** The preferences page's pictures: its background with every caption and
    section title, the command buttons with their labels, and the small step
    arrows of the page's template box. */
class PreferencesPagePainter
{
public:
    explicit PreferencesPagePainter (const PanelPainter& painter) : painter (painter) {}

    using Picture = std::pair<juce::String, juce::Image>;

    /** Every picture by resource name (without ".png"). `windowGround` is the
        window's plain background (top bar and body), 880 x 620. */
    std::vector<Picture> drawAll (const juce::Image& windowGround) const;

    juce::Image background (const juce::Image& windowGround) const;
    juce::Image commandButton (int width, int height, const juce::String& label, bool on) const;
    juce::Image arrow (bool up, bool on) const;

private:
    void drawSection (juce::Graphics&, const juce::String& title, juce::Rectangle<float> area) const;

    const PanelPainter& painter;
};
