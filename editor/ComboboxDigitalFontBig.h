#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Combo boxes in the display face at height 20 (the LFO clock dividers). */
class ComboboxDigitalFontBig : public juce::LookAndFeel_V2
{
public:
    ComboboxDigitalFontBig() = default;
    ~ComboboxDigitalFontBig() override = default;

    juce::Font getComboBoxFont (juce::ComboBox&) override;

private:
    juce::Typeface::Ptr face;   // built at the first use, then kept: it loads its glyphs as they are drawn
};
