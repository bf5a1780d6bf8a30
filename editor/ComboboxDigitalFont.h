#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Combo boxes in the display face at the default height, 14 (the selectors of the top bar). */
class ComboboxDigitalFont : public juce::LookAndFeel_V2
{
public:
    ComboboxDigitalFont() = default;
    ~ComboboxDigitalFont() override = default;

    juce::Font getComboBoxFont (juce::ComboBox&) override;

private:
    juce::Typeface::Ptr face;   // built at the first use, then kept: it loads its glyphs as they are drawn
};
