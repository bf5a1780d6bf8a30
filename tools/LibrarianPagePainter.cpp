#include "tools/LibrarianPagePainter.h"
#include "tools/PagePrinter.h"
#include "tools/PreferencesPagePainter.h"

#include "librarian/LibrarianPageLayout.h"

using namespace juce;

namespace
{
    using namespace LibrarianPageLayout;

    /** Window (= picture) coordinates of a page rectangle. */
    Rectangle<float> inWindow (float x, float y, float width, float height)
    {
        return { x, y + (float) pageY, width, height };
    }

    Rectangle<float> inWindow (const Child& c)
    {
        return inWindow ((float) c.x, (float) c.y, (float) c.width, (float) c.height);
    }

    // The three lists stand side by side in one recessed screen, divided by
    // engraved rules. A band along its top holds each list's heading and,
    // below it, the column headings beside the sort arrows.
    constexpr float screenTop = 63.0f, titleBottom = 76.0f, headingBottom = 88.0f, screenBottom = 538.0f;
    constexpr float screenLeft = 19.0f, screenRight = 866.0f;
    constexpr float libraryDivider = 289.5f, bankDivider = 615.5f;

    /** The column of the screen a list lies in, between the rules either side. */
    Rectangle<float> column (const Child& list)
    {
        const auto x = (float) list.x;
        const auto left = x < libraryDivider ? screenLeft : x < bankDivider ? libraryDivider : bankDivider;
        const auto right = x < libraryDivider ? libraryDivider : x < bankDivider ? bankDivider : screenRight;
        return inWindow (left, screenTop, right - left, screenBottom - screenTop);
    }

    Rectangle<float> screen()
    {
        return inWindow (screenLeft, screenTop, screenRight - screenLeft, screenBottom - screenTop);
    }

    /** Captions of buttons, the search field and the auto-send box stand on
        one line above the row of controls. */
    constexpr float captionTop = 12.0f, captionHeight = 13.0f, captionSize = 10.5f, captionGap = 8.0f;

    /** Column headings in the band at the top of the screen. */
    constexpr float headingSize = 10.0f;

    /** The presets list's category column ends where its rows draw their rule. */
    constexpr float categoryColumnRight = 440.0f;

    String toString (std::string_view s) { return PagePrinter::toString (s); }

    Image single (int width, int height, const std::function<void (Graphics&, Rectangle<float>)>& draw)
    {
        Image image (Image::ARGB, width, height, true);
        Graphics g (image);
        draw (g, image.getBounds().toFloat());
        return image;
    }
}

