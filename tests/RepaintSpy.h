#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Holds a component where a window would, at its top left, and keeps the
    areas the component and its children ask to have repainted; then paints
    them as the window would, into an image of its own. Needs no display. */
class RepaintSpy : public juce::Component
{
public:
    explicit RepaintSpy (juce::Component& contentToHold) : content (contentToHold)
    {
        setBounds (contentToHold.getLocalBounds());
        content.setTopLeftPosition (0, 0);
        addAndMakeVisible (content);
        content.setVisible (true);
        setCachedComponentImage (new Marks (*this));
        setVisible (true);
    }

    ~RepaintSpy() override
    {
        setCachedComponentImage (nullptr);
        removeChildComponent (&content);
    }

    /** The areas asked for since the last paint or forget, in the held
        component's coordinates. */
    const juce::RectangleList<int>& getMarkedAreas() const noexcept    { return marked; }
    void forgetMarkedAreas()                                          { marked.clear(); }

    /** Paints the marked areas as the window would and forgets them. */
    void paintMarkedAreas()
    {
        if (marked.isEmpty())
            return;

        if (canvas.getWidth() != getWidth() || canvas.getHeight() != getHeight())
            canvas = juce::Image (juce::Image::RGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);

        juce::Graphics g (canvas);
        g.reduceClipRegion (marked);
        marked.clear();
        content.paintEntireComponent (g, true);
    }

private:
    /** Told of every repaint below the holder, as a window's image would be. */
    struct Marks : juce::CachedComponentImage
    {
        explicit Marks (RepaintSpy& o) : owner (o) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override                              { owner.marked.add (owner.getLocalBounds()); return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { owner.marked.add (area); return true; }
        void releaseResources() override {}
        RepaintSpy& owner;
    };

    juce::Component& content;
    juce::RectangleList<int> marked;
    juce::Image canvas;
};
