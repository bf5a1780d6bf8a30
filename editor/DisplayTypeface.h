#pragma once

#include <juce_graphics/juce_graphics.h>

/** The display face as one typeface that can draw any text. A segment face
    has no shape for some characters ("#", "[", "{", ";", letters with
    accents...) and would draw an empty box for them; these are taken from a
    second face instead, sized, slanted and spaced like the display's own
    characters, so a preset name always reads as typed. */
class DisplayTypeface : public juce::CustomTypeface
{
public:
    DisplayTypeface (juce::Typeface::Ptr displayFace, juce::Typeface::Ptr fallbackFace);

    /** True when the display face itself draws that character. */
    bool hasOwnGlyph (juce::juce_wchar character);

protected:
    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    struct Glyph { juce::Path outline; float width = 0.0f; };
    static Glyph glyphOf (juce::Typeface& face, juce::juce_wchar character);

    juce::Typeface::Ptr display, fallback;
    Glyph missing;                              // what the display face draws for a character it lacks
    juce::AffineTransform fallbackTransform;    // a fallback glyph to the display's size and slant
    float cellWidth = 0.0f;                     // the display face is monospaced
};