Image LibrarianPagePainter::ground (const Image& windowGround) const
{
    // The window's top bar stays; the page gets a body of its own, with screws
    // only at the top, since the screen reaches down into the lower corners.
    Image image = windowGround.convertedToFormat (Image::RGB).createCopy();
    painter.drawPanel (image, { 0, pageY, pictureWidth, pictureHeight - pageY }, PanelPainter::panel, 53);

    Graphics g (image);
    const auto top = (float) pageY;
    g.setColour (Colours::white.withAlpha (0.08f));
    g.fillRect (0.0f, top + 2.0f, (float) pictureWidth, 1.0f);
    for (auto x : { 13.0f, (float) pictureWidth - 13.0f })
        painter.drawScrew (g, { x, top + 13.0f }, 5.0f, 0.6f + x * 0.01f);

    // The screen: a dark glass the lists' transparent rows lie on.
    const auto glass = screen();
    g.setColour (Colours::white.withAlpha (0.07f));
    g.drawRoundedRectangle (glass.translated (0.0f, 1.0f), 5.0f, 1.0f);
    g.setColour (Colours::black);
    g.fillRoundedRectangle (glass, 5.0f);
    g.setGradientFill (ColourGradient (Colour (24, 20, 16), 0.0f, glass.getY(),
                                       Colour (12, 10, 8), 0.0f, glass.getBottom(), false));
    g.fillRoundedRectangle (glass.reduced (2.0f), 4.0f);

    // The band of column headings, a shade lighter than the rows.
    const auto band = glass.reduced (2.0f).withBottom ((float) pageY + headingBottom);
    g.setGradientFill (ColourGradient (Colour (44, 40, 34), 0.0f, band.getY(), Colour (28, 25, 21), 0.0f, band.getBottom(), false));
    g.fillRoundedRectangle (band.withTrimmedBottom (-3.0f), 4.0f);
    g.setColour (Colour (22, 19, 15));
    g.fillRect (band.withTop (band.getBottom() - 1.0f).withHeight (3.0f));

    // The search field and the auto-send box draw no ground of their own.
    painter.drawDisplayWindow (g, inWindow (child ("searchEditor")).withRight (inWindow (child ("clearSearchButton")).getRight())
                                       .expanded (4.0f, 3.0f));
    const auto box = inWindow (child ("autoSendToggle")).expanded (2.0f);
    g.setColour (Colours::white.withAlpha (0.1f));
    g.drawRoundedRectangle (box.translated (0.0f, 1.0f), 2.5f, 1.0f);
    g.setColour (Colours::black);
    g.fillRoundedRectangle (box, 2.5f);
    g.setGradientFill (ColourGradient (Colour (26, 18, 8), 0.0f, box.getY(), Colour (10, 7, 4), 0.0f, box.getBottom(), false));
    g.fillRoundedRectangle (box.reduced (1.5f), 2.0f);
    g.setColour (Colour (70, 66, 60));
    g.drawRoundedRectangle (box, 2.5f, 1.0f);

    return image;
}

Image LibrarianPagePainter::printing() const
{
    Image image (Image::ARGB, pictureWidth, pictureHeight, true);
    Graphics g (image);

    // Frames: the screen's rim and the rules between the lists.
    const auto glass = screen();
    g.setColour (PanelPainter::gold.withAlpha (0.45f));
    g.drawRoundedRectangle (glass.reduced (0.5f), 5.0f, 1.0f);
    for (auto x : { libraryDivider, bankDivider })
    {
        const auto rule = Rectangle<float> (x - 1.0f, glass.getY() + 2.0f, 1.0f, glass.getHeight() - 4.0f);
        g.setColour (Colours::black.withAlpha (0.8f));
        g.fillRect (rule);
        g.setColour (PanelPainter::gold.withAlpha (0.35f));
        g.fillRect (rule.translated (1.0f, 0.0f));
    }
    const auto bandBottom = (float) pageY + headingBottom - 1.0f;
    g.setColour (PanelPainter::gold.withAlpha (0.3f));
    g.fillRect (Rectangle<float> (glass.getX() + 2.0f, bandBottom, glass.getWidth() - 4.0f, 1.0f));

    // Each list's heading over its column, on the gold rule of the other pages.
    for (const auto& c : children)
        if (c.kind == Kind::list)
        {
            const auto col = column (c);
            painter.drawSectionTitle (g, toString (c.caption),
                                      Rectangle<float> (col.getX() + 8.0f, (float) pageY + screenTop + 1.0f,
                                                        col.getWidth() - 16.0f, titleBottom - screenTop - 1.0f));
        }

    // Column headings in the band: the sort arrows stand at the right end of
    // the presets' columns, the headings at their left.
    const auto bandText = [&] (const String& text, float left, float right)
    {
        painter.drawCaption (g, text, inWindow (left, titleBottom, right - left, headingBottom - titleBottom - 1.0f),
                             headingSize, Justification::centredLeft);
    };
    const auto& browser = child ("presetsBrowser");
    bandText ("FOLDERS", (float) browser.x + 6.0f, libraryDivider - 6.0f);

    const auto& presets = child ("presetsDisplay");
    const auto& byCategory = child ("sortByCategoryToggle");
    const auto& byName = child ("sortByNameToggle");
    bandText (toString (byCategory.caption), (float) presets.x + 6.0f, (float) byCategory.x - 4.0f);
    bandText (toString (byName.caption), categoryColumnRight + 7.0f, (float) byName.x - 4.0f);
    g.setColour (Colours::black.withAlpha (0.6f));
    g.fillRect (inWindow (categoryColumnRight - 0.5f, titleBottom + 1.0f, 1.0f, headingBottom - titleBottom - 2.0f));

    const auto& bank = child ("hardwareBank");
    const auto slotRight = (float) (bank.x + bankSlotColumnWidth);
    bandText ("SLOT", (float) bank.x + 5.0f, slotRight - 2.0f);
    bandText ("NAME", slotRight + 5.0f, (float) (bank.x + bank.width) - 4.0f);
    g.setColour (Colours::black.withAlpha (0.6f));
    g.fillRect (inWindow (slotRight - 0.5f, titleBottom + 1.0f, 1.0f, headingBottom - titleBottom - 2.0f));

    // Captions above the buttons, the search field and the auto-send box, all
    // on one line, each centred over its control at its natural width; two
    // that would come closer than captionGap are both squeezed a little.
    struct Caption { String text; float centre, width; };
    std::vector<Caption> captions;
    const auto font = painter.captionFont (captionSize);
    for (const auto& c : children)
        if (! c.caption.empty() && (c.kind == Kind::pushButton || c.kind == Kind::searchField || c.kind == Kind::checkBox))
            captions.push_back ({ toString (c.caption), inWindow (c).getCentreX(), font.getStringWidthFloat (toString (c.caption)) + 2.0f });

    std::sort (captions.begin(), captions.end(), [] (auto& a, auto& b) { return a.centre < b.centre; });
    for (size_t i = 1; i < captions.size(); ++i)
    {
        auto& left = captions[i - 1];
        auto& right = captions[i];
        const auto room = right.centre - left.centre - captionGap;
        const auto needed = (left.width + right.width) / 2.0f;
        if (needed > room)
        {
            left.width *= room / needed;
            right.width *= room / needed;
        }
    }
    for (const auto& c : captions)
        painter.drawCaption (g, c.text, { c.centre - c.width / 2.0f, (float) pageY + captionTop, c.width, captionHeight },
                             captionSize);

    return image;
}

