#pragma once

#include "tools/ArtworkGenerator.h"

#include <string_view>

/** What every sound page prints on its background, whatever its layout:
    captions in the clear rows of the knob frames or below the other
    controls, section titles over their controls, the wordmark, the maker's
    mark and the position names of pointer knobs. */
class PagePrinter
{
public:
    explicit PagePrinter (const PanelPainter& p) : painter (p) {}

    /** The picture of that name in the list; null when there is none. */
    static juce::Image* find (std::vector<ArtworkGenerator::Picture>& pictures, const juce::String& name)
    {
        for (auto& p : pictures)
            if (p.name == name)
                return &p.image;
        return nullptr;
    }

    static juce::String toString (std::string_view s) { return juce::String (s.data(), s.size()); }

    /** Captions and section titles of a layout table; window coordinates are
        page coordinates moved down by pageY. Only controls inside the window
        count. A list box has its caption above, or below with listCaptionBelow. */
    template <typename Control, size_t numControls>
    void printCaptionsAndSections (juce::Graphics& g, const Control (&controls)[numControls], int pageY,
                                   bool listCaptionBelow = false) const
    {
        using namespace juce;
        using Kind = decltype (Control::kind);

        auto inWindow = [pageY] (const Control& c) { return Rectangle<int> (c.x, c.y + pageY, c.width, c.height); };
        auto onPage = [] (const Control& c) { return c.x + c.width <= 880; };

        std::vector<std::pair<String, Rectangle<int>>> sections;
        for (const auto& c : controls)
        {
            if (c.section.empty() || ! onPage (c))
                continue;
            const auto name = toString (c.section);
            auto it = std::find_if (sections.begin(), sections.end(), [&] (auto& s) { return s.first == name; });
            if (it == sections.end())
                sections.push_back ({ name, inWindow (c) });
            else
                it->second = it->second.getUnion (inWindow (c));
        }
        for (const auto& [name, area] : sections)
        {
            auto title = Rectangle<int> (area.getX(), area.getY() - 16, area.getWidth(), 13);

            // A narrow section still gets a stretch of rule either side of its name.
            const auto needed = painter.captionFont (11.5f).withExtraKerningFactor (0.12f).getStringWidth (name) + 48;
            if (title.getWidth() < needed)
                title = title.withSizeKeepingCentre (needed, title.getHeight());

            // A control of another section in the way shortens the rule on its side.
            for (const auto& c : controls)
            {
                const auto other = inWindow (c).expanded (4);
                if (! onPage (c) || toString (c.section) == name || ! other.intersects (title))
                    continue;
                if (other.getCentreX() < title.getCentreX())
                    title.setLeft (other.getRight());
                else
                    title.setRight (other.getX());
            }
            painter.drawSectionTitle (g, name, title.toFloat());
        }

        for (const auto& c : controls)
        {
            if (c.caption.empty() || ! onPage (c))
                continue;
            const auto r = inWindow (c).toFloat();
            const auto caption = toString (c.caption);
            if (c.kind == Kind::knob || c.kind == Kind::pointerKnob)
            {
                // A pointer knob's short name carries the names of its
                // positions around it: it gets the larger size.
                const auto top = (float) captionTopOfFrame (c.width, c.height);
                const auto height = c.kind == Kind::pointerKnob || c.width >= 100 ? 11.0f : 10.0f;
                painter.drawCaption (g, caption, r.withTrimmedTop (top).withHeight (13.0f), height);
            }
            else if (c.kind == Kind::comboBox)
            {
                const auto y = listCaptionBelow ? r.getBottom() + 5.0f : r.getY() - 17.0f;
                painter.drawCaption (g, caption, Rectangle<float> (r.getCentreX() - 60.0f, y, 120.0f, 12.0f), 10.0f);
            }
            else
            {
                painter.drawCaption (g, caption, Rectangle<float> (r.getCentreX() - 45.0f, r.getBottom() + 2.0f, 90.0f, 13.0f),
                                     c.kind == Kind::led ? 9.5f : (c.width < 60 ? 9.5f : 10.5f));
            }
        }
    }

