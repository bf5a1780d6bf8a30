/*
 * Makes a new Font from the embedded sans typeface at height 12 on each call.
 */
#include "editor/ComboboxFuturaFont.h"

#include "editor/EmbeddedFonts.h"

juce::Font ComboboxFuturaFont::getComboBoxFont (juce::ComboBox&)
{
    return EmbeddedFonts::futuraFont (12.0f);
}
