#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The questions the library asks the user: a yes-or-no confirmation, a
    name, a choice from a pop-up menu and a file to save to. None of them
    blocks: each answers through its callback, on the message thread, once
    the user has answered. The program shows real windows; tests install a
    handler that answers instead. Message thread only. */
class LibraryDialogs
{
public:
    struct Handler
    {
        virtual ~Handler() = default;

        virtual void confirm (const juce::String& title, const juce::String& message,
                              std::function<void (bool ok)> answer) = 0;

        virtual void askForName (const juce::String& title, const juce::String& prompt, const juce::String& initialText,
                                 std::function<void (bool ok, const juce::String& text)> answer) = 0;

        /** answer (0) when the menu was dismissed. */
        virtual void chooseFromMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                     std::function<void (int itemId)> answer) = 0;

        /** answer ({}) when the user cancelled. */
        virtual void askForFileToSave (const juce::String& title, const juce::File& proposed, const juce::String& patterns,
                                       std::function<void (const juce::File&)> answer) = 0;
    };

    // Each question belongs to the component that asks it (`asker`): when
    // that component goes while the question is open (a host deleting the
    // plug-in's editor, the program's window closing), the question's window
    // closes and its answer never comes.

    /** An OK / Cancel box. */
    static void confirm (juce::Component& asker, const juce::String& title, const juce::String& message,
                         std::function<void (bool ok)> answer);

    /** A window with one text field (starting with initialText) and the
        buttons "Cancel" (Escape) and "OK" (Return). */
    static void askForName (juce::Component& asker, const juce::String& title, const juce::String& prompt,
                            const juce::String& initialText, std::function<void (bool ok, const juce::String& text)> answer);

    /** The menu opens once no mouse button is held, so the click that asked
        for it cannot choose from it; at the place the options give (by
        default where the pointer was when they were made). */
    static void chooseFromMenu (juce::Component& asker, const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                std::function<void (int itemId)> answer);

    /** The system's save dialog, which asks before an existing file is replaced. */
    static void askForFileToSave (juce::Component& asker, const juce::String& title, const juce::File& proposed,
                                  const juce::String& patterns, std::function<void (const juce::File&)> answer);

    /** Replaces the windows by a handler of the caller's (nullptr: the
        windows) and returns the one it replaces. */
    static Handler* setHandler (Handler* handler);
};
