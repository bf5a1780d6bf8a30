#include "editor/EmbeddedFonts.h"
#include "editor/DisplayTypeface.h"

#include <BinaryData.h>

namespace
{
    /** The two faces, made once while JUCE is up: making one reads the whole
        embedded font again, and the first makes JUCE list the system's fonts. */
    struct Faces : private juce::DeletedAtShutdown
    {
        Faces()
            : futura (juce::Typeface::createSystemTypefaceFor (BinaryData::Futura_ttf, (size_t) BinaryData::Futura_ttfSize)),
              digital (new DisplayTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::Digital_ttf,
                                                                                       (size_t) BinaryData::Digital_ttfSize),
                                            futura))
        {
        }

        ~Faces() override   { clearSingletonInstance(); }

        const juce::Typeface::Ptr futura, digital;

        JUCE_DECLARE_SINGLETON (Faces, false)
    };

    JUCE_IMPLEMENT_SINGLETON (Faces)
}

juce::Typeface::Ptr EmbeddedFonts::digital()
{
    return Faces::getInstance()->digital;
}

juce::Typeface::Ptr EmbeddedFonts::futura()
{
    return Faces::getInstance()->futura;
}

juce::Font EmbeddedFonts::digitalFont (float height)
{
    return juce::Font (digital()).withHeight (height);
}

juce::Font EmbeddedFonts::futuraFont (float height)
{
    return juce::Font (futura()).withHeight (height);
}
