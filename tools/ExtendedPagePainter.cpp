/*
 * Fills in the extended sound page's pictures in the generator's list. It prints titles, captions,
 * position labels and the maker mark onto the window background already in the list, then appends
 * the linked-envelope overlay, both states of the small square switch and both arrows. Each
 * position comes from an ExtendedPageLayout control, whose y is counted from the page and is moved
 * down by pageY into window coordinates.
 */
#include "tools/ExtendedPagePainter.h"
#include "tools/PagePrinter.h"

#include "editor/ExtendedPageLayout.h"

using namespace juce;

namespace
{
    const Colour linkYellow { 255, 214, 64 };

    Rectangle<float> inWindow (const ExtendedPageLayout::Control& c)
    {
        // A control at page y 40 lands at window y pageY + 40; x, width and height pass through
        // unchanged.
        return Rectangle<int> (c.x, c.y + ExtendedPageLayout::pageY, c.width, c.height).toFloat();
    }
}

void ExtendedPagePainter::addPictures (std::vector<ArtworkGenerator::Picture>& pictures) const
{
    // If no picture with this name is in the list yet, nothing is printed, but the other pictures
    // are still appended.
    if (auto* background = PagePrinter::find (pictures, "extendedpage_1_back"))
        printPage (*background);

    // Each picture starts fully transparent and the drawing gets its whole bounds.
    auto single = [] (int w, int h, auto draw)
    {
        Image image (Image::ARGB, w, h, true);
        Graphics g (image);
        draw (g, image.getBounds().toFloat());
        return image;
    };

    pictures.push_back ({ "linked_yellow_label", linkedOverlay() });
    pictures.push_back ({ "switchsquaresmallOff", single (44, 44, [&] (Graphics& g, auto r) { painter.drawSquareSwitch (g, r, false); }) });
    pictures.push_back ({ "switchsquaresmallOn", single (44, 44, [&] (Graphics& g, auto r) { painter.drawSquareSwitch (g, r, true); }) });
    pictures.push_back ({ "arrow_up", single (13, 12, [&] (Graphics& g, auto r) { painter.drawArrow (g, r, true); }) });
    pictures.push_back ({ "arrow_down", single (13, 12, [&] (Graphics& g, auto r) { painter.drawArrow (g, r, false); }) });
}

void ExtendedPagePainter::printPage (Image& image) const
{
    using namespace ExtendedPageLayout;
    Graphics g (image);
    const PagePrinter printer (painter);

    printer.printWordmark (g, { 30.0f, 82.0f, 260.0f, 40.0f }, 26.0f, "EXTENDED SOUND CONTROLS");

    // The divider box draws only its text: its display window is printed here.
    painter.drawDisplayWindow (g, inWindow (control ("LFOClockDivider")).expanded (4.0f, 3.0f));

    // Above the divider box lie the LFO switches' captions: its own goes below.
    printer.printCaptionsAndSections (g, controls, pageY, true);

    // No room above the lamps at the top edge: their title sits beside them.
    const auto inLamp = inWindow (control ("midiInLed"));
    // The 44-pixel box spans from 52 to 8 pixels left of the lamp, so the right-justified title
    // ends 8 pixels before it.
    painter.drawCaption (g, "MIDI", { inLamp.getX() - 52.0f, inLamp.getY() + 5.0f, 44.0f, 13.0f }, 11.0f,
                         Justification::centredRight);

    const auto positions = [&] (const char* name, StringArray names)
    {
        const auto r = inWindow (control (name));
        // The labels are anchored 32 pixels right of and 31 below the control's top-left corner.
        printer.printPositions (g, r.getTopLeft().translated (32.0f, 31.0f), 29.0f, names, 9.0f);
    };
    positions ("TriggerMode", { "SINGLE", "MULTI", "RESET" });
    positions ("KeyPriority", { "LOW", "HIGH", "LAST" });
    positions ("GlideType", { "RATE", "TIME", "EXP" });

    printer.printMakerMark (g, inWindow (control ("webLinkButton")));
}

