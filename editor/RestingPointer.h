#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Brings JUCE's idea of what lies under a resting pointer up to date.

    JUCE learns where the pointer is only from the window system's events.
    A window that opens under a resting pointer is mapped at the screen's
    corner for a moment before it moves to its place (with a window manager
    and without one), and the event that tells of the pointer's arrival is
    read against that first place; no event follows the move while the
    pointer rests. Until the pointer moves, JUCE then holds the component at
    the pointer's screen position taken as a position in the window: that
    component has the look of one under the pointer, and a click would go
    there first. When JUCE's component under the pointer is one of this
    window's and another lies where the pointer really is, catchUp() hands
    the window a move to that place. Nothing while a button is held (a drag
    keeps its component) or when the pointer is in another window. Message
    thread only. */
class RestingPointer
{
public:
    /** Cheap when JUCE is up to date: called on every poll of the editor. */
    static void catchUp (juce::Component& windowContent);
};
