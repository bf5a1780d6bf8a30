#include "editor/ComboboxDigitalFont.h"

#include "editor/EmbeddedFonts.h"

juce::Font ComboboxDigitalFont::getComboBoxFont (juce::ComboBox&)
{
    return EmbeddedFonts::digitalFont (14.0f);
}
