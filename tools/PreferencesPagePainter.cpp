/*
 * Renders the preferences page's images and returns them by resource name. drawAll gathers them:
 * the background, which copies the window ground and paints section recesses, display wells and
 * right-aligned captions onto it; each command button in its off and on state; and four step
 * arrows. background walks three lists in order: the section table, the layout's controls, and the
 * global-settings rows, which are not among those controls. Section and control positions are page
 * coordinates that inWindow moves down by pageY. Captions sit to the left of their box, starting a
 * few pixels inside the owning section.
 */
#include "tools/PreferencesPagePainter.h"
#include "tools/PagePrinter.h"

#include "editor/PreferencesPageLayout.h"

using namespace juce;

namespace
{
    using namespace PreferencesPageLayout;

    // Built from the pointer and size because a string_view need not end in a null character.
    String toString (std::string_view s) { return String (s.data(), s.size()); }

    /** Window coordinates of a page rectangle. */
    Rectangle<float> inWindow (int x, int y, int width, int height)
    {
        // Only y moves: page x and window x are the same. A section at page y 12 lands at window y
        // 12 + pageY.
        return Rectangle<int> (x, y + pageY, width, height).toFloat();
    }

    Rectangle<float> inWindow (const Control& c) { return inWindow (c.x, c.y, c.width, c.height); }

    /** The sections of the page, as panels in page coordinates. */
    struct Section { const char* title; int x, y, width, height; };
    // sectionOf matches these titles against each control's section. The second entry takes its
    // title from the layout's globalSettingsSection, so the two names cannot drift apart.
    // background reads sections[1] directly as the global-settings panel, so the order of entries
    // matters.
    constexpr Section sections[] = {
        { "EDITOR",      14,  12, 256, 154 },
        { globalSettingsSection.data(), 278, 12, 260, 500 },
        { "CV MAPPING",  550, 12, 316, 148 },
        { "CALIBRATION", 550, 180, 316, 218 },
        { "SYSTEM",      550, 420, 316, 64 },
    };

    /** Which command button draws which resource. */
    struct ButtonPicture { const char* control; const char* off; const char* on; };
    // Each entry pairs a layout control name with its off and on resource names. drawAll draws
    // each button at that control's size with that control's caption.
    constexpr ButtonPicture buttonPictures[] = {
        { "noteCalibrationStartButton",  "buttonnotecalibrationstartOff",        "buttonnotecalibrationstartOn" },
        { "noteCalibrationStopButton",   "buttonnotecalibrationstopOff",         "buttonnotecalibrationstopOn" },
        { "pitchCv1VButton",             "buttonpitchcvcalibration1voff",        "buttonpitchcvcalibration1von" },
        { "pitchCv4VButton",             "buttonpitchcvcalibration4voff",        "buttonpitchcvcalibration4von" },
        { "restoreCvCalibrationButton",  "buttonrestoredefaultcvcalibrationOff", "buttonrestoredefaultcvcalibrationOn" },
        { "restoreCvMappingButton",      "buttonrestoredefaultcvmappingOff",     "buttonrestoredefaultcvmappingOn" },
        { "restoreGlobalSettingsButton", "buttonrestoredefaultglobalsettingsOff", "buttonrestoredefaultglobalsettingsOn" },
    };

    // When no title matches, the first section (EDITOR) is returned. The caption is then placed
    // against that section's left edge instead of failing.
    const Section& sectionOf (const Control& c)
    {
        for (const auto& s : sections)
            if (c.section == s.title)
                return s;
        return sections[0];
    }
}

// The recess is drawn in three passes: a 22% black fill, a darker 1 px outline, and a faint white
// outline shifted down 1 px that reads as a lit lower lip. The title band is 13 px high, starts 5
// px below the top, and is inset 12 px on each side.
void PreferencesPagePainter::drawSection (Graphics& g, const String& title, Rectangle<float> area) const
{
    // A shallow recess in the panel, its title on a gold rule along the top.
    g.setColour (Colours::black.withAlpha (0.22f));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (Colours::black.withAlpha (0.55f));
    g.drawRoundedRectangle (area, 5.0f, 1.0f);
    g.setColour (Colours::white.withAlpha (0.06f));
    g.drawRoundedRectangle (area.translated (0.0f, 1.0f).reduced (0.5f), 5.0f, 0.8f);

    // With an empty title only the recess is drawn.
    if (title.isNotEmpty())
        painter.drawSectionTitle (g, title, area.reduced (12.0f, 0.0f).withY (area.getY() + 5.0f).withHeight (13.0f));
}

