#pragma once

#include <juce_graphics/juce_graphics.h>

/** The two typefaces carried inside the program: the seven-segment display
    face ("Digital") and the geometric bold sans ("Futura"). Each call builds
    a fresh typeface from the embedded bytes; callers that draw often keep it. */
class EmbeddedFonts
{
public:
    static juce::Typeface::Ptr digital();
    static juce::Typeface::Ptr futura();

    static juce::Font digitalFont (float height);
    static juce::Font futuraFont (float height);
};
