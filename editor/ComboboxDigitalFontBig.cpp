/*
 * As the height-14 look, but at height 20: the display typeface is fetched on the first call.
 */
#include "editor/ComboboxDigitalFontBig.h"

#include "editor/EmbeddedFonts.h"

juce::Font ComboboxDigitalFontBig::getComboBoxFont (juce::ComboBox&)
{
    if (face == nullptr)
        face = EmbeddedFonts::digital();
    return juce::Font (face).withHeight (20.0f);
}