Image PreferencesPagePainter::background (const Image& windowGround) const
{
    // Painting goes onto a copy, so the caller's ground image is left unchanged.
    Image image = windowGround.createCopy();
    Graphics g (image);

    // Sections are painted first so that the wells and captions land on top of the recesses.
    for (const auto& s : sections)
        drawSection (g, s.title, inWindow (s.x, s.y, s.width, s.height));

    // Combo boxes draw only their text and arrow: their wells are printed here.
    auto well = [&] (Rectangle<float> box)
    {
        // The well reaches 3 px to each side of the box and 2 px above and below it.
        painter.drawDisplayWindow (g, box.expanded (3.0f, 2.0f));
    };

    for (const auto& c : controls)
    {
        const auto r = inWindow (c);
        // The caption ends 9 px left of the box and starts 8 px inside the section. Example: for a
        // section at x 550 and a box at x 700, the caption spans x 558 with width 700 - 9 - 558 =
        // 133, right-aligned.
        if (c.kind == Kind::comboBox)
        {
            well (r);
            const auto& s = sectionOf (c);
            const auto left = (float) s.x + 8.0f;
            painter.drawCaption (g, toString (c.caption),
                                 Rectangle<float> (left, r.getY() + 2.0f, r.getX() - 9.0f - left, 13.0f),
                                 10.0f, Justification::centredRight);
        }
        else if (c.kind == Kind::label)
        {
            // Labels get no well. Their caption starts 10 px into the section, ends 8 px before
            // the control, and sits 1 px lower than the control's top.
            const auto left = (float) sectionOf (c).x + 10.0f;
            painter.drawCaption (g, toString (c.caption),
                                 Rectangle<float> (left, r.getY() + 1.0f, r.getX() - 8.0f - left, 13.0f),
                                 10.0f, Justification::centredRight);
        }
    }

    // Global-settings boxes are laid out here from the row constants, so row k sits at firstBoxY +
    // k * rowStep. Row 2, for example, is at firstBoxY + 2 * rowStep.
    for (int k = 0; k < numGlobalSettings; ++k)
    {
        const auto box = inWindow (boxX, firstBoxY + k * rowStep, boxWidth, boxHeight);
        well (box);
        const auto left = (float) sections[1].x + 8.0f;
        painter.drawCaption (g, toString (globalSettings[k].caption),
                             Rectangle<float> (left, box.getY() + 2.0f, box.getX() - 9.0f - left, 13.0f),
                             10.0f, Justification::centredRight);
    }

    // The product name in the free field under the editor's options.
    {
        // The band is given directly in window coordinates; it does not pass through inWindow.
        const Rectangle<float> band (30.0f, 470.0f, 230.0f, 40.0f);
        g.setFont (painter.captionFont (30.0f).withExtraKerningFactor (0.18f));
        // A 60% black copy of the name, 1.5 px lower, is drawn first as a shadow. The
        // gold-to-amber gradient text then goes over it.
        g.setColour (Colours::black.withAlpha (0.6f));
        g.drawText ("SORVANTA", band.translated (0.0f, 1.5f), Justification::centredLeft, false);
        g.setGradientFill (ColourGradient (PanelPainter::gold.brighter (0.3f), 0.0f, band.getY(),
                                           PanelPainter::amber.darker (0.2f), 0.0f, band.getBottom(), false));
        g.drawText ("SORVANTA", band, Justification::centredLeft, false);
        painter.drawCaption (g, "SOUND EDITOR SETUP", { 32.0f, band.getBottom() + 1.0f, 230.0f, 12.0f }, 10.0f,
                             Justification::centredLeft);
    }

    // The maker's mark under the link button, as on the sound pages.
    PagePrinter (painter).printMakerMark (g, inWindow (control ("hyperlinkButton")).toFloat());

    return image;
}

