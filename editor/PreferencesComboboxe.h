#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A box with step arrows, kept on the preferences page (out of sight) as the
    pattern for stepped settings; it reacts to nothing. */
class PreferencesComboboxe : public juce::Component,
                             public juce::Button::Listener,
                             public juce::ComboBox::Listener
{
public:
    PreferencesComboboxe();
    ~PreferencesComboboxe() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override {}
    void comboBoxChanged (juce::ComboBox*) override {}

    std::unique_ptr<juce::ImageButton> upButton;
    std::unique_ptr<juce::ImageButton> downButton;
    std::unique_ptr<juce::ComboBox> comboBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencesComboboxe)
};
