/*
 * Checks the librarian's custom drawing by painting into transparent in-memory images and reading
 * back pixels. The scroll bar tests check three things: the plain background of a bar with a
 * zero-length thumb, the grip lines on the thumb, and the end buttons cut from `sliderCap`. The
 * folder row tests use a fixture that builds a real file tree for its colours. They compare each
 * row's icon area with the folder picture placed the way the look must place it, then check the
 * highlight and the name text.
 */
#include <gtest/gtest.h>

#include "librarian/FileBrowserRowLookAndFeel.h"
#include "librarian/ScrollBarLookAndFeel.h"

namespace
{
    // The `true` clears the image, so every pixel starts with alpha 0 and any ink found later was
    // drawn by the look.
    juce::Image blank (int width, int height)
    {
        return juce::Image (juce::Image::ARGB, width, height, true);
    }

    /** Bounds of the pixels that are not fully transparent within `area`. */
    juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Starts empty and grows by union, so an area with no drawn pixel yields an empty
        // rectangle that callers can test with `isEmpty()`.
        juce::Rectangle<int> ink;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        return ink;
    }
}

//==============================================================================
TEST (ScrollBarLook, ATooShortBarShowsOnlyItsBackground)
{
    ScrollBarLookAndFeel look;
    juce::ScrollBar bar (true);
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::navy);

    auto image = blank (14, 60);
    {
        juce::Graphics g (image);
        // Passes a thumb start and size of 0, so the look may paint nothing but the background
        // colour over the whole 14 by 60 area.
        look.drawScrollbar (g, bar, 0, 0, 14, 60, true, 0, 0, true, true);
    }
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 14; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), juce::Colours::navy) << x << ", " << y;
}

TEST (ScrollBarLook, OnlyAThumbLongerThanSixteenPixelsHasGripLinesFourPixelsApartAroundItsCentre)
{
    ScrollBarLookAndFeel look;
    juce::ScrollBar bar (true);
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::black);

    // For sizes 16, 17 and 40 the centre is 28, 28 and 40. Only 17 and 40 pass the "longer than
    // sixteen" rule, so 16 is the case where every probe must match the plain thumb.
    constexpr int thumbStart = 20;
    for (auto vertical : { true, false })
        for (int thumbSize : { 16, 17, 40 })
        {
            SCOPED_TRACE (juce::String (vertical ? "vertical " : "horizontal ") + juce::String (thumbSize));
            auto image = vertical ? blank (14, 100) : blank (100, 14);
            {
                juce::Graphics g (image);
                look.drawScrollbar (g, bar, 0, 0, image.getWidth(), image.getHeight(), vertical, thumbStart, thumbSize, false, false);
            }
            // Pixels along the bar at `along`, `across` pixels in from its edge.
            const auto at = [&] (int along, int across)
            {
                // Swaps x and y for horizontal bars, so the same along/across checks cover both
                // orientations.
                return vertical ? image.getPixelAt (across, along) : image.getPixelAt (along, across);
            };

            const auto centre = thumbStart + thumbSize / 2;
            // Two pixels past the thumb start is never on a grip line for any size tried: at 17,
            // for example, the lines sit around 24, 28 and 32.
            const auto plain = at (thumbStart + 2, 7);   // thumb, away from any grip
            const auto gripped = thumbSize > 16;
            for (int p : { centre - 4, centre, centre + 4 })
            {
                EXPECT_EQ (at (p, 7) != plain, gripped) << "at " << p;
                // Each grip line is two pixels thick, covering p-1 and p.
                EXPECT_EQ (at (p - 1, 7) != plain, gripped) << "at " << p - 1;
            }
            // Halfway between two lines, at centre+2, the thumb must be plain, so the lines are
            // separate and not one block.
            EXPECT_EQ (at (centre + 2, 7), plain);                   // between two pairs
            // Column 7 is mid-bar. Column 1 lies outside 0.2 to 0.8 of the 14-pixel width (2.8 to
            // 11.2), so a grip row must look like plain thumb there.
            EXPECT_EQ (at (centre, 1), at (thumbStart + 2, 1));      // lines span 0.2 to 0.8 of the bar
        }
}