// Draws on a transparent ARGB image of exactly the control's size, so the picture covers the
// button's bounds.
Image PreferencesPagePainter::commandButton (int width, int height, const String& label, bool on) const
{
    Image image (Image::ARGB, width, height, true);
    Graphics g (image);
    const auto area = image.getBounds().toFloat();

    // A long key in a black bezel; pressed, it sinks and its lamp lights.
    const auto bezel = area.reduced (0.5f);
    // The black bezel's outline uses a vertical light-to-dark gradient, so the rim looks lit from
    // above.
    g.setColour (Colours::black);
    g.fillRoundedRectangle (bezel, 4.0f);
    g.setGradientFill (ColourGradient (Colour (130, 126, 118), bezel.getX(), bezel.getY(),
                                       Colour (40, 38, 36), bezel.getX(), bezel.getBottom(), false));
    g.drawRoundedRectangle (bezel.reduced (0.5f), 4.0f, 1.0f);

    // The key is inset 2.5 px inside the bezel. When pressed it moves 0.7 px down and takes a
    // darker gradient.
    const auto key = bezel.reduced (2.5f).translated (0.0f, on ? 0.7f : 0.0f);
    g.setGradientFill (ColourGradient (on ? Colour (40, 38, 36) : Colour (72, 70, 66), key.getX(), key.getY(),
                                       on ? Colour (18, 18, 18) : Colour (28, 27, 26), key.getX(), key.getBottom(), false));
    g.fillRoundedRectangle (key, 2.5f);
    // The top highlight line is drawn only while the key is up.
    if (! on)
    {
        g.setColour (Colours::white.withAlpha (0.14f));
        g.drawLine (key.getX() + 3.0f, key.getY() + 0.8f, key.getRight() - 3.0f, key.getY() + 0.8f, 1.0f);
    }

    // A small round lamp at the key's left end, lit while the key is down.
    const auto lamp = Rectangle<float> (5.0f, 5.0f).withCentre ({ key.getX() + 10.0f, key.getCentreY() });
    // When lit, a halo is drawn first: a radial gradient from 50% lamp colour to transparent 8 px
    // out, filled over the lamp grown by 6 px, so its edge fades out. The hot-centre gradient is
    // then set for the fill that follows.
    if (on)
    {
        g.setGradientFill (ColourGradient (PanelPainter::lampOn.withAlpha (0.5f), lamp.getCentre(),
                                           PanelPainter::lampOn.withAlpha (0.0f), lamp.getCentre().translated (8.0f, 0.0f), true));
        g.fillEllipse (lamp.expanded (6.0f));
        g.setGradientFill (ColourGradient (Colour (255, 240, 190), lamp.getCentre(), PanelPainter::lampOn,
                                           lamp.getTopLeft(), true));
    }
    else
    {
        // When unlit, a dim brown radial gradient is used, with its bright point offset up and
        // left.
        g.setGradientFill (ColourGradient (Colour (96, 58, 22), lamp.getCentre().translated (-1.0f, -1.0f),
                                           Colour (40, 22, 8), lamp.getBottomRight(), true));
    }
    // This fill uses whichever gradient the branch above set.
    g.fillEllipse (lamp);
    g.setColour (Colours::black.withAlpha (0.7f));
    g.drawEllipse (lamp.expanded (0.5f), 0.8f);

    // The text skips 16 px on the left, clearing the lamp, whose centre is 10 px in and whose
    // radius is 2.5 px, and 6 px on the right.
    const auto textArea = key.withTrimmedLeft (16.0f).withTrimmedRight (6.0f);
    g.setFont (painter.captionFont (10.5f).withExtraKerningFactor (0.06f));
    g.setColour (Colours::black.withAlpha (0.7f));
    // The shadow copy, 1 px lower, goes first. Text is kept to one line and may be narrowed to 85%
    // of its width to fit.
    g.drawFittedText (label, textArea.translated (0.0f, 1.0f).toNearestInt(), Justification::centred, 1, 0.85f);
    // A pressed key's label takes the lamp colour; otherwise it is printed in amber.
    g.setColour (on ? PanelPainter::lampOn.brighter (0.2f) : PanelPainter::amber);
    g.drawFittedText (label, textArea.toNearestInt(), Justification::centred, 1, 0.85f);
    return image;
}

// The triangle has its base at y 6.5 and its tip at y 1.5. verticalFlip (8) maps y to 8 - y, which
// puts the base at 1.5 and the tip at 6.5, so the flipped arrow stays inside the 8 px height.
Image PreferencesPagePainter::arrow (bool up, bool on) const
{
    Image image (Image::ARGB, 10, 8, true);
    Graphics g (image);

    Path triangle;
    triangle.addTriangle (1.0f, 6.5f, 9.0f, 6.5f, 5.0f, 1.5f);
    if (! up)
        triangle.applyTransform (AffineTransform::verticalFlip (8.0f));

    // A shadow copy, 0.8 px lower, goes under the coloured arrow.
    g.setColour (Colours::black.withAlpha (0.6f));
    g.fillPath (triangle, AffineTransform::translation (0.0f, 0.8f));
    g.setColour (on ? PanelPainter::lampOn : PanelPainter::amber.darker (0.3f));
    g.fillPath (triangle);
    return image;
}

// Pictures come in a fixed order: the background, then each button's off and on pair in table
// order, then the four arrows.
std::vector<PreferencesPagePainter::Picture> PreferencesPagePainter::drawAll (const Image& windowGround) const
{
    std::vector<Picture> pictures;
    pictures.emplace_back ("prefspage_back", background (windowGround));

    for (const auto& b : buttonPictures)
    {
        // Size and caption come from the layout control of the same name, so each button image
        // matches its control's bounds.
        const auto& c = control (b.control);
        for (auto on : { false, true })
            pictures.emplace_back (on ? b.on : b.off, commandButton (c.width, c.height, toString (c.caption), on));
    }

    pictures.emplace_back ("arrowupOff", arrow (true, false));
    pictures.emplace_back ("arrowupOn", arrow (true, true));
    pictures.emplace_back ("arrowdownOff", arrow (false, false));
    pictures.emplace_back ("arrowdownOn", arrow (false, true));
    return pictures;
}
