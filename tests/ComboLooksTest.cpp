#include <gtest/gtest.h>

#include "editor/ComboboxDigitalFont.h"
#include "editor/ComboboxDigitalFontBig.h"
#include "editor/ComboboxFuturaFont.h"
#include "editor/EmbeddedFonts.h"

TEST (ComboLooks, EachLookGivesItsEmbeddedFaceAtItsHeight)
{
    ComboboxDigitalFont digital;
    ComboboxDigitalFontBig digitalBig;
    ComboboxFuturaFont futura;
    const auto digitalName = EmbeddedFonts::digital()->getName();
    const auto futuraName = EmbeddedFonts::futura()->getName();
    ASSERT_NE (digitalName, futuraName);

    const struct { const char* look; juce::LookAndFeel_V2& laf; juce::String typeface; float height; } cases[] = {
        { "ComboboxDigitalFont", digital, digitalName, 14.0f },
        { "ComboboxDigitalFontBig", digitalBig, digitalName, 20.0f },
        { "ComboboxFuturaFont", futura, futuraName, 12.0f },
    };

    juce::ComboBox box;
    for (const auto& c : cases)
    {
        box.setLookAndFeel (&c.laf);
        const auto font = c.laf.getComboBoxFont (box);
        EXPECT_EQ (font.getTypefaceName(), c.typeface) << c.look;
        EXPECT_EQ (font.getTypefacePtr()->getName(), c.typeface) << c.look;
        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << c.look;
        box.setLookAndFeel (nullptr);
    }
}