Image LibrarianPagePainter::checkMark() const
{
    return single (11, 11, [&] (Graphics& g, Rectangle<float> r)
    {
        Path cross;
        const auto a = r.reduced (2.2f);
        cross.startNewSubPath (a.getTopLeft());
        cross.lineTo (a.getBottomRight());
        cross.startNewSubPath (a.getTopRight());
        cross.lineTo (a.getBottomLeft());
        const PathStrokeType stroke (1.8f, PathStrokeType::curved, PathStrokeType::rounded);

        g.setColour (Colours::black.withAlpha (0.6f));
        g.strokePath (cross, stroke, AffineTransform::translation (0.0f, 0.8f));
        g.setGradientFill (ColourGradient (PanelPainter::gold.brighter (0.3f), 0.0f, a.getY(),
                                           PanelPainter::amber, 0.0f, a.getBottom(), false));
        g.strokePath (cross, stroke);
    });
}

Image LibrarianPagePainter::scrollBarCap() const
{
    // 18 x 38. The top button of a bar shows rows 0 to 15, every other button
    // rows 15 on; the picture lies 2 pixels left of the button, so columns 2
    // to 15 fall on a 14-pixel bar.
    return single (18, 38, [&] (Graphics& g, Rectangle<float>)
    {
        const auto key = [&] (Rectangle<float> area, bool up)
        {
            g.setGradientFill (ColourGradient (Colour (96, 92, 86), 0.0f, area.getY(), Colour (40, 38, 36), 0.0f, area.getBottom(), false));
            g.fillRoundedRectangle (area, 2.5f);
            g.setColour (Colours::black.withAlpha (0.8f));
            g.drawRoundedRectangle (area, 2.5f, 0.8f);

            const auto c = area.getCentre();
            Path arrow;
            arrow.addTriangle (c.x - 3.5f, c.y + 2.0f, c.x + 3.5f, c.y + 2.0f, c.x, c.y - 2.5f);
            if (! up)
                arrow.applyTransform (AffineTransform::verticalFlip (2.0f * c.y));
            g.setColour (PanelPainter::gold.brighter (0.2f));
            g.fillPath (arrow);
        };
        key ({ 3.5f, 1.5f, 11.0f, 12.5f }, true);
        key ({ 3.5f, 17.5f, 11.0f, 12.5f }, false);
    });
}

