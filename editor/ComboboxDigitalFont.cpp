/*
 * Combo boxes with this look use the display typeface at height 14; the typeface is fetched on the
 * first call.
 */
#include "editor/ComboboxDigitalFont.h"

#include "editor/EmbeddedFonts.h"

juce::Font ComboboxDigitalFont::getComboBoxFont (juce::ComboBox&)
{
    if (face == nullptr)
        face = EmbeddedFonts::digital();
    return juce::Font (face).withHeight (14.0f);
}