TEST (ScrollBarLook, EndButtonsShowTheCapPictureAtTheOpacityOfTheirState)
{
    ScrollBarLookAndFeel look;
    juce::ScrollBar bar (true);
    ASSERT_EQ (look.sliderCap.getBounds(), juce::Rectangle<int> (18, 38));
    EXPECT_EQ (look.getScrollbarButtonSize (bar), 16);

    // Direction 0 shows the cap's top 16 rows. The other three directions show rows 15 to 30 of
    // the 38-row picture. Opacity is 0.5 at rest, 0.7 under the mouse and 1.0 when pressed.
    const struct { int direction; bool over, down; int firstRow; float opacity; } cases[] = {
        { 0, false, false, 0,  0.5f },   // top button of a vertical bar: the whole picture
        { 2, false, false, 15, 0.5f },   // its bottom button: rows 15 on
        { 1, false, false, 15, 0.5f },   // both buttons of a horizontal bar too
        { 3, false, false, 15, 0.5f },
        { 0, true,  false, 0,  0.7f },
        { 2, true,  true,  15, 1.0f },
    };

    for (const auto& c : cases)
    {
        // Packs the case into one number for failure messages: direction 2, over and down gives
        // 23.
        SCOPED_TRACE (c.direction * 10 + (c.over ? 1 : 0) + (c.down ? 2 : 0));
        auto image = blank (14, 16);
        {
            juce::Graphics g (image);
            look.drawScrollbarButton (g, bar, 14, 16, c.direction, true, c.over, c.down);
        }

        int compared = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 14; ++x)
            {
                // The 14-pixel-wide button shows columns 2 to 15 of the 18-wide cap, scaled by the
                // state's opacity.
                const auto expected = (float) look.sliderCap.getPixelAt (x + 2, y + c.firstRow).getAlpha() * c.opacity;
                EXPECT_NEAR ((float) image.getPixelAt (x, y).getAlpha(), expected, 3.0f) << x << ", " << y;
                // Counts pixels clearly above alpha 20. Requiring more than 20 of them stops a
                // nearly transparent stretch of the picture from passing as a match.
                compared += expected > 20.0f;
            }
        EXPECT_GT (compared, 20);   // the picture really shows in the button
    }
}

//==============================================================================
namespace
{
    struct FolderRows : ::testing::Test
    {
        juce::TimeSliceThread thread { "folder rows" };
        // Passes no file filter, and the time-slice thread is the list's background scanner. The
        // list is only needed so the tree exists to supply colours.
        juce::DirectoryContentsList folders { nullptr, thread };
        juce::FileTreeComponent tree { folders };
        FileBrowserRowLookAndFeel look;
        juce::Image loadedIcon = blank (16, 16);

        FolderRows()
        {
            tree.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colours::red);
            tree.setColour (juce::DirectoryContentsDisplayComponent::textColourId, juce::Colours::white);
            // One green pixel makes a loaded icon that is not empty. The look must still draw its
            // own folder picture instead of this icon.
            loadedIcon.setPixelAt (0, 0, juce::Colours::green);
        }

        juce::Image row (int width, int height, bool selected, bool iconLoaded = true)
        {
            auto image = blank (width, height);
            juce::Graphics g (image);
            // Always draws a directory called "Basses" at index 0. `iconLoaded` false passes a
            // null icon, which stands for one still being loaded.
            look.drawFileBrowserRow (g, width, height, {}, "Basses", iconLoaded ? &loadedIcon : nullptr, "", "", true,
                                     selected, 0, tree);
            return image;
        }

        /** The picture as the look must place it: centred, never enlarged. */
        static juce::Image placed (const juce::Image& picture, int height)
        {
            auto image = blank (32, height);
            juce::Graphics g (image);
            // For a row 26 high the target box is 28 by 22. The 29 by 23 picture is therefore
            // shrunk and centred, never scaled up.
            g.drawImageWithin (picture, 2, 2, 28, height - 4,
                               juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
            return image;
        }
    };
}

