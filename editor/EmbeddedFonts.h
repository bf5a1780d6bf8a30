#pragma once

#include <juce_graphics/juce_graphics.h>

/** The two typefaces carried inside the program: the 14-segment display face
    ("Digital", with the other face standing in for the few characters it has
    no segments for) and the geometric bold sans ("Futura"). Every call gives
    the same typeface, made once from the embedded bytes while JUCE is up. */
class EmbeddedFonts
{
public:
    static juce::Typeface::Ptr digital();
    static juce::Typeface::Ptr futura();

    static juce::Font digitalFont (float height);
    static juce::Font futuraFont (float height);
};
