#pragma once

#include <juce_core/juce_core.h>
#include <functional>

/** The one road by which the model and the pages tell the user about a
    failure. The program shows a real alert window; tests install a handler
    that records the title and the message instead. */
class Alerts
{
public:
    struct Handler
    {
        virtual ~Handler() = default;
        virtual void showAlert (const juce::String& title, const juce::String& message) = 0;
    };

    /** Shows a warning box with an OK button; safe to call from any thread
        (the window is opened on the message thread, without blocking). */
    static void show (const juce::String& title, const juce::String& message);

    /** The same, then afterClosing on the message thread once the user has
        closed the box (with a handler installed: right after it is told). */
    static void show (const juce::String& title, const juce::String& message, std::function<void()> afterClosing);

    /** Replaces the window by a handler of the caller's (nullptr: the window)
        and returns the one it replaces. The handler must outlive its
        installation. */
    static Handler* setHandler (Handler* handler);
};
