#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A label whose in-place editor keeps the keyboard while it is open (see
    KeyboardKeepingTextEditor), for labels that are renamed from a menu. */
class KeyboardKeepingLabel : public juce::Label
{
public:
    explicit KeyboardKeepingLabel (const juce::String& name = {}, const juce::String& text = {});

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardKeepingLabel)
};
