#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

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
        (the window is opened on the message thread, without blocking). On a
        machine without a screen the text goes to the error output instead. */
    static void show (const juce::String& title, const juce::String& message);

    /** The same, then afterClosing on the message thread once the user has
        closed the box (with a handler installed: right after it is told). */
    static void show (const juce::String& title, const juce::String& message, std::function<void()> afterClosing);

    /** Replaces the window by a handler of the caller's (nullptr: the window)
        and returns the one it replaces. The handler must outlive its
        installation. */
    static Handler* setHandler (Handler* handler);

    /** The box show() puts on the screen, not yet shown: for pictures and tests. */
    static std::unique_ptr<juce::Component> createWarningBox (const juce::String& title, const juce::String& message);

    /** Where a box draws its warning sign, and the sign's colour. */
    static juce::Rectangle<int> getIconArea();
    static constexpr juce::uint32 iconColour = 0xffe8a317;
};
