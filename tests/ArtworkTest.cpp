#include <gtest/gtest.h>
#include <BinaryData.h>

#include "editor/EditorLayout.h"
#include "editor/MainPageLayout.h"
#include "model/ParametersManager.h"

#include <juce_graphics/juce_graphics.h>
#include <set>

namespace
{
    juce::Image decode (const char* resource)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (resource, size);
        if (data == nullptr)
            return {};
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }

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
        const auto frameHeight = strip.getHeight() / s.frames;
        for (int i = 1; i < s.frames; ++i)
            ASSERT_FALSE (sameRows (strip, (i - 1) * frameHeight, i * frameHeight, frameHeight))
                << s.name << " frames " << i - 1 << " and " << i;
    }
}

TEST (Artwork, EmbeddedFontsLoadAsTypefaces)
{
    for (auto [name, family] : { std::pair { "Digital_ttf", "DSEG7" }, std::pair { "Futura_ttf", "League Spartan" } })
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;
        const auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        ASSERT_NE (typeface, nullptr) << name;
        EXPECT_TRUE (typeface->getName().startsWith (family)) << typeface->getName();
    }
}

TEST (ArtworkLayout, MainPageTableBindsOnlyRealParametersAndNamesEachControlOnce)
{
    const ParametersManager table { BinaryData::PARAMETERS_csv, BinaryData::PARAMETERS_csvSize };
    std::set<std::string_view> names;
    int knobs = 0;

    for (const auto& c : MainPageLayout::controls)
    {
        EXPECT_TRUE (names.insert (c.name).second) << c.name;
        const auto name = juce::String (c.name.data(), c.name.size());

        if (c.namedComponent)
            EXPECT_GE (table.getParameterIDFromName (name), 0) << name << " is not a parameter";

        if (c.kind == MainPageLayout::Kind::knob)
        {
            ++knobs;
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
    EXPECT_EQ (EditorLayout::numChildren, 21);
}
