#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Combo boxes in the panel's sans face at height 12 (the preferences page and the preset table's category cells). */
class ComboboxFuturaFont : public juce::LookAndFeel_V2
{
public:
    ComboboxFuturaFont() = default;
    ~ComboboxFuturaFont() override = default;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
};
