/*
 * Tests the three combo box looks and the embedded faces they draw with. Each look's combo font is
 * checked for its embedded face and height. The digital face must draw every character the boxes
 * can show with a real outline, not the empty box of the bare segment face. Each embedded face
 * must be made once and shared.
 */
#include <gtest/gtest.h>

#include "editor/ComboboxDigitalFont.h"
#include "editor/ComboboxDigitalFontBig.h"
#include "editor/ComboboxFuturaFont.h"
#include "editor/ClockDivider.h"
#include "editor/DisplayTypeface.h"
#include "editor/EmbeddedFonts.h"

#include <BinaryData.h>

TEST (ComboLooks, EachLookGivesItsEmbeddedFaceAtItsHeight)
{
    ComboboxDigitalFont digital;
    ComboboxDigitalFontBig digitalBig;
    ComboboxFuturaFont futura;
    const auto digitalName = EmbeddedFonts::digital()->getName();
    const auto futuraName = EmbeddedFonts::futura()->getName();
    ASSERT_NE (digitalName, futuraName);

    // Holding each look by reference to its LookAndFeel_V2 base lets one loop check all three
    // looks against their expected face and height.
    const struct { const char* look; juce::LookAndFeel_V2& laf; juce::String typeface; float height; } cases[] = {
        { "ComboboxDigitalFont", digital, digitalName, 14.0f },
        { "ComboboxDigitalFontBig", digitalBig, digitalName, 20.0f },
        { "ComboboxFuturaFont", futura, futuraName, 12.0f },
    };

    juce::ComboBox box;
    for (const auto& c : cases)
    {
        // Cleared again after each case, so the next case starts with the box having no look of
        // its own.
        box.setLookAndFeel (&c.laf);
        const auto font = c.laf.getComboBoxFont (box);
        EXPECT_EQ (font.getTypefaceName(), c.typeface) << c.look;
        // Checks the typeface object as well as the font's name, so a font that only names the
        // embedded face but resolves to another face fails.
        EXPECT_EQ (font.getTypefacePtr()->getName(), c.typeface) << c.look;
        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << c.look;
        box.setLookAndFeel (nullptr);
    }
}

TEST (ComboLooks, TheDisplayFaceDrawsEveryTextTheBoxesCanShow)
{
    const auto face = EmbeddedFonts::digital();
    auto* display = dynamic_cast<DisplayTypeface*> (face.get());
    ASSERT_NE (display, nullptr);

    // The box an unknown character would get from the segment face alone.
    const auto segments = juce::Typeface::createSystemTypefaceFor (BinaryData::Digital_ttf, (size_t) BinaryData::Digital_ttfSize);
    // Gives an empty path when the typeface maps the character to no glyph.
    auto outlineOf = [] (juce::Typeface& typeface, juce::juce_wchar c)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
        juce::Path outline;
        if (! glyphs.isEmpty())
            typeface.getOutlineForGlyph (glyphs.getFirst(), outline);
        return outline;
    };
    // U+10FFFD is a private-use code point with no glyph in the segment face, so its outline is
    // that face's empty box.
    const auto box = outlineOf (*segments, 0x10FFFD);

    juce::StringArray texts;
    for (const auto* entry : clockDividerChoices)
        texts.add (entry);
    juce::String ascii;
    // Every printable ASCII character, 0x20 through 0x7E.
    for (juce::juce_wchar c = 0x20; c < 0x7F; ++c)
        ascii += juce::String::charToString (c);
    texts.add (ascii);
    texts.add ("Fat Bass 2");
    texts.add (juce::String::fromUTF8 ("Caf\xc3\xa9 Gr\xc3\xb6\xc3\x9f" "e"));   // a name typed with accents

    for (const auto& text : texts)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (c == ' ')
                continue;

            const auto outline = outlineOf (*face, c);
            const auto label = "'" + juce::String::charToString (c) + "' of \"" + text + "\"";
            EXPECT_FALSE (outline.isEmpty()) << label;
            // A character the face cannot draw comes out as the segment face's empty box, which a
            // non-empty check alone would pass.
            EXPECT_TRUE (outline != box) << label << " is drawn as the empty box";
            // Rejects an outline with almost no height.
            EXPECT_GT (outline.getBounds().getHeight(), 0.05f) << label;
        }
    }

    // The list the boxes show is drawn in the display's own segments.
    for (const juce::String entry : clockDividerChoices)
        for (auto p = entry.getCharPointer(); ! p.isEmpty(); ++p)
            EXPECT_TRUE (display->hasOwnGlyph (*p)) << "'" << juce::String::charToString (*p) << "' of " << entry;
}

// Making a face reads the whole font again (and the first lists the system's
// fonts): every box, row and label shares the one made first.
TEST (ComboLooks, EachEmbeddedFaceIsMadeOnce)
{
    // Two calls must hand back the same typeface object, not two equal ones.
    EXPECT_EQ (EmbeddedFonts::digital().get(), EmbeddedFonts::digital().get());
    EXPECT_EQ (EmbeddedFonts::futura().get(), EmbeddedFonts::futura().get());
    // A Futura font of any height must share the one Futura face.
    EXPECT_EQ (EmbeddedFonts::futuraFont (12.0f).getTypefacePtr().get(), EmbeddedFonts::futura().get());
}
