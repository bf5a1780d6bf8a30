#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Hands the program window events that JUCE has read from the X server
    but left waiting.

    JUCE 7.0.5 on Linux reads X events only when its connection to the
    server has data. When it closes one of its own windows (a dialog, a
    pop-up menu, a drag image) it waits for the server (XSync), which moves
    the events already sent, among them the request to repaint what the
    closed window covered, into Xlib's queue; with nothing left on the
    connection, nobody looks at that queue until the next event arrives (a
    click, a move of the mouse). Until then the closed window's picture stays
    on the screen. When events wait there, dispatch() sends the window an
    empty message of its own, whose arrival makes JUCE take the whole queue.
    Elsewhere it does nothing. Message thread only. */
class StrandedWindowEvents
{
public:
    /** Cheap when nothing waits: called on every poll of the editor. */
    static void dispatch (juce::Component& windowContent);

    /** Sends the server what the windows have drawn but Xlib still holds
        (JUCE leaves it there until it next reads events): before a long
        task on the message thread, so the last frame is on the screen. */
    static void flushDrawing();

    /** Waits until the server has taken everything the windows have drawn
        (a round trip), so the last frame is on the screen, then hands the
        window any events the wait left in Xlib's queue: before work that
        would compete with the server for the machine. */
    static void waitUntilDrawn (juce::Component& windowContent);
};