Image LibrarianPagePainter::folder (bool selected) const
{
    // 29 x 23: a folder in the panel's amber; the selected one open and lit.
    return single (29, 23, [&] (Graphics& g, Rectangle<float> r)
    {
        const auto body = r.reduced (2.5f, 3.5f).withTrimmedTop (2.0f);
        Path back;
        back.startNewSubPath (body.getX(), body.getY() - 2.0f);
        back.lineTo (body.getX() + 8.0f, body.getY() - 2.0f);
        back.lineTo (body.getX() + 10.5f, body.getY() + 1.0f);
        back.lineTo (body.getRight(), body.getY() + 1.0f);
        back.lineTo (body.getRight(), body.getBottom());
        back.lineTo (body.getX(), body.getBottom());
        back.closeSubPath();
        back = back.createPathWithRoundedCorners (1.5f);

        g.setColour (Colours::black.withAlpha (0.5f));
        g.fillPath (back, AffineTransform::translation (0.6f, 1.0f));
        g.setGradientFill (ColourGradient (selected ? PanelPainter::gold : PanelPainter::amber.darker (0.45f), 0.0f, body.getY(),
                                           selected ? PanelPainter::amber : PanelPainter::amber.darker (0.8f), 0.0f, body.getBottom(), false));
        g.fillPath (back);

        // The front flap: tilted back when open.
        Path front;
        const auto lift = selected ? 3.0f : 0.0f;
        front.startNewSubPath (body.getX() + lift, body.getY() + 4.0f);
        front.lineTo (body.getRight() + (selected ? 1.0f : 0.0f), body.getY() + 4.0f);
        front.lineTo (body.getRight() - lift * 0.6f, body.getBottom());
        front.lineTo (body.getX(), body.getBottom());
        front.closeSubPath();
        front = front.createPathWithRoundedCorners (1.5f);
        g.setGradientFill (ColourGradient (selected ? Colour (255, 226, 150) : PanelPainter::amber.darker (0.15f), 0.0f, body.getY() + 4.0f,
                                           selected ? PanelPainter::lampOn : PanelPainter::amber.darker (0.55f), 0.0f, body.getBottom(), false));
        g.fillPath (front);
        g.setColour (Colours::black.withAlpha (0.55f));
        g.strokePath (back, PathStrokeType (0.8f));
        g.strokePath (front, PathStrokeType (0.8f));
    });
}

void LibrarianPagePainter::addPictures (std::vector<ArtworkGenerator::Picture>& pictures, const Image& windowGround) const
{
    pictures.push_back ({ "librarianpage_final", ground (windowGround) });
    pictures.push_back ({ "librarianpage_back", printing() });

    for (auto on : { false, true })
        pictures.push_back ({ on ? "switchrectangleOn" : "switchrectangleOff",
                              single (62, 32, [&] (Graphics& g, Rectangle<float> r) { painter.drawPushButton (g, r, on); }) });

    pictures.push_back ({ "x", checkMark() });
    pictures.push_back ({ "SliderCap", scrollBarCap() });
    pictures.push_back ({ "BrowserFolder", folder (false) });
    pictures.push_back ({ "BrowserFolderSelected", folder (true) });

    // The name column's sort arrow is a picture of its own, drawn like the
    // preferences page's arrow it stands beside in the resources; the program
    // embeds it from a folder of its own, under the same file name.
    pictures.push_back ({ "librarian/arrowupOff", PreferencesPagePainter (painter).arrow (true, false) });
}