TEST_F (FolderRows, ASelectedRowShowsItsOwnFolderOnTheHighlightAndAnUnselectedOneTheOther)
{
    ASSERT_EQ (look.folderImage.getBounds(), juce::Rectangle<int> (29, 23));
    ASSERT_EQ (look.selectedFolderImage.getBounds(), juce::Rectangle<int> (29, 23));

    const auto selected = row (200, 26, true);
    const auto unselected = row (200, 26, false);
    // Column 195, row 1 is far right of the icon and name, so it shows only the row background:
    // the red highlight or nothing.
    EXPECT_EQ (selected.getPixelAt (195, 1), juce::Colours::red);
    EXPECT_EQ (unselected.getPixelAt (195, 1).getAlpha(), 0);

    // Without the highlight the icon area is exactly the right picture.
    tree.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colours::transparentBlack);
    // With a transparent highlight the first 31 columns must match the reference placement pixel
    // for pixel, in both states.
    for (auto isSelected : { true, false })
    {
        SCOPED_TRACE (isSelected);
        const auto drawn = row (200, 26, isSelected);
        const auto expected = placed (isSelected ? look.selectedFolderImage : look.folderImage, 26);
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 31; ++x)
                ASSERT_EQ (drawn.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
    }

    // Confirms the two folder pictures really differ, so the per-state comparison above cannot
    // pass with the same image.
    bool picturesDiffer = false;
    for (int y = 0; y < 23 && ! picturesDiffer; ++y)
        for (int x = 0; x < 29 && ! picturesDiffer; ++x)
            picturesDiffer = look.folderImage.getPixelAt (x, y) != look.selectedFolderImage.getPixelAt (x, y);
    EXPECT_TRUE (picturesDiffer);
}

TEST_F (FolderRows, TheFolderPictureIsReducedToFitALowRowButNeverEnlarged)
{
    const auto low = row (200, 12, false);
    const auto lowInk = inkBounds (low, { 0, 0, 31, 12 });
    EXPECT_GE (lowInk.getY(), 2);
    // A 12-pixel row leaves 12 - 4 = 8 pixels of height between the 2-pixel margins.
    EXPECT_LE (lowInk.getBottom(), 10);   // 8 pixels of height
    EXPECT_GT (lowInk.getHeight(), 4);

    const auto tall = row (200, 60, false);
    const auto tallInk = inkBounds (tall, { 0, 0, 31, 60 });
    // In a 60-pixel row the picture keeps at most its own 29 by 23 size.
    EXPECT_LE (tallInk.getHeight(), 23);
    EXPECT_LE (tallInk.getWidth(), 29);

    // No icon loaded yet: the framework's folder stands in, in the same place.
    const auto waiting = inkBounds (row (200, 26, false, false), { 0, 0, 31, 26 });
    EXPECT_FALSE (waiting.isEmpty());
    // The framework's fallback folder must stay inside the same 28 by 22 box that starts at (2,2).
    EXPECT_TRUE (juce::Rectangle<int> (2, 2, 28, 22).contains (waiting));
}

TEST_F (FolderRows, TheNameIsWrittenInTheTreesTextColourRightOfThePicture)
{
    const auto image = row (200, 26, false);
    // Searches only to the right of the 31-pixel icon column, so any ink found here comes from the
    // name text.
    const auto ink = inkBounds (image, { 31, 0, 169, 26 });
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_GE (ink.getX(), 32);

    bool white = false;
    // Anti-aliased edges blend with transparency, so one exactly white pixel is enough to show the
    // text colour came from the tree.
    for (int y = ink.getY(); y < ink.getBottom() && ! white; ++y)
        for (int x = ink.getX(); x < ink.getRight() && ! white; ++x)
            white = image.getPixelAt (x, y) == juce::Colours::white;
    EXPECT_TRUE (white);
}
