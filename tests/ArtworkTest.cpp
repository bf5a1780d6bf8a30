/*
 * Checks the embedded artwork against the layout tables that place it. Every picture must decode
 * to its expected size, and the two states of each control must differ. Every knob strip frame
 * must differ from the one before, and the fonts must load. The maker's mark must look the same on
 * every page. The main page, top bar and librarian tables must name each child once, bind real
 * parameters and match their pictures' sizes. The librarian section also checks that the
 * background is opaque, that nothing printed covers the lists, and that each caption has legible
 * ink where its control stands.
 */
#include <gtest/gtest.h>
#include <BinaryData.h>

#include "editor/EditorLayout.h"
#include "editor/MainPageLayout.h"
#include "librarian/LibrarianPageLayout.h"
#include "model/ParametersManager.h"

#include <juce_graphics/juce_graphics.h>
#include <algorithm>
#include <set>

namespace
{
    // An unknown resource name gives an invalid Image rather than a null read, so the callers'
    // isValid checks report it.
    juce::Image decode (const char* resource)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (resource, size);
        if (data == nullptr)
            return {};
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }

    // Compares rows rows starting at firstRowA with as many starting at firstRowB, across the full
    // width. Both ranges must lie inside the image.
    bool sameRows (const juce::Image& image, int firstRowA, int firstRowB, int rows)
    {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, firstRowA + y) != image.getPixelAt (x, firstRowB + y))
                    return false;
        return true;
    }
}

TEST (Artwork, EveryEmbeddedPictureDecodesToItsExactSize)
{
    // The knob strips are their frames stacked vertically: KnobAbig's 16896 rows over 128 frames
    // give 132, KnobBbig's 13568 give 106, and Chickenheadbig8's 784 over 8 give 98.
    const struct { const char* name; int width, height; } pictures[] = {
        { "KnobAbig_png", 122, 16896 }, { "KnobBbig_png", 100, 13568 }, { "KnobAsmall_png", 110, 14848 },
        { "KnobBsmall_png", 68, 9216 }, { "Chickenheadsmall3_png", 64, 204 }, { "Chickenheadbig3_png", 94, 294 },
        { "Chickenheadbig8_png", 94, 784 },
        { "extendedpage_1_back_png", 880, 620 }, { "mainpage_back_png", 880, 620 },
        { "pushbutton_rectangle_off_png", 62, 32 }, { "pushbutton_rectangle_on_png", 62, 32 },
        { "arrowupOn12px_png", 16, 20 }, { "arrowdownOn12px_png", 16, 20 },
        { "buttonsaveOff_png", 30, 12 }, { "buttonsaveOn_png", 30, 12 },
        { "buttonsaveasOff_png", 42, 12 }, { "buttonsaveasOn_png", 42, 12 },
        { "qzh_ledoff_png", 26, 26 }, { "qzh_ledon_png", 26, 26 },
        { "switchsquarebigOff_png", 62, 62 }, { "switchsquarebigOn_png", 62, 62 },
    };

    for (const auto& p : pictures)
    {
        const auto image = decode (p.name);
        ASSERT_TRUE (image.isValid()) << p.name;
        EXPECT_EQ (image.getWidth(), p.width) << p.name;
        EXPECT_EQ (image.getHeight(), p.height) << p.name;
    }

    // Two states of one control must look different.
    for (auto [off, on] : { std::pair { "pushbutton_rectangle_off_png", "pushbutton_rectangle_on_png" },
                            std::pair { "buttonsaveOff_png", "buttonsaveOn_png" },
                            std::pair { "buttonsaveasOff_png", "buttonsaveasOn_png" },
                            std::pair { "qzh_ledoff_png", "qzh_ledon_png" },
                            std::pair { "switchsquarebigOff_png", "switchsquarebigOn_png" } })
    {
        // Both pictures are assumed to be the same size. The loops stop at the first differing
        // pixel.
        const auto a = decode (off), b = decode (on);
        bool differ = false;
        for (int y = 0; y < a.getHeight() && ! differ; ++y)
            for (int x = 0; x < a.getWidth() && ! differ; ++x)
                differ = a.getPixelAt (x, y) != b.getPixelAt (x, y);
        EXPECT_TRUE (differ) << off << " and " << on;
    }
}

TEST (Artwork, KnobStripsShowADifferentPositionInEveryFrame)
{
    const struct { const char* name; int frames; } strips[] = {
        { "KnobAbig_png", 128 }, { "KnobBbig_png", 128 }, { "KnobAsmall_png", 128 }, { "KnobBsmall_png", 128 },
        { "Chickenheadsmall3_png", 3 }, { "Chickenheadbig3_png", 3 }, { "Chickenheadbig8_png", 8 },
    };

    for (const auto& s : strips)
    {
        const auto strip = decode (s.name);
        ASSERT_TRUE (strip.isValid()) << s.name;
        // Integer division: 16896 / 128 = 132 for KnobAbig. Each frame is compared with the one
        // before only, so two equal frames that are not adjacent would pass.
        const auto frameHeight = strip.getHeight() / s.frames;
        for (int i = 1; i < s.frames; ++i)
            ASSERT_FALSE (sameRows (strip, (i - 1) * frameHeight, i * frameHeight, frameHeight))
                << s.name << " frames " << i - 1 << " and " << i;
    }
}

