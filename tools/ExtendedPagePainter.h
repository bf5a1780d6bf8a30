#pragma once

#include "tools/ArtworkGenerator.h"

/** The extended sound page's pictures: its background (the window's plain
    body with the page's printing added), the linked-envelope overlay, the
    small switches and the divider arrows. */
class ExtendedPagePainter
{
public:
    explicit ExtendedPagePainter (const PanelPainter& p) : painter (p) {}

    /** Prints the page onto the window background already in the list and
        adds the page's other pictures. */
    void addPictures (std::vector<ArtworkGenerator::Picture>&) const;

    juce::Image linkedOverlay() const;

private:
    void printPage (juce::Image& windowBackground) const;

    const PanelPainter& painter;
};
