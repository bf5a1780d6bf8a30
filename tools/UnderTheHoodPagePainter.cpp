/*
 * Builds the under-the-hood page's pictures for the artwork list: a background made from a copy of
 * the plain extended-page background with the page's printing added, and an off and an on square
 * switch. Control positions come from the page layout and are shifted down by its pageY into
 * window coordinates.
 */
#include "tools/UnderTheHoodPagePainter.h"
#include "tools/PagePrinter.h"

#include "editor/UnderTheHoodPageLayout.h"

using namespace juce;

namespace
{
    // Layout controls are in page coordinates; adding pageY places them in the window picture the
    // page is printed on.
    Rectangle<float> inWindow (const UnderTheHoodPageLayout::Control& c)
    {
        return Rectangle<int> (c.x, c.y + UnderTheHoodPageLayout::pageY, c.width, c.height).toFloat();
    }
}

void UnderTheHoodPagePainter::addPictures (std::vector<ArtworkGenerator::Picture>& pictures) const
{
    // Without the plain extended background in the list, no page background is added, though the
    // switches still are.
    if (auto* plain = PagePrinter::find (pictures, "extendedpage_1_back"))
    {
        // Printed on a copy, so the extended page's own background stays plain.
        auto page = plain->createCopy();
        printPage (page);
        pictures.push_back ({ "underthehoodpage_1_back", page });
    }

    for (auto on : { false, true })
    {
        // Cleared to transparent, so only the switch itself is drawn.
        Image image (Image::ARGB, 43, 43, true);
        Graphics g (image);
        painter.drawSquareSwitch (g, image.getBounds().toFloat(), on);
        pictures.push_back ({ on ? "pushbutton_square_on" : "pushbutton_square_off", image });
    }
}

void UnderTheHoodPagePainter::printPage (Image& image) const
{
    using namespace UnderTheHoodPageLayout;
    Graphics g (image);
    const PagePrinter printer (painter);

    printer.printWordmark (g, { 30.0f, 86.0f, 260.0f, 44.0f }, 34.0f, "UNDER THE HOOD");

    // The divider box draws only its text: its display window is printed here.
    painter.drawDisplayWindow (g, inWindow (control ("LFOClockDivider")).expanded (4.0f, 2.0f));

    printer.printCaptionsAndSections (g, controls, pageY);

    const auto positions = [&] (const char* name, StringArray names)
    {
        const auto r = inWindow (control (name));
        // Each control's labels are anchored 47 right and 45 down from its top left.
        printer.printPositions (g, r.getTopLeft().translated (47.0f, 45.0f), 44.0f, names, 8.5f);
    };
    positions ("TriggerMode", { "SINGLE", "MULTI", "RESET" });
    positions ("KeyPriority", { "LOW", "HIGH", "LAST" });
    positions ("GlideType", { "RATE", "TIME", "EXP" });
    // Both bend controls get the same eight labels.
    for (auto* bend : { "BendUpAmount", "BendDownAmount" })
        positions (bend, { "OFF", "2", "3", "4", "5", "7", "12", "24" });

    printer.printMakerMark (g, inWindow (control ("webLinkButton")));
}
