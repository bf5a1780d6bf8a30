#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Combo boxes in the seven-segment display face at the default height, 14 (the selectors of the top bar). */
class ComboboxDigitalFont : public juce::LookAndFeel_V2
{
public:
    ComboboxDigitalFont() = default;
    ~ComboboxDigitalFont() override = default;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
};