Image ExtendedPagePainter::linkedOverlay() const
{
    const auto& area = ExtendedPageLayout::linkedOverlay;
    // The overlay is exactly the layout's overlay area, so each control below is moved by
    // subtracting area.x and area.y.
    Image image (Image::ARGB, area.width, area.height, true);
    Graphics g (image);

    // Columns in overlay coordinates: decay and release are the linked pair,
    // sustain lies between them.
    auto column = [&] (const char* name)
    {
        const auto& c = ExtendedPageLayout::control (name);
        // Each column runs from y 14 and is area.height - 34 tall, clipped to the image less 3
        // pixels on each side so a column at the edge stays inside.
        return Rectangle<float> ((float) (c.x - area.x), 14.0f, (float) c.width, (float) area.height - 34.0f)
                   .getIntersection (image.getBounds().toFloat().reduced (3.0f, 0.0f));
    };

    // The top is trimmed 5 pixels so the tag, centred on the frame's top edge, has room above it;
    // the bottom is trimmed 12 pixels for the caption drawn beneath.
    const auto frame = image.getBounds().toFloat().reduced (1.5f).withTrimmedTop (5.0f).withTrimmedBottom (12.0f);
    g.setColour (linkYellow.withAlpha (0.05f));
    g.fillRoundedRectangle (frame, 6.0f);
    g.setColour (linkYellow.withAlpha (0.7f));
    g.drawRoundedRectangle (frame, 6.0f, 1.2f);

    for (auto* name : { "FilterEGDecay", "FilterEGRelease" })
    {
        g.setColour (linkYellow.withAlpha (0.08f));
        g.fillRoundedRectangle (column (name), 5.0f);
    }

    // The tag on the top edge, right of where the envelope's title is printed.
    const auto font = painter.captionFont (10.0f).withExtraKerningFactor (0.15f);
    const auto tagWidth = (float) font.getStringWidth ("LINKED") + 18.0f;
    // The tag is the text width plus 9 pixels each side, and its right end stays 12 pixels inside
    // the frame's right edge.
    const auto tag = Rectangle<float> (tagWidth, 12.0f).withCentre ({ frame.getRight() - 12.0f - tagWidth / 2.0f, frame.getY() });
    g.setColour (linkYellow);
    g.fillRoundedRectangle (tag, 3.0f);
    g.setColour (Colour (40, 30, 6));
    g.setFont (font);
    g.drawText ("LINKED", tag.translated (0.0f, 0.5f), Justification::centred, false);

    // Chain marks joining decay and release under each envelope's knobs.
    for (auto* decayName : { "FilterEGDecay", "VolumeEGDecay" })
    {
        const auto& decay = ExtendedPageLayout::control (decayName);
        // The release is chosen by the decay name's first letter: 'F' gives the filter envelope,
        // anything else the volume envelope.
        const auto& release = ExtendedPageLayout::control (decayName[0] == 'F' ? "FilterEGRelease" : "VolumeEGRelease");
        // The bracket's line runs 3 pixels below the decay knob's bottom, and its ends rise 4
        // pixels.
        const auto y = (float) (decay.y + decay.height - area.y) + 3.0f;
        const auto left = (float) (decay.x - area.x) + (float) decay.width * 0.5f;
        // The right end is clamped to 8 pixels inside the overlay so the bracket cannot leave the
        // image.
        const auto right = jmin ((float) (release.x - area.x) + (float) release.width * 0.5f, (float) area.width - 8.0f);
        g.setColour (linkYellow.withAlpha (0.85f));
        Path bracket;
        bracket.startNewSubPath (left, y - 4.0f);
        bracket.lineTo (left, y);
        bracket.lineTo (right, y);
        bracket.lineTo (right, y - 4.0f);
        g.strokePath (bracket, PathStrokeType (1.2f));
    }

    // The caption fills the bottom 13 pixels that the frame's trimmed bottom leaves free.
    painter.drawCaption (g, "DECAY = RELEASE", { 0.0f, (float) area.height - 13.0f, (float) area.width, 12.0f }, 9.5f);
    return image;
}
