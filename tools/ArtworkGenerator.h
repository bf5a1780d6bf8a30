#pragma once

#include "tools/PanelPainter.h"

/** Draws every picture the window embeds, at its exact pixel size, and writes
    them as PNG files named as the program's resources expect. */
class ArtworkGenerator
{
public:
    ArtworkGenerator (juce::Typeface::Ptr captionFace, juce::Typeface::Ptr displayFace);

    /** Writes all pictures into the folder; false if any could not be written. */
    bool writeAll (const juce::File& folder) const;

    /** A proof sheet for a person: the main page assembled from the pictures
        as the window would show it, and sampled frames of every strip. */
    juce::Image contactSheet() const;

    /** The main page alone, assembled as the window shows it. */
    juce::Image pagePreview() const;

    struct Picture
    {
        juce::String name;
        juce::Image image;
    };

    std::vector<Picture> drawAll() const;

private:
    juce::Image knobStrip (int width, int frameHeight, juce::Point<float> centre, float radius,
                           PanelPainter::KnobStyle) const;
    juce::Image pointerStrip (int width, int frameHeight, int positions, juce::Point<float> centre,
                              float radius) const;
    juce::Image single (int width, int height, std::function<void (juce::Graphics&, juce::Rectangle<float>)> draw) const;

    juce::Image editorBackground() const;
    juce::Image mainPageBackground() const;

    void drawBody (juce::Image&, int seed) const;
    void drawTopBar (juce::Image&) const;
    void drawMainPage (juce::Graphics&) const;

    PanelPainter painter;
};