TEST (Artwork, EmbeddedFontsLoadAsTypefaces)
{
    // Only a prefix of the family is checked, since the typeface's reported name may carry more
    // after it.
    for (auto [name, family] : { std::pair { "Digital_ttf", "DSEG14" }, std::pair { "Futura_ttf", "League Spartan" } })
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;
        const auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        ASSERT_NE (typeface, nullptr) << name;
        EXPECT_TRUE (typeface->getName().startsWith (family)) << typeface->getName();
    }
}

TEST (Artwork, TheMakersMarkHasOneSizeAndPlaceOnEveryPage)
{
    // The mark's bright strokes around the place of every page's link button.
    const auto& m = EditorLayout::makerLink;
    // The link's y is shifted down by the top bar's height to reach picture coordinates, and the
    // area grows by 8 pixels on each side to take in strokes around the button.
    const auto area = juce::Rectangle<int> (m.x, m.y + EditorLayout::topBarHeight, m.width, m.height).expanded (8);
    auto markOf = [&] (const char* background)
    {
        const auto image = decode (background);
        std::vector<bool> bright;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                bright.push_back (image.isValid() && image.getPixelAt (x, y).getPerceivedBrightness() > 0.5f);
        return bright;
    };

    const auto onMainPage = markOf ("mainpage_back_png");
    // Over 100 bright pixels proves the mark is really drawn; otherwise pages that were all dark
    // there would match trivially.
    ASSERT_GT (std::count (onMainPage.begin(), onMainPage.end(), true), 100);
    for (const char* page : { "underthehoodpage_1_back_png", "extendedpage_1_back_png", "prefspage_back_png" })
        EXPECT_TRUE (markOf (page) == onMainPage) << page;
}

TEST (ArtworkLayout, MainPageTableBindsOnlyRealParametersAndNamesEachControlOnce)
{
    const ParametersManager table { BinaryData::PARAMETERS_csv, BinaryData::PARAMETERS_csvSize };
    std::set<std::string_view> names;
    int knobs = 0;

    for (const auto& c : MainPageLayout::controls)
    {
        // insert returns false in second when the name is already in the set, which flags the
        // duplicate.
        EXPECT_TRUE (names.insert (c.name).second) << c.name;
        const auto name = juce::String (c.name.data(), c.name.size());

        // Only controls marked namedComponent must name a parameter in the CSV table; an unknown
        // name gives an ID below 0.
        if (c.namedComponent)
            EXPECT_GE (table.getParameterIDFromName (name), 0) << name << " is not a parameter";

        if (c.kind == MainPageLayout::Kind::knob)
        {
            ++knobs;
            // Each knob must match one frame of a big strip: 122 x 132 from KnobAbig (16896 /
            // 128), or 100 x 106 from KnobBbig (13568 / 128).
            const auto bigA = c.width == 122 && c.height == 132;
            const auto bigB = c.width == 100 && c.height == 106;
            EXPECT_TRUE (bigA || bigB) << name << " matches no knob strip";
        }
    }

    EXPECT_EQ (knobs, 17);
}

TEST (ArtworkLayout, TopBarTableNamesEachChildOnce)
{
    std::set<std::string_view> names;
    for (const auto& c : EditorLayout::children)
        EXPECT_TRUE (names.insert (c.name).second) << c.name;
    // numChildren must be 21; the loop above checks that the names are unique.
    EXPECT_EQ (EditorLayout::numChildren, 21);
}

//==============================================================================
// The librarian page's pictures.
namespace
{
    // Iterates over a's size, so b must be at least as large.
    bool differ (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    }

    /** Bounds of the clearly visible pixels within `area`. */
    juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area)
    {
        juce::Rectangle<int> ink;
        // Clipping to the image keeps the scan from reading outside it when an area runs past the
        // edge.
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 128 && image.getPixelAt (x, y).getBrightness() > 0.4f)
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        return ink;
    }

    using namespace LibrarianPageLayout;

    // Librarian layout y is relative to the page, which starts pageY rows down in the picture.
    juce::Rectangle<int> inPicture (int x, int y, int width, int height) { return { x, y + pageY, width, height }; }
    juce::Rectangle<int> inPicture (const Child& c) { return inPicture (c.x, c.y, c.width, c.height); }
}

