#include "editor/EmbeddedFonts.h"
#include "editor/DisplayTypeface.h"

#include <BinaryData.h>

juce::Typeface::Ptr EmbeddedFonts::digital()
{
    return new DisplayTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::Digital_ttf, (size_t) BinaryData::Digital_ttfSize),
                                futura());
}

juce::Typeface::Ptr EmbeddedFonts::futura()
{
    return juce::Typeface::createSystemTypefaceFor (BinaryData::Futura_ttf, (size_t) BinaryData::Futura_ttfSize);
}

juce::Font EmbeddedFonts::digitalFont (float height)
{
    return juce::Font (digital()).withHeight (height);
}

juce::Font EmbeddedFonts::futuraFont (float height)
{
    return juce::Font (futura()).withHeight (height);
}
