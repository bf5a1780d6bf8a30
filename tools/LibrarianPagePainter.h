#pragma once

#include "tools/ArtworkGenerator.h"

/** The librarian page's pictures: its two page pictures (the ground with the
    wells of the lists and fields, and over it the printing: captions, list
    headings, column headings and frames), its push buttons, the check mark,
    the sort arrow, the scroll-bar end buttons and the folder pictures of the
    library tree. */
class LibrarianPagePainter
{
public:
    explicit LibrarianPagePainter (const PanelPainter& p) : painter (p) {}

    /** Adds every picture of the page; `windowGround` is the window's plain
        background (top bar and body), 880 x 620. */
    void addPictures (std::vector<ArtworkGenerator::Picture>&, const juce::Image& windowGround) const;

    juce::Image ground (const juce::Image& windowGround) const;
    juce::Image printing() const;
    juce::Image checkMark() const;
    juce::Image scrollBarCap() const;
    juce::Image folder (bool selected) const;

private:
    const PanelPainter& painter;
};
