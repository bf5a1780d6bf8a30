#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** How the librarian's tables start renaming a row in place: a menu click
    on a cell (as the table counts it: the right button, and Ctrl where the
    table takes Ctrl for it) offers "Rename"; a click with Alt held renames
    at once. */
class RenameGesture
{
public:
    /** True when the click was one of the two; `rename` then runs at once or
        when "Rename" is chosen, and only while `cell` still exists. */
    static bool offer (const juce::MouseEvent& event, bool isMenuClick, juce::Component& cell,
                       std::function<void()> rename);
};
