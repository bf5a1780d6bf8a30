#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The window that asks the user for a name: a prompt, one text field named
    "text" and the buttons "Cancel" (Escape) and "OK" (Return), 20 pixels
    high, "Cancel" light grey and "OK" grey, both with black text.

    The field has the keyboard as soon as the window has it, so the user
    types at once and Return answers with what was typed. (Left to itself,
    the window would give the keyboard to its first button: typed keys went
    nowhere and Return pressed "Cancel".) Message thread only. */
class NameWindow : public juce::AlertWindow
{
public:
    NameWindow (const juce::String& title, const juce::String& prompt, const juce::String& initialText);

    /** Shows the window modally; it deletes itself when it closes, after
        telling `answer` whether OK was pressed and what the field holds.
        Deleted by someone else while open, it tells `answer` nothing. */
    void ask (std::function<void (bool ok, const juce::String& text)> answer);

    juce::TextEditor& getField() const     { return *getTextEditor ("text"); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameWindow)
};
