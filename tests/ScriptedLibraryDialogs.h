/*
 * Replaces the library's dialogs during a test: the constructor installs this object as the
 * LibraryDialogs handler and the destructor puts back whichever handler it displaced, so nested
 * instances unwind in order. Each question is first recorded in asked, then answered at once from
 * the front of its own queue. Because the answer callback runs before the method returns, the
 * library's follow-up code runs inside the same call. A test fills the queues before acting and
 * reads asked afterwards.
 */
#pragma once

#include "librarian/LibraryDialogs.h"

#include <deque>
#include <vector>

/** Answers the library's questions as a test tells it to, at once, and keeps
    what was asked. Installed for its lifetime. An unscripted question is
    answered "Cancel" (or a dismissed menu). */
struct ScriptedLibraryDialogs : LibraryDialogs::Handler
{
    ScriptedLibraryDialogs()   { previous = LibraryDialogs::setHandler (this); }
    ~ScriptedLibraryDialogs() override   { LibraryDialogs::setHandler (previous); }

    struct Asked
    {
        juce::String kind, title, text;   // text: the message, the prompt with its initial text, or the menu's items
    };

    // In the order asked, across all four kinds of question.
    std::vector<Asked> asked;
    std::deque<bool> confirmations;
    // Each entry is an OK flag with the name typed. An empty queue replies as a cancel that
    // carries the prompt's initial text.
    std::deque<std::pair<bool, juce::String>> names;
    // A reply of 0 is the result JUCE gives for a dismissed menu.
    std::deque<int> menuChoices;
    // An empty queue answers with a default juce::File, so the test can check for no file chosen.
    std::deque<juce::File> filesToSave;

    void confirm (const juce::String& title, const juce::String& message, std::function<void (bool)> answer) override
    {
        asked.push_back ({ "confirm", title, message });
        answer (take (confirmations, false));
    }

    void askForName (const juce::String& title, const juce::String& prompt, const juce::String& initialText,
                     std::function<void (bool, const juce::String&)> answer) override
    {
        asked.push_back ({ "name", title, prompt + "|" + initialText });
        const auto reply = take (names, { false, initialText });
        answer (reply.first, reply.second);
    }

    void chooseFromMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options&, std::function<void (int)> answer) override
    {
        juce::StringArray items;
        // Records every item as "id text" and joins the items with "|". For example, items 1
        // "Open" and 2 "Close" are recorded as "1 Open|2 Close".
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
        asked.push_back ({ "menu", {}, items.joinIntoString ("|") });
        answer (take (menuChoices, 0));
    }

    void askForFileToSave (const juce::String& title, const juce::File& proposed, const juce::String& patterns,
                           std::function<void (const juce::File&)> answer) override
    {
        asked.push_back ({ "save", title, proposed.getFullPathName() + "|" + patterns });
        answer (take (filesToSave, juce::File()));
    }

private:
    // Copies the front value before popping it, then returns the copy. An empty queue returns the
    // caller's default and is left unchanged.
    template <typename T>
    static T take (std::deque<T>& queue, T otherwise)
    {
        if (queue.empty())
            return otherwise;
        auto value = queue.front();
        queue.pop_front();
        return value;
    }

    LibraryDialogs::Handler* previous = nullptr;
};
