#include "editor/ComboboxDigitalFontBig.h"

#include "editor/EmbeddedFonts.h"

juce::Font ComboboxDigitalFontBig::getComboBoxFont (juce::ComboBox&)
{
    return EmbeddedFonts::digitalFont (20.0f);
}