    /** Knob frames keep their lowest rows clear for the caption. */
    static int captionTopOfFrame (int width, int height)
    {
        struct Band { int w, h, top; };
        static constexpr Band bands[] = {
            { 122, 132, 110 }, { 100, 106, 88 }, { 110, 116, 97 }, { 68, 72, 57 },
            { 94, 98, 83 }, { 64, 68, 55 },
        };
        for (const auto& b : bands)
            if (b.w == width && b.h == height)
                return b.top;
        return height;
    }

    /** The product name with a line under it, left-aligned in the band. */
    void printWordmark (juce::Graphics& g, juce::Rectangle<float> band, float height, const juce::String& subtitle) const
    {
        using namespace juce;
        const auto name = band.withHeight (height * 1.3f);
        g.setFont (painter.captionFont (height).withExtraKerningFactor (0.18f));
        g.setColour (Colours::black.withAlpha (0.6f));
        g.drawText ("SORVANTA", name.translated (0.0f, 1.5f), Justification::centredLeft, false);
        g.setGradientFill (ColourGradient (PanelPainter::gold.brighter (0.3f), 0.0f, name.getY(),
                                           PanelPainter::amber.darker (0.2f), 0.0f, name.getBottom(), false));
        g.drawText ("SORVANTA", name, Justification::centredLeft, false);
        painter.drawCaption (g, subtitle, { band.getX() + 2.0f, name.getBottom() - 2.0f, band.getWidth(), 12.0f }, 10.0f,
                             Justification::centredLeft);
    }

    /** The maker's mark that the link button covers. */
    void printMakerMark (juce::Graphics& g, juce::Rectangle<float> mark) const
    {
        using namespace juce;
        g.setColour (PanelPainter::gold.withAlpha (0.5f));
        g.drawRoundedRectangle (mark.reduced (2.0f), 3.0f, 1.0f);
        const auto inner = mark.reduced (8.0f, 3.0f);
        const auto nameHeight = jmin (15.0f, inner.getHeight() * 0.6f);
        const auto gap = (inner.getHeight() - nameHeight - 9.0f) / 2.0f;
        g.setFont (painter.captionFont (nameHeight).withExtraKerningFactor (0.25f));
        g.setColour (PanelPainter::gold);
        g.drawText ("ZELK", inner.withTrimmedTop (gap).withHeight (nameHeight), Justification::centred, false);
        painter.drawCaption (g, "MUSIC INC.", inner.withTrimmedTop (gap + nameHeight).withHeight (9.0f), 8.5f);
    }

    /** Names of a pointer knob's positions around it, on the detents the
        strip draws (the same spread as the painter's pointer knob). */
    void printPositions (juce::Graphics& g, juce::Point<float> centre, float radius, const juce::StringArray& names,
                         float height) const
    {
        using namespace juce;
        const auto positions = names.size();
        const auto spread = positions <= 3 ? MathConstants<float>::pi / 3.0f : MathConstants<float>::pi * 0.75f;
        for (int p = 0; p < positions; ++p)
        {
            const auto angle = positions > 1 ? -spread + 2.0f * spread * (float) p / (float) (positions - 1) : 0.0f;
            const auto at = centre.getPointOnCircumference (radius, angle);
            const auto width = (float) painter.captionFont (height).getStringWidth (names[p]) + 4.0f;
            // Left of the knob the names end at the detent, right of it they start there.
            auto box = Rectangle<float> (width, height + 2.0f).withCentre (at);
            if (std::sin (angle) > 0.3f)
                box.setX (at.x - 4.0f);
            else if (std::sin (angle) < -0.3f)
                box.setX (at.x - width + 4.0f);
            painter.drawCaption (g, names[p], box, height);
        }
    }

private:
    const PanelPainter& painter;
};
