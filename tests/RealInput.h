#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The user's hand and eyes for on-screen tests: mouse and keys given
    through the X server's test extension, so they reach the program as a
    user's do (through the window manager, focus and all), and pictures of
    the screen as the X server holds them. Every action is flushed to the
    server and then the message loop runs a little, so the program has seen
    it when the call returns. Message thread only. */
class RealInput
{
public:
    RealInput();
    ~RealInput();

    /** False when $DISPLAY has no server or no test extension. */
    bool isReady() const noexcept     { return display != nullptr; }

    void moveTo (juce::Point<int> screenPosition);

    /** A press and release of a mouse button (1 left, 3 right) at a point,
        with the keys named (X key names such as "Control_L") held. Waits
        first, a while at most, until the server shows one of the program's
        windows there: a window the program has just closed can stay on a
        busy server a moment longer and would take the click. */
    void click (juce::Point<int> screenPosition, int button = 1, const juce::StringArray& heldKeys = {});

    /** The centre of a component on the screen. */
    void click (juce::Component& component, int button = 1, const juce::StringArray& heldKeys = {});

    /** A click in two halves, for a hand that holds the button a while or
        moves before it lets go: the keys are pressed, then the button at the
        point; they stay down until release() lets go of the button, then
        of the keys. */
    void press (juce::Point<int> screenPosition, int button = 1, const juce::StringArray& heldKeys = {});
    void release (int button = 1, const juce::StringArray& heldKeys = {});

    /** Where a component is on the screen as the X server has it: JUCE's
        idea of its window's place can lag behind a window manager's move. */
    juce::Rectangle<int> screenBoundsOf (const juce::Component& component) const;

    /** Whether the X server shows the component's window (JUCE counts a
        window as showing as soon as it asked for it). */
    bool isOnScreen (const juce::Component& component) const;

    /** Whether the server shows a window of one of the program's live
        components at this point of the screen. */
    bool showsTheProgramAt (juce::Point<int> screenPosition) const;

    /** Whether the server shows another window above the component's own
        over part of this area of the screen: a window the program has
        closed but the server or the window manager has not yet taken away,
        a drag image still on its way. */
    bool isCoveredAbove (const juce::Component& component, juce::Rectangle<int> screenArea) const;

    /** Presses the left button at one point (waiting as click does), moves
        to another in steps and lets go there. */
    void drag (juce::Point<int> from, juce::Point<int> to);

    /** A key by its X name ("Return", "Escape", "a"), with others held. */
    void key (const juce::String& keyName, const juce::StringArray& heldKeys = {});

    /** Types text of ASCII letters, digits, spaces and punctuation. */
    void type (const juce::String& text);

    /** What the screen shows in this area (screen coordinates). */
    juce::Image grab (juce::Rectangle<int> screenArea) const;

    /** Waits until the X server has handled everything this hand sent, so
        the events it made of them are on their way to the program. */
    void sync();

    /** Lets the program handle what was sent, for this long. */
    static void settle (int milliseconds = 60);

    //==============================================================================
    // Windows of other programs, found by their title as the X server has them.

    /** Where the server shows a window with that title (the window's own
        area, inside any frame a window manager put around it); nullopt when
        it shows none. */
    std::optional<juce::Rectangle<int>> findShownWindow (const juce::String& title) const;

    /** Whether the keyboard goes to the shown window with that title (or to
        a window inside it). */
    bool windowHasKeyboard (const juce::String& title) const;

    /** The process that says it owns the shown window with that title
        (_NET_WM_PID); 0 when none. */
    int processOfWindow (const juce::String& title) const;

    /** Asks the program to close its window with that title, as a window
        manager's close button does (a WM_DELETE_WINDOW message). False when
        no such window is shown. */
    bool askToClose (const juce::String& title);

    /** A click at a point at once, whoever's window is there (click() waits
        for one of this program's). */
    void clickNow (juce::Point<int> screenPosition, int button = 1, const juce::StringArray& heldKeys = {});

private:
    void flush();
    void holdKeys (const juce::StringArray& keys, bool down);
    void pressKey (unsigned int keycode, bool down);
    unsigned int keycodeOf (const juce::String& keyName) const;

    struct _XDisplay* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (RealInput)
};
