#pragma once

#include "tools/ArtworkGenerator.h"

/** The under-the-hood sound page's pictures: its background (the window's
    plain body with the page's printing) and its switches. */
class UnderTheHoodPagePainter
{
public:
    explicit UnderTheHoodPagePainter (const PanelPainter& p) : painter (p) {}

    /** Adds the page's pictures; must run while the window background in the
        list is still plain, since the page starts from a copy of it. */
    void addPictures (std::vector<ArtworkGenerator::Picture>&) const;

private:
    void printPage (juce::Image&) const;

    const PanelPainter& painter;
};
