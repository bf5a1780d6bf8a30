#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** How the librarian's tables start renaming a row in place: a pop-up click
    (right button, or Ctrl held) on a cell offers "Rename"; a click with Alt
    held renames at once. */
class RenameGesture
{
public:
    /** True when the click was one of the two; `rename` then runs at once or
        when "Rename" is chosen, and only while `cell` still exists. */
    static bool offer (const juce::MouseEvent& event, juce::Component& cell, std::function<void()> rename);
};