TEST (LibrarianArtwork, EveryPictureThePageAndItsPartsUseHasItsSize)
{
    const struct { const char* name; int width, height; } pictures[] = {
        { "librarianpage_final_png", 880, 620 }, { "librarianpage_back_png", 880, 620 },
        { "switchrectangleOff_png", 62, 32 }, { "switchrectangleOn_png", 62, 32 },
        { "x_png", 11, 11 },
        { "arrowdownOff_png", 10, 8 }, { "arrowupOff_png", 10, 8 }, { "arrowupOff_png2", 10, 8 },
        { "SliderCap_png", 18, 38 },
        { "BrowserFolder_png", 29, 23 }, { "BrowserFolderSelected_png", 29, 23 },
    };

    for (const auto& p : pictures)
    {
        const auto image = decode (p.name);
        ASSERT_TRUE (image.isValid()) << p.name;
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (p.width, p.height)) << p.name;
    }

    EXPECT_TRUE (differ (decode ("switchrectangleOff_png"), decode ("switchrectangleOn_png")));
    EXPECT_TRUE (differ (decode ("BrowserFolder_png"), decode ("BrowserFolderSelected_png")));
    // The down arrow is compared with arrowupOff_png2, not arrowupOff_png.
    EXPECT_TRUE (differ (decode ("arrowdownOff_png"), decode ("arrowupOff_png2")));   // the sort arrow shows its direction
}

TEST (LibrarianArtwork, TheGroundCoversThePageAndThePrintingLeavesTheListsClear)
{
    const auto ground = decode ("librarianpage_final_png");
    const auto printing = decode ("librarianpage_back_png");
    ASSERT_TRUE (ground.isValid() && printing.isValid());

    // Every 7th pixel in each direction, from pageY to the picture's bottom, must be fully opaque.
    for (int y = pageY; y < pictureHeight; y += 7)
        for (int x = 0; x < pictureWidth; x += 7)
            ASSERT_EQ (ground.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;

    // Rows of the lists are drawn on the ground; nothing printed may hide them.
    for (const auto& c : children)
    {
        if (c.kind != Kind::list)
            continue;
        // Inset by 3 pixels, leaving room for a printed outline around each list.
        const auto rows = inPicture (c).reduced (3);
        for (int y = rows.getY(); y < rows.getBottom(); ++y)
            for (int x = rows.getX(); x < rows.getRight(); ++x)
                ASSERT_EQ (printing.getPixelAt (x, y).getAlpha(), 0) << c.name << " at " << x << ", " << y;
    }
}

TEST (LibrarianArtwork, EveryCaptionAndHeadingIsPrintedLegiblyWhereTheLayoutPutsIt)
{
    const auto printing = decode ("librarianpage_back_png");
    ASSERT_TRUE (printing.isValid());

    // Captions share one line above the row of controls; headings stand over
    // the lists; column headings left of their sort arrows.
    for (const auto& c : children)
    {
        if (c.caption.empty())
            continue;
        SCOPED_TRACE (std::string (c.name));

        juce::Rectangle<int> area;
        switch (c.kind)
        {
            case Kind::pushButton:
            case Kind::checkBox:
            // The caption area is 80 wide, centred on the control, at page y 10 and 17 tall. A
            // control at x 100 and 62 wide is centred at 131, so the area is 91 to 171.
            case Kind::searchField:  area = inPicture (c.x + c.width / 2 - 40, 10, 80, 17); break;
            // List headings sit at page y 60, across the list's width.
            case Kind::list:         area = inPicture (c.x, 60, c.width, 17); break;
            // Column headings lie in the 126 pixels ending 4 pixels left of the sort arrow, 15
            // tall at page y 73.
            case Kind::sortArrow:    area = inPicture (c.x - 130, 73, 126, 15); break;
            case Kind::overlay:
            case Kind::clearButton:
            // A caption on these kinds fails the test, since none is expected for them.
            case Kind::hidden:       FAIL() << "no caption expected"; break;
        }

        const auto ink = inkBounds (printing, area);
        ASSERT_FALSE (ink.isEmpty());
        // Capital letters at least as tall as the other pages' captions
        // (10 pixel type: about 7 pixels of ink).
        EXPECT_GE (ink.getHeight(), 7);
        // At least 20 pixels wide, so more than a stray mark counts.
        EXPECT_GE (ink.getWidth(), 20);
    }
}

TEST (LibrarianArtwork, TheLayoutNamesEachChildOnceAndMatchesThePicturesSizes)
{
    std::set<std::string_view> names;
    for (const auto& c : children)
    {
        EXPECT_TRUE (names.insert (c.name).second) << c.name;
        // Hidden children must lie off the page, and every other child wholly on it.
        const auto onPage = juce::Rectangle<int> (pageWidth, pageHeight).contains (juce::Rectangle<int> (c.x, c.y, c.width, c.height));
        EXPECT_EQ (onPage, c.kind != Kind::hidden) << c.name;

        // Push buttons take the 62 x 32 switch rectangle pictures, and sort arrows the 10 x 8
        // arrows.
        if (c.kind == Kind::pushButton)
            EXPECT_EQ (juce::Rectangle<int> (c.width, c.height), juce::Rectangle<int> (62, 32)) << c.name;
        if (c.kind == Kind::sortArrow)
            EXPECT_EQ (juce::Rectangle<int> (c.width, c.height), juce::Rectangle<int> (10, 8)) << c.name;
    }
    // The set holds 17 names only if the 17 children are all distinct.
    EXPECT_EQ (names.size(), 17u);
}
